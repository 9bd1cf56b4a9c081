#pragma once

#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes a baseline or progressive JPEG (greyscale, YCbCr or RGB, CMYK or YCCK) into opaque
// 8-bit RGBA. CMYK follows Adobe's convention of stored inverted inks when the file carries
// Adobe's marker. Throws tl::Error "NAME: CAUSE" for truncated or corrupt data, oversized
// images and files with an absurd number of progressive scans.
RgbaImage DecodeJpeg(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
