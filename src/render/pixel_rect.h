#pragma once

#include <algorithm>
#include <cstdint>

namespace tl {

// A rectangle of whole pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    std::int64_t area() const { return empty() ? 0 : std::int64_t(width) * height; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The part of the rectangle (x, y, width, height) inside bounds. The 64-bit arguments let a
// sprite lie anywhere a 32-bit position can put it without overflow.
inline PixelRect ClipRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                          const PixelRect& bounds) {
    if (bounds.empty() || width <= 0 || height <= 0) return {};
    const std::int64_t left = std::max<std::int64_t>(x, bounds.x);
    const std::int64_t top = std::max<std::int64_t>(y, bounds.y);
    const std::int64_t right = std::min<std::int64_t>(x + width, bounds.right());
    const std::int64_t bottom = std::min<std::int64_t>(y + height, bounds.bottom());
    if (right <= left || bottom <= top) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

inline PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return ClipRect(a.x, a.y, a.width, a.height, b);
}

// The smallest rectangle holding both; an empty one counts as absent.
inline PixelRect BoundingBox(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

}  // namespace tl
