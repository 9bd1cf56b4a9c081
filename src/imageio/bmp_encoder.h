#pragma once

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// A 24-bit BMP of an opaque image (alpha is ignored): 14-byte file header "BM", 40-byte
// information header, no compression and no palette, so the pixels start at byte 54; rows
// bottom-up in blue, green, red order, each padded to a multiple of 4 bytes; 100 pixels per
// metre both ways. Throws tl::Error for an empty image.
Bytes EncodeBmp24(const RgbaImage& opaque);

}  // namespace tl
