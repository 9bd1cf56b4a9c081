#pragma once

#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes the first frame of a GIF onto a transparent canvas of the logical screen's size;
// the frame's transparent colour index gives alpha 0 and interlaced frames are put back in
// order. Throws tl::Error "NAME: CAUSE" for truncated or corrupt data, a frame outside its
// screen, a colour index outside its palette and oversized images.
RgbaImage DecodeGif(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
