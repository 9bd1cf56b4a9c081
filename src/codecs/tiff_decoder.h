#pragma once

#include <string>

#include "core/bytes.h"
#include "core/rgba_image.h"

namespace tl {

// Decodes the first image of a TIFF file through libtiff's RGBA interface into straight 8-bit
// RGBA (premultiplied alpha is divided out again). Throws tl::Error "NAME: CAUSE" for
// truncated, corrupt or unsupported data and oversized images; libtiff itself prints nothing.
RgbaImage DecodeTiff(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
