#pragma once

#include "base/bytes.h"
#include "base/pixel_rows.h"
#include "base/rgba_image.h"

namespace tl {

// The PNG form that the ZIP package's "sprite.png", the code window's Save Image and the sprites
// inside project files use: 8 bits per channel, truecolour with alpha when any pixel has an alpha
// below 255 and truecolour without alpha otherwise, not interlaced, each row with the adaptive
// filter that suits it best, image data deflated at zlib's default level.
// Throws tl::Error for an empty image.
Bytes EncodePng(const RgbaImage& image);

// The PNG form of the sheet image export: 16 bits per sample (each 8-bit value v written as
// v * 257), truecolour when every pixel is opaque and truecolour with alpha otherwise, not
// interlaced, filter type 0 on every row, image data deflated at zlibLevel (-1 for zlib's
// default, or 0 to 9). Throws tl::Error for an empty image or a level outside that range.
Bytes EncodePngExport(const RgbaImage& image, int zlibLevel);

// The same two forms for pixels read a band at a time, the file handed to out piece by piece
// as it is produced, so that neither the pixels nor the file need be held whole.
void EncodePng(const PixelRows& pixels, const ByteSink& out);
void EncodePngExport(const PixelRows& pixels, int zlibLevel, const ByteSink& out);

}  // namespace tl
