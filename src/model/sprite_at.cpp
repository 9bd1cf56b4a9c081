/*
 * Finds the sprite under a sheet pixel, testing rectangles from the last sprite to the first.
 */
#include "model/sprite_at.h"

namespace tl {

bool SpriteHolds(const SheetDocument& document, int index, std::int64_t x, std::int64_t y) {
    if (index < 0 || index >= document.SpriteCount()) return false;
    const SpriteLayer& s = document.Sprite(index);
    // Widened because X plus the width can pass 32 bits; X 10 and width 5 hold 10 to 14.
    return x >= s.X && y >= s.Y && x < std::int64_t(s.X) + s.width() && y < std::int64_t(s.Y) + s.height();
}

std::optional<int> TopmostSpriteAt(const SheetDocument& document, std::int64_t x, std::int64_t y) {
    for (int i = document.SpriteCount() - 1; i >= 0; --i) {
        if (SpriteHolds(document, i, x, y)) return i;
    }
    return std::nullopt;
}

}  // namespace tl
