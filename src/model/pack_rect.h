#pragma once

#include <cstdint>

namespace tl {

// A rectangle in the packer's space, in 64 bits so that a pinned sprite anywhere a 32-bit
// position can put it, and its padding, never overflow.
struct PackRect {
    std::int64_t x = 0, y = 0, w = 0, h = 0;

    std::int64_t right() const { return x + w; }
    std::int64_t bottom() const { return y + h; }
    std::int64_t area() const { return w * h; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool overlaps(const PackRect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    bool contains(const PackRect& o) const {
        return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
    }
    friend bool operator==(const PackRect&, const PackRect&) = default;
};

}  // namespace tl
