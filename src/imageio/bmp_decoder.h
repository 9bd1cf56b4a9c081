#pragma once

#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes a Windows or OS/2 bitmap into straight 8-bit RGBA: core (OS/2 1.x) and Windows
// headers up to version 5; 1, 4 and 8 bits through the colour table; 16 bits as 5-5-5 or
// through bit-field masks; 24 bits; 32 bits through bit-field masks (with alpha when a mask
// gives one) or plain, where the fourth bytes are alpha unless they are all zero; RLE8 and
// RLE4, whose skipped pixels stay transparent; rows bottom-up or top-down.
// Throws tl::Error "NAME: CAUSE" for anything truncated, inconsistent, unsupported or oversized.
RgbaImage DecodeBmp(ByteView bytes, const std::string& nameForErrors);

}  // namespace tl
