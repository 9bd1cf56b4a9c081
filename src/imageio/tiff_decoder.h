#pragma once

#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes the first image of a TIFF file into straight 8-bit RGBA: 8 and 16-bit grey and RGB
// from their samples as stored (associated alpha divided out at the stored precision), every
// other layout through libtiff's RGBA interface. Throws tl::Error "NAME: CAUSE" for truncated,
// corrupt or unsupported data and oversized images; libtiff itself prints nothing.
RgbaImage DecodeTiff(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
