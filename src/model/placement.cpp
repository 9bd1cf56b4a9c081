/*
 * Sets the document's last sprite beside the one before it, then enlarges the sheet where needed,
 * all through MoveSprite and ResizeSheet so that observers hear of it. The sprite must already be
 * in the document.
 */
#include "model/placement.h"

#include <cstdint>

namespace tl {
namespace {

// Positions are 32-bit, as in project files; wrap instead of overflowing.
std::int32_t Add32(std::int64_t a, std::int64_t b) {
    // The sum is exact in 64 bits and only then cut to 32: 2147483647 + 1 comes out as
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a + b));
}

}  // namespace

void PlaceNewSprite(SheetDocument& document) {
    const int n = document.SpriteCount();
    if (n == 0) return;
    std::int64_t px = 0, py = 0, dx = 0, dy = 0;
    if (n >= 2) {
        const SpriteLayer& previous = document.Sprite(n - 2);
        px = previous.X;
        py = previous.Y;
        dx = static_cast<std::int64_t>(previous.width()) + document.Pad;
        dy = static_cast<std::int64_t>(previous.height()) + document.Pad;
    }
    const int index = n - 1;
    if (document.Vertical) {
        document.MoveSprite(index, Add32(px, 0), Add32(py, dy));
    } else {
        document.MoveSprite(index, Add32(px, dx), Add32(py, 0));
    }
    const SpriteLayer& sprite = document.Sprite(index);
    const std::int64_t bottom = static_cast<std::int64_t>(sprite.Y) + sprite.height();
    if (bottom >= document.ZoneH()) document.ResizeSheet(document.ZoneW(), Add32(bottom, 0));
    const std::int64_t right = static_cast<std::int64_t>(sprite.X) + sprite.width();
    // ZoneH() is read afresh here, so a height grown just above is kept when the width grows too.
    if (right >= document.ZoneW()) document.ResizeSheet(Add32(right, 0), document.ZoneH());
}

}  // namespace tl
