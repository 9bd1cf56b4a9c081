#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/pixel_rows.h"
#include "imageio/palette_quantizer.h"

namespace tl {

// How the 8-bit sheet PNG (the package's "sprite.png", Save Image) is stored. The default is
// the plain PNG written before these choices existed, byte for byte.
struct SheetImageForm {
    // The smallest lossless PNG (EncodePngOptimized): slower to write, same pixels.
    bool optimize = false;
    // Lossy: the sheet reduced to a palette first (EncodePalettePng), then stored as optimize
    // stores it, whether or not optimize is set.
    std::optional<PaletteOptions> palette;

    bool plain() const { return !optimize && !palette; }
    friend bool operator==(const SheetImageForm&, const SheetImageForm&) = default;
};

// The sheet's 8-bit PNG in that form. Throws tl::Error for an empty sheet and for a palette
// that cannot reach its minimum quality.
// progress: see EncodePngOptimized and EncodePalettePng (the plain form reports nothing).
Bytes EncodeSheetPng(const PixelRows& sheet, const SheetImageForm& form, ProgressSpan progress = {});
// The same handed to out piece by piece: the plain form as it is encoded, the others whole.
void EncodeSheetPng(const PixelRows& sheet, const SheetImageForm& form, const ByteSink& out,
                    ProgressSpan progress = {});

}  // namespace tl
