#pragma once

#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes a PNG image of any colour type, bit depth and interlacing into straight 8-bit RGBA:
// palettes and tRNS become alpha, grey is spread to RGB, 16-bit samples are scaled to 8 bits.
// Samples are taken as stored: gamma and colour profiles are not applied.
// Throws tl::Error "NAME: CAUSE" for truncated or corrupt data and oversized images.
RgbaImage DecodePng(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
