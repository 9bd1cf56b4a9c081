/*
 * Checks image sizes in 64-bit arithmetic and allocates pixels only once the size has passed.
 */
#include "base/rgba_image.h"

#include <algorithm>
#include <string>

#include "base/error.h"

namespace tl {

bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
    // The sides are tested first, so the product cannot overflow: 16384 x 16384 just fits, 32768 x
    // 32768 fails on the pixel limit alone.
    return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

void CheckComposedImageSize(std::int64_t w, std::int64_t h) {
    if (w < 0 || h < 0 || w > kMaxComposedImageSide || h > kMaxComposedImageSide || w * h > kMaxImagePixels) {
        throw Error("image size " + std::to_string(w) + " x " + std::to_string(h) +
                    " is beyond the limit of " + std::to_string(kMaxImagePixels / (1024 * 1024)) +
                    " million pixels");
    }
}

RgbaImage::RgbaImage(int width, int height) {
    // Must come before the resize, where a negative side would turn into a huge size_t.
    CheckComposedImageSize(width, height);
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

RgbaImage::RgbaImage(int width, int height, Rgba fillColour) : RgbaImage(width, height) { fill(fillColour); }

void RgbaImage::fill(Rgba colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

// An image without pixels counts as opaque.
bool RgbaImage::isFullyOpaque() const {
    return std::all_of(pixels_.begin(), pixels_.end(), [](Rgba p) { return p.a == 255; });
}

}  // namespace tl
