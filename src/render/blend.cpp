#include "render/blend.h"

#include <cmath>
#include <cstring>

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
    return {static_cast<std::uint8_t>((k.p * d.r + k.q * s.r + half) / k.w),
            static_cast<std::uint8_t>((k.p * d.g + k.q * s.g + half) / k.w),
            static_cast<std::uint8_t>((k.p * d.b + k.q * s.b + half) / k.w), BlendedAlpha(k.w)};
}

// Numerators reach (P + Q) * 65535 + W / 2 = W * 65535 + W / 2 <= 4 261 445 887, still
// below 2^32.
inline Rgba GammaPartial(const GammaTables& t, Rgba d, Rgba s) {
    const Weights k = WeightsFor(d.a, s.a);
    const std::uint32_t half = k.w >> 1;
    auto channel = [&](std::uint8_t cd, std::uint8_t cs) {
        return t.compress[(k.p * t.expand[cd] + k.q * t.expand[cs] + half) / k.w];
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

void BlendRowLinear(Rgba* dst, const Rgba* src, std::size_t n) {
    // Sprites are mostly opaque or empty: move runs of four such pixels at once and blend
    // one by one only where the alpha is partial.
    std::size_t i = 0;
    while (i + 4 <= n) {
        const unsigned a0 = src[i].a, a1 = src[i + 1].a, a2 = src[i + 2].a, a3 = src[i + 3].a;
        if ((a0 & a1 & a2 & a3) == 255) {
            std::memcpy(dst + i, src + i, 4 * sizeof(Rgba));
        } else if ((a0 | a1 | a2 | a3) != 0) {
            for (std::size_t k = i; k < i + 4; ++k) dst[k] = LinearBlend(dst[k], src[k]);
        }
        i += 4;
    }
    for (; i < n; ++i) dst[i] = LinearBlend(dst[i], src[i]);
}

void BlendRowGamma(Rgba* dst, const Rgba* src, std::size_t n) {
    const GammaTables& t = GammaCorrectionTables();
    for (std::size_t i = 0; i < n; ++i) {
        const Rgba s = src[i];
        if (s.a == 0) continue;
        dst[i] = s.a == 255 ? s : GammaPartial(t, dst[i], s);
    }
}

void BlendSpanLinear(Rgba* dst, Rgba colour, std::size_t n) {
    if (colour.a == 0 || n == 0) return;
    if (colour.a == 255) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = colour;
        return;
    }
    Rgba before = dst[0], after = LinearPartial(before, colour);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(dst[i] == before)) {
            before = dst[i];
            after = LinearPartial(before, colour);
        }
        dst[i] = after;
    }
}

void BlendSpanGamma(Rgba* dst, Rgba colour, std::size_t n) {
    if (colour.a == 0 || n == 0) return;
    if (colour.a == 255) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = colour;
        return;
    }
    const GammaTables& t = GammaCorrectionTables();
    Rgba before = dst[0], after = GammaPartial(t, before, colour);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(dst[i] == before)) {
            before = dst[i];
            after = GammaPartial(t, before, colour);
        }
        dst[i] = after;
    }
}

}  // namespace tl
