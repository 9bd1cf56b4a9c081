/*
 * Encodes the sheet as PNG: a palette takes precedence over optimizing, and with neither the plain
 * encoder's pieces are gathered in one buffer.
 */
#include "output/sheet_image_form.h"

#include "codecs/png_encoder.h"
#include "codecs/png_optimizer.h"

namespace tl {

Bytes EncodeSheetPng(const PixelRows& sheet, const SheetImageForm& form, ProgressSpan progress) {
    if (form.palette) return EncodePalettePng(sheet, *form.palette, progress);
    if (form.optimize) return EncodePngOptimized(sheet, progress);
    Bytes png;
    EncodePng(sheet, [&png](ByteView piece) { png.insert(png.end(), piece.begin(), piece.end()); });
    return png;
}

}  // namespace tl
