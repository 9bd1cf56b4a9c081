#include "render/blend.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "render/exact_divide.h"

namespace tl {

namespace {

// The weights that both blends share, for 0 < As < 255. W is the new alpha on a 0..65025
// scale, P and Q the shares of destination and source colour, and P + Q = W.
struct Weights {
    std::uint32_t w, p, q;
};

inline Weights WeightsFor(std::uint32_t ad, std::uint32_t as) {
    return {65025u - (255u - ad) * (255u - as), ad * (255u - as), 255u * as};
}

inline std::uint8_t BlendedAlpha(std::uint32_t w) { return static_cast<std::uint8_t>((w + (w >> 7)) >> 8); }

// At most 255 * W + W / 2 < 2^24 in the numerators, so 32 bits suffice.
inline Rgba LinearPartial(Rgba d, Rgba s) {
    const Weights k = WeightsFor(d.a, s.a);
    const std::uint32_t half = k.w >> 1;
    const ExactDivider div(k.w);
    return {static_cast<std::uint8_t>(div(k.p * d.r + k.q * s.r + half)),
            static_cast<std::uint8_t>(div(k.p * d.g + k.q * s.g + half)),
            static_cast<std::uint8_t>(div(k.p * d.b + k.q * s.b + half)), BlendedAlpha(k.w)};
}

// Numerators reach (P + Q) * 65535 + W / 2 = W * 65535 + W / 2 <= 4 261 445 887, still
// below 2^32.
inline Rgba GammaPartial(const GammaTables& t, Rgba d, Rgba s) {
    const Weights k = WeightsFor(d.a, s.a);
    const std::uint32_t half = k.w >> 1;
    const ExactDivider div(k.w);
    auto channel = [&](std::uint8_t cd, std::uint8_t cs) {
        return t.compress[div(k.p * t.expand[cd] + k.q * t.expand[cs] + half)];
    };
    return {channel(d.r, s.r), channel(d.g, s.g), channel(d.b, s.b), BlendedAlpha(k.w)};
}

GammaTables BuildGammaTables() {
    GammaTables t{};
    // The scale factor is kept in single precision on purpose: the tables are defined by it.
    const float f = static_cast<float>(65535.0 / std::pow(255.0, 1.7));
    const double fd = f;
    for (int v = 0; v < 256; ++v) {
        t.expand[v] = static_cast<std::uint16_t>(std::nearbyint(std::pow(double(v), 1.7) * fd));
    }
    t.expand[1] = 1;  // keeps the darkest non-black level distinct after the round trip
    for (int j = 0; j < 65536; ++j) {
        t.compress[j] = static_cast<std::uint8_t>(std::nearbyint(std::pow(double(j) / fd, 1.0 / 1.7)));
    }
    t.compress[1] = 1;
    return t;
}

}  // namespace

const GammaTables& GammaCorrectionTables() {
    static const GammaTables tables = BuildGammaTables();
    return tables;
}

Rgba ColorToRgba(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>((colour >> 16) & 0xFF), 255};
}

Rgba LinearBlend(Rgba dst, Rgba src) {
    if (src.a == 0) return dst;
    if (src.a == 255) return src;
    return LinearPartial(dst, src);
}

Rgba GammaBlend(Rgba dst, Rgba src) {
    if (src.a == 0) return dst;
    if (src.a == 255) return src;
    return GammaPartial(GammaCorrectionTables(), dst, src);
}

namespace {

// How many pixels from src on are opaque, up to n: two pixels per 64-bit load where the
// byte order lets the alpha bytes be masked in place.
std::size_t OpaqueRun(const Rgba* src, std::size_t n) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
        for (; i + 4 <= n; i += 4) {
            std::uint64_t a, b;
            std::memcpy(&a, src + i, 8);
            std::memcpy(&b, src + i + 2, 8);
            if ((a & b & kAlphas) != kAlphas) break;
        }
    }
    while (i < n && src[i].a == 255) ++i;
    return i;
}

}  // namespace

void BlendRowLinear(Rgba* dst, const Rgba* src, std::size_t n) {
    // Sprites are mostly opaque or empty: opaque runs are copied in one piece, transparent
    // pixels skipped, and only partial ones blended.
    std::size_t i = 0;
    while (i < n) {
        const std::size_t opaque = OpaqueRun(src + i, n - i);
        if (opaque > 0) {
            std::memcpy(dst + i, src + i, opaque * sizeof(Rgba));
            i += opaque;
            continue;
        }
        const Rgba s = src[i];
        if (s.a != 0) dst[i] = LinearPartial(dst[i], s);
        ++i;
    }
}

void BlendRowGamma(Rgba* dst, const Rgba* src, std::size_t n) {
    const GammaTables& t = GammaCorrectionTables();
    for (std::size_t i = 0; i < n; ++i) {
        const Rgba s = src[i];
        if (s.a == 0) continue;
        dst[i] = s.a == 255 ? s : GammaPartial(t, dst[i], s);
    }
}

namespace {

// A translucent colour over opaque pixels (the selection highlight over sprites and
// background) gives each channel as a function of the channel below alone: one table per
// channel, built from the blend itself and kept per thread for the last colour used.
struct OverOpaqueTables {
    Rgba colour{0, 0, 0, 0};
    std::uint8_t r[256], g[256], b[256];
    std::uint8_t alpha = 0;
};

const OverOpaqueTables& TablesOverOpaque(Rgba colour) {
    thread_local OverOpaqueTables t;
    if (!(t.colour == colour)) {
        for (int v = 0; v < 256; ++v) {
            const std::uint8_t c = static_cast<std::uint8_t>(v);
            const Rgba out = LinearPartial(Rgba{c, c, c, 255}, colour);
            t.r[v] = out.r;
            t.g[v] = out.g;
            t.b[v] = out.b;
            t.alpha = out.a;
        }
        t.colour = colour;
    }
    return t;
}

}  // namespace

void BlendSpanLinear(Rgba* dst, Rgba colour, std::size_t n) {
    if (colour.a == 0 || n == 0) return;
    if (colour.a == 255) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = colour;
        return;
    }
    const OverOpaqueTables& t = TablesOverOpaque(colour);
    for (std::size_t i = 0; i < n; ++i) {
        const Rgba d = dst[i];
        dst[i] = d.a == 255 ? Rgba{t.r[d.r], t.g[d.g], t.b[d.b], t.alpha} : LinearPartial(d, colour);
    }
}

}  // namespace tl
