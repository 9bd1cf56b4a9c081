/*
 * Checks image sizes and owns the filling of the pixel buffer. The constructor refuses a bad size
 * before it stores a dimension or allocates, and the filling constructor goes through it, so both
 * keep the same limits.
 */
#include "core/rgba_image.h"

#include <algorithm>
#include <string>

#include "core/error.h"

namespace tl {

bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

RgbaImage::RgbaImage(int width, int height) {
    // In 64 bits w * h cannot wrap as it could in int, where 65536 x 65536 does not fit. The sides
    // are tested first, so only sides within their limit are multiplied.
    const std::int64_t w = width, h = height;
    if (w < 0 || h < 0 || w > kMaxComposedImageSide || h > kMaxComposedImageSide || w * h > kMaxImagePixels) {
        throw Error("image size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is beyond the limit of " + std::to_string(kMaxImagePixels / (1024 * 1024)) +
                    " million pixels");
    }
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

RgbaImage::RgbaImage(int width, int height, Rgba fillColour) : RgbaImage(width, height) {
    fill(fillColour);
}

void RgbaImage::fill(Rgba colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

bool RgbaImage::isFullyOpaque() const {
    // An image without pixels counts as opaque, since all_of is true for an empty range.
    return std::all_of(pixels_.begin(), pixels_.end(), [](Rgba p) { return p.a == 255; });
}

}  // namespace tl
