#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Decodes an image of any format of InputFormats(), recognised by its first bytes, into
// straight 8-bit RGBA with its transparency. Throws tl::Error "NAME: CAUSE" for anything that is
// not such an image or is broken, truncated or beyond the size limits of RgbaImage.
RgbaImage DecodeImage(ByteView bytes, const std::string& nameForErrors);

// ReadFileBytes, then DecodeImage with the path as the name in messages.
RgbaImage LoadImageFile(const std::string& path);
// The same for a path the caller has just found to be a regular file: it is not looked at again
// before it is opened (see PathCheck).
RgbaImage LoadRegularImageFile(const std::string& path);

// For the decoders: throws the size refusal naming the file and the size it claims unless
// width x height is within the limits (checked in 64 bits, before anything is allocated).
// A zero side is refused too: every decodable image has at least one pixel. Under an
// ImagePixelScope the pixels are then taken from its budget, or refused when it has too few.
void CheckDecodedImageSize(std::int64_t width, std::int64_t height, const std::string& nameForErrors);

// For the decoders: throws tl::Error(FileMessage(nameForErrors, cause)).
[[noreturn]] void ThrowDecodeError(const std::string& nameForErrors, const std::string& cause);

}  // namespace tl
