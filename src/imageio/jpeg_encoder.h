#pragma once

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// A three-component JPEG of an opaque image (alpha is ignored): the IJG library's default
// parameters, its quality scaling of the standard tables at quality 1 to 100 with
// baseline-compatible tables, and its simple progressive scan sequence.
// Throws tl::Error for an empty image, a quality outside 1 to 100, or a failure of the library.
Bytes EncodeJpeg(const RgbaImage& opaque, int quality);

}  // namespace tl
