#pragma once

#include "base/bytes.h"
#include "base/pixel_rows.h"
#include "base/rgba_image.h"
#include "base/work_progress.h"

namespace tl {

// How far a picture may be changed to fit a palette of at most 256 colours.
struct PaletteOptions {
    // The quality range, 0 (anything) to 100 (perfect): the quantiser uses as few colours as
    // reach maxQuality and refuses when even 256 colours fall short of minQuality.
    int minQuality = 0;
    int maxQuality = 100;
    // Error diffusion, which hides banding at the cost of some noise (and bytes).
    bool dither = true;

    friend bool operator==(const PaletteOptions&, const PaletteOptions&) = default;
};

// The pixels mapped onto a palette of at most 256 colours (transparency included) chosen by
// libimagequant. Throws tl::Error for a quality range outside 0 <= min <= max <= 100, when the
// palette cannot reach minQuality (the message says which quality it can reach), and for an
// empty image.
// progress follows libimagequant's own report; a cancel stops it with WorkCancelled.
RgbaImage QuantizeToPalette(const PixelRows& pixels, const PaletteOptions& options,
                            ProgressSpan progress = {});

// QuantizeToPalette, stored in the smallest form EncodePngOptimized finds.
Bytes EncodePalettePng(const PixelRows& pixels, const PaletteOptions& options, ProgressSpan progress = {});
Bytes EncodePalettePng(const RgbaImage& image, const PaletteOptions& options);

}  // namespace tl
