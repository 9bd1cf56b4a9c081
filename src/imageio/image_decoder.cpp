/*
 * Turns a file's bytes into an RgbaImage by matching them against the format table and calling the
 * decoder of the row that matches. The two loaders only read the file and pass its path on as the
 * name for messages. Control also comes back from below: DecodeJpeg calls CheckDecodedImageSize
 * once the header is read and before it allocates pixels, and reports its failures through
 * ThrowDecodeError.
 */
#include "imageio/image_decoder.h"

#include "base/error.h"
#include "base/pixel_budget.h"
#include "imageio/input_formats.h"
#include "platform/file_io.h"

namespace tl {

RgbaImage DecodeImage(ByteView bytes, const std::string& nameForErrors) {
    if (const InputFormat* format = RecogniseInputFormat(bytes)) return format->decode(bytes, nameForErrors);
    // Empty input matches no signature, so it falls through to here and gets a clearer cause than
    // the list of formats.
    if (bytes.empty()) ThrowDecodeError(nameForErrors, "the file is empty");
    ThrowDecodeError(nameForErrors, "not a " + InputFormatNames("or") + " image");
}

RgbaImage LoadImageFile(const std::string& path) { return DecodeImage(ReadFileBytes(path), path); }

RgbaImage LoadRegularImageFile(const std::string& path) {
    return DecodeImage(ReadFileBytes(path, kMaxInputFileBytes, PathCheck::DoneByCaller), path);
}

void CheckDecodedImageSize(std::int64_t width, std::int64_t height, const std::string& nameForErrors) {
    if (width <= 0 || height <= 0) {
        ThrowDecodeError(nameForErrors, "the image has no pixels (" + std::to_string(width) + " x " +
                                            std::to_string(height) + ")");
    }
    if (!ImageSizeAllowed(width, height)) {
        ThrowDecodeError(nameForErrors, "the image is " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels, beyond the limit of " +
                                            std::to_string(kMaxImageSide) + " pixels a side and " +
                                            std::to_string(kMaxImagePixels / (1024 * 1024)) +
                                            " million pixels");
    }
    // Comes after the limit check, so a refused size takes nothing from the budget and the product
    // is of sides already found to be within the limits.
    ImagePixelScope::TakeOnThisThread(width * height, nameForErrors);
}

void ThrowDecodeError(const std::string& nameForErrors, const std::string& cause) {
    throw Error(FileMessage(nameForErrors, cause));
}

}  // namespace tl
