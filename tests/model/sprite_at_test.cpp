/*
 * Checks which sprite a sheet pixel belongs to, using three rectangles, two of them overlapping
 * and one partly left of the sheet. A table of pixels is run against the topmost lookup, then
 * single sprites are asked directly.
 */
#include "model/sprite_at.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(SpriteAtTest, TheLastSpriteWhoseRectangleHoldsThePixelIsTopmost) {
    SheetDocument document;
    document.ResizeSheet(200, 200);
    auto add = [&](int x, int y, int w, int h) {
        // Transparent pixels count as the sprite's.
        const int index = document.AddSprite(RgbaImage(w, h), "s.png", "s");
        document.MoveSprite(index, x, y);
    };
    add(0, 0, 50, 50);
    add(40, 40, 20, 20);
    add(-10, 100, 20, 10);

    struct Case {
        std::int64_t x, y;
        std::optional<int> expected;
    };
    // The rectangles are half-open: the second covers 40 to 59 on both axes, so 59 hits and 60
    // misses. Pixel (49, 49) lies in the first two, and the higher index wins. Negative
    // coordinates work too: the third spans x from -10 to 9.
    const Case cases[] = {
        {0, 0, 0},
        {49, 49, 1},
        {39, 39, 0},
        {59, 59, 1},
        {60, 45, std::nullopt},  // right edge is outside
        {50, 10, std::nullopt},
        {-5, 105, 2},
        {9, 109, 2},
        {10, 105, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(TopmostSpriteAt(document, c.x, c.y), c.expected);
    }
    EXPECT_TRUE(SpriteHolds(document, 0, 45, 45)) << "covered, but still inside the lower sprite";
    EXPECT_FALSE(SpriteHolds(document, 3, 0, 0)) << "no such sprite";
    EXPECT_EQ(TopmostSpriteAt(SheetDocument(), 0, 0), std::nullopt);
}

}  // namespace
}  // namespace tl
