#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rgba_image.h"

namespace tl {

// A widget colour 0x00BBGGRR as an opaque pixel; the top byte is ignored.
Rgba ColorToRgba(std::uint32_t colour);

// Both blends put src over dst in integer arithmetic: a fully transparent src leaves dst as
// it is, an opaque src replaces it. Sprites always use the linear blend; the gamma-corrected
// one is for grid lines and for flattening onto an export background.
Rgba LinearBlend(Rgba dst, Rgba src);
Rgba GammaBlend(Rgba dst, Rgba src);

// dst[i] = Blend(dst[i], src[i]) for i < n.
void BlendRowLinear(Rgba* dst, const Rgba* src, std::size_t n);
void BlendRowGamma(Rgba* dst, const Rgba* src, std::size_t n);

// dst[i] = LinearBlend(dst[i], colour) for i < n: the same results as the row form over a row
// filled with colour, faster because runs of equal destination pixels are blended once.
void BlendSpanLinear(Rgba* dst, Rgba colour, std::size_t n);

// The tables of the gamma-corrected blend: expand maps an 8-bit channel onto a 16-bit
// scale of v^1.7, compress maps it back. Built once, on first use.
struct GammaTables {
    std::uint16_t expand[256];
    std::uint8_t compress[65536];
};
const GammaTables& GammaCorrectionTables();

}  // namespace tl
