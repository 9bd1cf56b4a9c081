/*
 * Checks that a band of rows fetched on its own holds the same pixels as the sheet composed in one
 * go, and that the opacity answer matches the finished picture. Both tests place sprites in a
 * document first and build the row source afterwards. ComposeSheet supplies the expected pixels
 * for the bands, while the opacity cases carry their own expected answers.
 */
#include "render/composed_rows.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "render/compose.h"
#include "test_pictures.h"

namespace tl {
namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kHalfBlue{0, 0, 255, 128}, kNone{0, 0, 0, 0};

void Add(SheetDocument& doc, RgbaImage image, int x, int y) {
    const int i = doc.AddSprite(std::move(image), "s.png", "s");
    doc.MoveSprite(i, x, y);
}

TEST(ComposedSheetRows, AnyBandOfRowsEqualsTheComposedSheet) {
    std::mt19937 rng(11);
    SheetDocument doc;
    doc.ResizeSheet(150, 900);
    std::uniform_int_distribution<int> px(-60, 150), py(-60, 900);
    for (int i = 0; i < 120; ++i) Add(doc, testing::RandomSprite(rng, 1, 140), px(rng), py(rng));
    // The bottom edge, INT_MAX - 2 + 5, does not fit in an int. The sprite lies far to the left of
    // the sheet, so it tests for overflow without adding a visible pixel.
    Add(doc, RgbaImage(5, 5, kRed), INT_MIN, INT_MAX - 2);
    const RgbaImage whole = ComposeSheet(doc);
    const ComposedSheetRows rows(doc);
    ASSERT_EQ(rows.width(), 150);
    ASSERT_EQ(rows.height(), 900);

    // Single rows, bands inside one bucket and bands across several, the whole sheet.
    std::vector<std::pair<int, int>> bands{{0, 1}, {63, 2}, {0, 900}, {899, 1}, {100, 300}};
    std::uniform_int_distribution<int> first(0, 899);
    for (int i = 0; i < 40; ++i) {
        const int f = first(rng);
        // The count stops at 900 - f, so a band holds at least one row and never runs past the
        // last one.
        bands.emplace_back(f, std::uniform_int_distribution<int>(1, 900 - f)(rng));
    }
    std::vector<Rgba> scratch;
    for (const auto& [f, count] : bands) {
        const Rgba* got = rows.rows(f, count, scratch);
        // Copied out before the next call, which is handed the same scratch vector.
        const std::vector<Rgba> gotPixels(got, got + std::size_t(150) * std::size_t(count));
        // Reading several rows from one pointer relies on the image storing them one after another
        // without padding.
        const std::vector<Rgba> want(whole.row(f), whole.row(f) + std::size_t(150) * std::size_t(count));
        EXPECT_TRUE(gotPixels == want) << "rows " << f << " to " << f + count - 1;
    }
}

TEST(ComposedSheetRows, OpaqueOnlyWhenEveryPixelEndsOpaque) {
    struct Case {
        const char* what;
        std::vector<std::tuple<RgbaImage, int, int>> sprites;
        bool opaque;
    };
    RgbaImage firstWithHole(300, 300, kRed);
    // The first sprite is copied rather than blended, and nothing is placed over this pixel, so
    // the hole remains in the sheet.
    firstWithHole.at(10, 290) = kNone;
    // In the gap case the sprites add up to 499 rows of area for a sheet of 300, yet row 200 stays
    // bare: two cover 0 to 199 and the third starts at 201. Adding up areas is therefore not
    // enough to prove opacity.
    const std::vector<Case> cases{
        {"no sprites", {}, false},
        {"one opaque sprite over the sheet", {{RgbaImage(300, 300, kRed), 0, 0}}, true},
        {"half-transparent sprite over an opaque one",
         {{RgbaImage(300, 300, kRed), 0, 0}, {RgbaImage(50, 50, kHalfBlue), 7, 280}},
         true},
        {"one pixel uncovered",
         {{RgbaImage(300, 299, kRed), 0, 0}, {RgbaImage(299, 1, kRed), 1, 299}},
         false},
        {"enough area but a gap",
         {{RgbaImage(300, 200, kRed), 0, 0},
          {RgbaImage(300, 200, kRed), 0, 0},
          {RgbaImage(300, 99, kRed), 0, 201}},
         false},
        {"first sprite's transparent pixel", {{firstWithHole, 0, 0}}, false},
        {"half-transparent sprite alone", {{RgbaImage(300, 300, kHalfBlue), 0, 0}}, false},
    };
    for (const Case& c : cases) {
        SheetDocument doc;
        doc.ResizeSheet(300, 300);
        for (const auto& [image, x, y] : c.sprites) Add(doc, image, x, y);
        EXPECT_EQ(ComposedSheetRows(doc).fullyOpaque(), c.opaque) << c.what;
        EXPECT_EQ(ComposeSheet(doc).isFullyOpaque(), c.opaque) << c.what;
    }
}

}  // namespace
}  // namespace tl
