#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl {

// One pixel: straight (not premultiplied) 8-bit red, green, blue and alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};
static_assert(sizeof(Rgba) == 4, "pixels are packed RGBA bytes");

// Largest image a file may bring in: both sides at most kMaxImageSide and at most
// kMaxImagePixels pixels, so that sizes stay far from overflow.
inline constexpr std::int64_t kMaxImageSide = 32768;
inline constexpr std::int64_t kMaxImagePixels = 256LL * 1024 * 1024;
// Sheets grow to hold every sprite in a row or a column, so an image the program composes
// itself may be far longer than any decoded one; the pixel limit still bounds its memory.
inline constexpr std::int64_t kMaxComposedImageSide = 1LL << 24;

// A width x height picture in one contiguous row-major buffer, pixel (0, 0) top left.
class RgbaImage {
public:
    RgbaImage() = default;
    // Fully transparent (0, 0, 0, 0). Throws tl::Error when the size is negative or beyond
    // kMaxComposedImageSide a side or kMaxImagePixels in all.
    RgbaImage(int width, int height);
    RgbaImage(int width, int height, Rgba fill);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t pixelCount() const { return pixels_.size(); }

    Rgba* data() { return pixels_.data(); }
    const Rgba* data() const { return pixels_.data(); }
    Rgba* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const Rgba* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    Rgba& at(int x, int y) { return row(y)[x]; }
    const Rgba& at(int x, int y) const { return row(y)[x]; }

    void fill(Rgba colour);
    bool isFullyOpaque() const;

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba> pixels_;
};

// Throws tl::Error when an image of this size could not be made: a negative side, a side
// beyond kMaxComposedImageSide or more than kMaxImagePixels in all.
void CheckComposedImageSize(std::int64_t width, std::int64_t height);

// True when a width x height image read from a file is within the limits above (64-bit
// arithmetic).
bool ImageSizeAllowed(std::int64_t width, std::int64_t height);

}  // namespace tl
