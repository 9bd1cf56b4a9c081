#include "imageio/image_decoder.h"

#include <cstring>

#include "base/error.h"
#include "base/pixel_budget.h"
#include "imageio/bmp_decoder.h"
#include "imageio/gif_decoder.h"
#include "imageio/jpeg_decoder.h"
#include "imageio/png_decoder.h"
#include "imageio/tiff_decoder.h"
#include "platform/file_io.h"

namespace tl {
namespace {

bool StartsWith(ByteView bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

}  // namespace

ImageFormat SniffImageFormat(ByteView bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (StartsWith(bytes, "\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4) || StartsWith(bytes, "II+\0", 4) ||
        StartsWith(bytes, "MM\0+", 4)) {
        return ImageFormat::Tiff;
    }
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return ImageFormat::Gif;
    if (StartsWith(bytes, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

RgbaImage DecodeImage(ByteView bytes, const std::string& nameForErrors) {
    switch (SniffImageFormat(bytes)) {
        case ImageFormat::Png:
            return DecodePng(bytes, nameForErrors);
        case ImageFormat::Jpeg:
            return DecodeJpeg(bytes, nameForErrors);
        case ImageFormat::Tiff:
            return DecodeTiff(bytes, nameForErrors);
        case ImageFormat::Gif:
            return DecodeGif(bytes, nameForErrors);
        case ImageFormat::Bmp:
            return DecodeBmp(bytes, nameForErrors);
        case ImageFormat::Unknown:
            break;
    }
    if (bytes.empty()) ThrowDecodeError(nameForErrors, "the file is empty");
    ThrowDecodeError(nameForErrors, "not a BMP, PNG, JPEG, TIFF or GIF image");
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
    ImagePixelScope::TakeOnThisThread(width * height, nameForErrors);
}

void ThrowDecodeError(const std::string& nameForErrors, const std::string& cause) {
    throw Error(FileMessage(nameForErrors, cause));
}

}  // namespace tl
