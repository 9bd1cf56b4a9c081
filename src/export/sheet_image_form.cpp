/*
 * Picks the PNG encoder for a sheet: palette first, then optimized, otherwise plain.
 */
#include "export/sheet_image_form.h"

#include "imageio/png_encoder.h"
#include "imageio/png_optimizer.h"

namespace tl {

void EncodeSheetPng(const PixelRows& sheet, const SheetImageForm& form, const ByteSink& out,
                    ProgressSpan progress) {
    if (form.palette) {
        out(EncodePalettePng(sheet, *form.palette, progress));
    } else if (form.optimize) {
        out(EncodePngOptimized(sheet, progress));
    } else {
        EncodePng(sheet, out);
    }
}

Bytes EncodeSheetPng(const PixelRows& sheet, const SheetImageForm& form, ProgressSpan progress) {
    Bytes png;
    // The sink argument selects the overload above, so this is no recursion. Appending suits both
    // many pieces and a single whole one.
    EncodeSheetPng(
        sheet, form, [&png](ByteView piece) { png.insert(png.end(), piece.begin(), piece.end()); }, progress);
    return png;
}

}  // namespace tl
