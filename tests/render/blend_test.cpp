/*
 * Checks blending of single pixels, rows and one-colour spans against a slower reference in
 * floating point. The reference builds its own gamma tables, and one test compares them entry by
 * entry with the real ones. The row forms are then held to the same reference, and the linear span
 * form is compared with the row form, so it leans on the row test. Random pixels come from fixed
 * seeds, so a failure can be repeated.
 */
#include "render/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tl {
namespace {

// ---- an independent reference: the formulas in double precision ------------------------

long double RoundHalfEven(long double x) {
    const long double lower = std::floor(x), diff = x - lower;
    if (diff > 0.5L) return lower + 1;
    if (diff < 0.5L) return lower;
    // A tie goes to the even neighbour: 2.5 has lower 2 and gives 2, while 3.5 has lower 3 and
    // gives 4.
    return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

struct ReferenceTables {
    std::vector<int> e = std::vector<int>(256), k = std::vector<int>(65536);
    ReferenceTables() {
        // The factor, about 5.31, is rounded to float before it is widened again, so both tables
        // rest on the single-precision value. Keeping the full precision could move entries that
        // lie close to a rounding boundary.
        const long double f = static_cast<float>(65535.0L / std::pow(255.0L, 1.7L));
        for (int v = 0; v < 256; ++v) e[v] = int(RoundHalfEven(std::pow((long double)v, 1.7L) * f));
        for (int j = 0; j < 65536; ++j) k[j] = int(RoundHalfEven(std::pow(j / f, 1 / 1.7L)));
        // The formula would give 5 for e[1] and 0 for k[1]. Both are set to 1 by hand, and the
        // table test expects exactly that.
        e[1] = 1;
        k[1] = 1;
    }
};

// Built on first use and shared from then on, as filling 65536 entries for each blended channel
// would be far too slow.
const ReferenceTables& Ref() {
    static const ReferenceTables t;
    return t;
}

double Div(double n, double d) { return std::floor(n / d); }

Rgba ReferenceBlend(Rgba d, Rgba s, bool gamma) {
    if (s.a == 0) return d;
    if (s.a == 255) return s;
    // w equals p + q, the sum of the weights for destination and source. For opaque red under blue
    // at alpha 128, p = 255 * 127 = 32385, q = 255 * 128 = 32640 and w = 65025. It cannot be zero
    // here, because a source alpha of 0 has already returned.
    const double w = 65025.0 - (255.0 - d.a) * (255.0 - s.a);
    const double p = d.a * (255.0 - s.a), q = 255.0 * s.a;
    auto channel = [&](int cd, int cs) {
        // Adding half of w before the floor rounds to nearest. In the red and blue example, red is
        // 32385 * 255 / 65025 = 127 and blue is 128.
        if (!gamma) return int(Div(p * cd + q * cs + Div(w, 2), w));
        // The weighted mean is taken between expanded values and then compressed. White under
        // black at alpha 128 gives 127 * 257 = 32639, which compresses to 169, where the linear
        // form would give 127.
        return Ref().k[std::size_t(Div(p * Ref().e[cd] + q * Ref().e[cs] + Div(w, 2), w))];
    };
    // Adding w / 128 and dividing by 256 stands in for a division by 255. The full weight 65025
    // gives 65025 + 508 = 65533, and so 255.
    return Rgba{std::uint8_t(channel(d.r, s.r)), std::uint8_t(channel(d.g, s.g)),
                std::uint8_t(channel(d.b, s.b)), std::uint8_t(Div(w + Div(w, 128), 256))};
}

Rgba RandomPixel(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    // Extreme alphas are where the rules branch, so they come up more often than by chance.
    std::uniform_int_distribution<int> pick(0, 9);
    const int choice = pick(rng);
    const int a = choice == 0 ? 0 : choice == 1 ? 255 : choice == 2 ? 1 : choice == 3 ? 254 : byte(rng);
    return Rgba{std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(a)};
}

// ---- tests ---------------------------------------------------------------------------------

TEST(ColorToRgba, TakesRedFromTheLowByteAndIsOpaque) {
    EXPECT_EQ(ColorToRgba(0x000000FFu), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(ColorToRgba(0x00123456u), (Rgba{0x56, 0x34, 0x12, 255}));
    EXPECT_EQ(ColorToRgba(0xAB00FF00u), (Rgba{0, 255, 0, 255}));  // the top byte plays no part
}

TEST(Blend, KnownVectors) {
    const Rgba red{255, 0, 0, 255}, halfBlue{0, 0, 255, 128};
    EXPECT_EQ(LinearBlend(red, halfBlue), (Rgba{127, 0, 128, 255}));
    EXPECT_EQ(LinearBlend(Rgba{0, 0, 0, 0}, halfBlue), halfBlue);  // partial alpha survives over nothing
    EXPECT_EQ(GammaBlend(Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 128}), (Rgba{169, 169, 169, 255}));
    for (bool gamma : {false, true}) {
        auto blend = gamma ? GammaBlend : LinearBlend;
        const Rgba dst{10, 20, 30, 40};
        EXPECT_EQ(blend(dst, Rgba{200, 100, 50, 0}), dst) << "transparent source leaves dst";
        EXPECT_EQ(blend(dst, Rgba{200, 100, 50, 255}), (Rgba{200, 100, 50, 255})) << "opaque source replaces";
    }
}

TEST(Blend, GammaTablesMatchTheirDefinition) {
    const GammaTables& t = GammaCorrectionTables();
    for (int v = 0; v < 256; ++v) ASSERT_EQ(t.expand[v], Ref().e[v]) << v;
    for (int j = 0; j < 65536; ++j) ASSERT_EQ(t.compress[j], Ref().k[j]) << j;
    // Anchors worked out by hand from the definition.
    EXPECT_EQ(t.expand[0], 0);
    EXPECT_EQ(t.expand[1], 1);
    EXPECT_EQ(t.expand[2], 17);
    EXPECT_EQ(t.expand[255], 65535);
    EXPECT_EQ(t.compress[1], 1);
    EXPECT_EQ(t.compress[2], 1);
    EXPECT_EQ(t.compress[65535], 255);
}

TEST(Blend, MatchesTheReferenceForEveryAlphaPair) {
    const std::uint8_t channels[] = {0, 1, 2, 127, 128, 200, 254, 255};
    for (int ad = 0; ad < 256; ++ad) {
        for (int as = 0; as < 256; ++as) {
            for (std::uint8_t cd : channels) {
                // Red rises while green falls and blue follows its own rule, so channels that get
                // swapped or share a value by mistake show up.
                const Rgba d{cd, std::uint8_t(255 - cd), std::uint8_t(cd / 2), std::uint8_t(ad)};
                const Rgba s{std::uint8_t(255 - cd), cd, 77, std::uint8_t(as)};
                ASSERT_EQ(LinearBlend(d, s), ReferenceBlend(d, s, false)) << ad << " " << as;
                ASSERT_EQ(GammaBlend(d, s), ReferenceBlend(d, s, true)) << ad << " " << as;
            }
        }
    }
}

TEST(Blend, PixelAndRowFormsMatchTheReferenceOnRandomPixels) {
    std::mt19937 rng(1234);
    constexpr std::size_t kCount = 300000;
    std::vector<Rgba> dst(kCount), src(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        dst[i] = RandomPixel(rng);
        src[i] = RandomPixel(rng);
    }
    // Runs of opaque and transparent source pixels, which the row form moves in blocks.
    std::uniform_int_distribution<int> runLength(1, 11);
    // One run of 1 to 11 pixels starts at each multiple of 400, transparent at even multiples and
    // opaque at odd ones. The 12 pixels of margin keep the longest run inside the vector.
    for (std::size_t i = 0; i + 12 < kCount; i += 400) {
        const int n = runLength(rng);
        for (int k = 0; k < n; ++k) src[i + std::size_t(k)].a = (i / 400) % 2 ? 255 : 0;
    }
    // The row forms write over their destination, so they work on copies and dst keeps the pixels
    // that the reference needs.
    std::vector<Rgba> linear = dst, gamma = dst;
    // Odd lengths and offsets, so that the tail after the blocks of four is exercised.
    for (std::size_t start = 0; start < kCount;) {
        // Lengths are multiples of 7 from 7 to 77. A length of 7 leaves three pixels after one
        // block of four and shifts the next start by three; min trims the last piece to the end.
        const std::size_t n = std::min<std::size_t>(kCount - start, std::size_t(runLength(rng)) * 7);
        BlendRowLinear(linear.data() + start, src.data() + start, n);
        BlendRowGamma(gamma.data() + start, src.data() + start, n);
        start += n;
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const Rgba wantLinear = ReferenceBlend(dst[i], src[i], false);
        const Rgba wantGamma = ReferenceBlend(dst[i], src[i], true);
        ASSERT_EQ(LinearBlend(dst[i], src[i]), wantLinear) << i;
        ASSERT_EQ(GammaBlend(dst[i], src[i]), wantGamma) << i;
        ASSERT_EQ(linear[i], wantLinear) << i;
        ASSERT_EQ(gamma[i], wantGamma) << i;
    }
}

TEST(Blend, SpanFormsEqualTheRowFormsOverAConstantColour) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        // Runs of repeated destination pixels, as over a background, with changes between.
        std::vector<Rgba> dst(257);
        Rgba current = RandomPixel(rng);
        for (auto& p : dst) {
            if (rng() % 5 == 0) current = RandomPixel(rng);
            p = current;
        }
        const Rgba colour = RandomPixel(rng);
        // A row filled with the one colour asks the row form for the same work as the span form.
        // The 257 pixels are one more than a multiple of four, so a tail is left over.
        const std::vector<Rgba> src(dst.size(), colour);
        std::vector<Rgba> rowLinear = dst, spanLinear = dst;
        BlendRowLinear(rowLinear.data(), src.data(), dst.size());
        BlendSpanLinear(spanLinear.data(), colour, dst.size());
        ASSERT_EQ(spanLinear, rowLinear);
    }
}

}  // namespace
}  // namespace tl
