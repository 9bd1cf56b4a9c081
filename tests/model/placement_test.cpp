/*
 * Tests how sprites enter a sheet: where a new one is placed, what name it gets from its file and
 * how a list of files is loaded. PlaceNewSprite is called right after AddSprite, puts the newest
 * sprite behind the one before it along the document's direction and grows the sheet when the far
 * edge is passed. AddSpritesFromFiles combines these steps through a loader passed in by the
 * caller, so the tests can stage read errors and huge images without real files.
 */
#include "model/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "base/pixel_budget.h"
#include "model/add_sprites.h"
#include "model/sprite_names.h"

namespace tl {
namespace {

struct Size {
    int w, h;
};
// The equality operator is what lets whole lists of spots be compared in one expectation.
struct Spot {
    int x, y;
    friend bool operator==(const Spot&, const Spot&) = default;
};

// The cases below fill these members by position, so changing their order means changing each
// case.
struct PlacementCase {
    const char* label;
    bool vertical;
    int pad;
    int sheetW, sheetH;
    std::vector<Size> images;
    std::vector<Spot> expected;
    int finalW, finalH;
};

class PlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, PlacesEachAfterThePreviousAndGrowsToTheFarEdge) {
    const PlacementCase& c = GetParam();
    SheetDocument doc;
    // Direction, padding and sheet size have to be set before the first sprite, because each
    // placement in the loop uses them.
    doc.Vertical = c.vertical;
    doc.Pad = c.pad;
    doc.ResizeSheet(c.sheetW, c.sheetH);
    for (const Size& s : c.images) {
        doc.AddSprite(RgbaImage(s.w, s.h), "x.png", "x");
        // Must run once after each add: the next sprite's place is worked out from where this one
        // ends.
        PlaceNewSprite(doc);
    }
    std::vector<Spot> got;
    for (const SpriteLayer& s : doc.Sprites()) got.push_back({s.X, s.Y});
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(doc.ZoneW(), c.finalW);
    EXPECT_EQ(doc.ZoneH(), c.finalH);
}

// Each step is the sprite's length plus the padding: 50 + 2 puts the second at 52, and 20 - 12 at
// 8, over the first. The sheet grows only on the side that is exceeded, 400 + 200 giving height
// 600, while an end exactly at 512 changes nothing. Sheets larger than the content keep their
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTable,
    ::testing::Values(
        PlacementCase{"VerticalPad2",
                      true,
                      2,
                      512,
                      512,
                      {{100, 50}, {100, 50}, {100, 50}},
                      {{0, 0}, {0, 52}, {0, 104}},
                      512,
                      512},
        PlacementCase{"HorizontalPad2",
                      false,
                      2,
                      512,
                      512,
                      {{100, 50}, {100, 50}, {100, 50}},
                      {{0, 0}, {102, 0}, {204, 0}},
                      512,
                      512},
        PlacementCase{"VerticalGrowsHeight",
                      true,
                      0,
                      512,
                      512,
                      {{100, 200}, {100, 200}, {100, 200}},
                      {{0, 0}, {0, 200}, {0, 400}},
                      512,
                      600},
        PlacementCase{"WideFirstSpriteGrowsWidthOnly", false, 0, 512, 512, {{600, 40}}, {{0, 0}}, 600, 512},
        PlacementCase{"EndingExactlyOnTheEdgeKeepsTheSize",
                      true,
                      0,
                      512,
                      512,
                      {{10, 256}, {10, 256}},
                      {{0, 0}, {0, 256}},
                      512,
                      512},
        PlacementCase{"FirstSpriteIgnoresPad", true, 7, 512, 512, {{10, 10}}, {{0, 0}}, 512, 512},
        PlacementCase{
            "NegativePadOverlaps", true, -12, 512, 512, {{20, 20}, {20, 20}}, {{0, 0}, {0, 8}}, 512, 512},
        PlacementCase{
            "GrowthBeyond2048", true, 0, 512, 512, {{10, 2000}, {10, 1000}}, {{0, 0}, {0, 2000}}, 512, 3000}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(Placement, FollowsTheLastSpriteWhereverTheUserMovedItAndNeverFillsGaps) {
    SheetDocument doc;
    doc.Pad = 4;
    for (int i = 0; i < 3; ++i) {
        doc.AddSprite(RgbaImage(10, 10), "a.png", "a");
        PlaceNewSprite(doc);
    }
    doc.MoveSprite(0, 300, 300);  // moving an earlier sprite changes nothing for the next
    doc.MoveSprite(2, 50, 60);
    // Leaves a gap and shifts the indices: the sprite moved to (50, 60) becomes 1 and the next one
    // added becomes 2.
    doc.RemoveSprite(1);
    doc.AddSprite(RgbaImage(10, 10), "b.png", "b");
    PlaceNewSprite(doc);
    EXPECT_EQ(doc.Sprite(2).X, 50);
    // 60 + 10 + 4: the last sprite's top, its height and the padding. The x of 50 is taken over
    // from it as well.
    EXPECT_EQ(doc.Sprite(2).Y, 74);
    EXPECT_EQ(doc.Sprite(0).X, 300);
}

// The name starts after the last slash, backslash or drive colon and ends before the last dot in
// that part. A dot in a folder name therefore cuts nothing, "logo.big.png" loses only its final
// extension, and ".png" leaves an empty name.
TEST(SpriteNames, FromFilePaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\art\\icon.png", "icon"},
        {"C:\\art\\logo.big.png", "logo.big"},
        {"C:\\my.folder\\readme", "readme"},
        {"C:\\art\\.png", ""},
        {"/home/me/my.folder/readme", "readme"},
        {"/home/me/2 arrows up.gif", "2 arrows up"},
        {"icon", "icon"},
        {"C:icon.bmp", "icon"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(SpriteNameFromFile(path), name) << path;
}

TEST(AddSprites, StopsAtTheFirstUnreadableFileKeepingThoseBefore) {
    SheetDocument doc;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // Stands in for the image decoder; any path containing "bad" fails the way a damaged file
    // would.
    auto loader = [](const std::string& path) -> RgbaImage {
        if (path.find("bad") != std::string::npos) throw Error(path + ": truncated PNG data");
        return RgbaImage(8, 16);
    };
    const std::vector<std::string> paths = {"/in/one.png", "/in/two.png", "/in/bad.png", "/in/four.png"};
    try {
        AddSpritesFromFiles(doc, paths, loader, [&](std::size_t d, std::size_t t) {
            progress.push_back({d, t});
        });
        FAIL() << "expected the bad file to stop the loading";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "/in/bad.png: truncated PNG data");
    }
    ASSERT_EQ(doc.SpriteCount(), 2);
    EXPECT_EQ(doc.Sprite(1).ImageName, "two.png");
    EXPECT_EQ(doc.Sprite(1).Name, "two");
    // Each sprite is placed as soon as it is loaded, so the second already sits below the first
    // one's 16 pixels when the error arrives.
    EXPECT_EQ(doc.Sprite(1).Y, 16);
    // Progress is reported after a file has been added, with the full count of 4 as total. The
    // failing file and the one behind it leave no entry.
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}}));
}

// The decoders take the pixels they announce from the innermost scope of their thread; this loader
// announces what a large sparse file would, so the budget is seen without gigabytes behind it.
TEST(AddSprites, AllFilesOfOneAdditionAndTheSheetsSpritesShareOnePixelBudget) {
    // Three files of a third each would just fit if they were alone. The 16 pixels of the sprite
    // already held push the third one over, so the test also shows that those are counted.
    constexpr std::int64_t kThird = kMaxSheetPixels / 3;
    auto loader = [&](const std::string& path) -> RgbaImage {
        // Takes the announced amount from the budget before any image is made, so the returned 2 x
        // 2 image never has to match it.
        ImagePixelScope::TakeOnThisThread(kThird, path);
        return RgbaImage(2, 2);
    };
    SheetDocument doc;
    doc.AddSprite(RgbaImage(4, 4), "held.png", "held");
    try {
        AddSpritesFromFiles(doc, {"/in/one.gif", "/in/two.bmp", "/in/three.jpg", "/in/four.png"}, loader);
        FAIL() << "expected the third file to cross the budget";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "/in/three.jpg: its " + std::to_string(kThird) +
                      " pixels would take the sheet's images past 512 million pixels in all");
    }
    // The held sprite and the first two files; the refused third is not added and the earlier ones
    // are kept.
    EXPECT_EQ(doc.SpriteCount(), 3);

    // The sheet's own sprites count: a file that alone would fill the budget is refused beside one
    // pixel.
    SheetDocument full;
    full.AddSprite(RgbaImage(1, 1), "a.png", "a");
    EXPECT_THROW(AddSpritesFromFiles(full, {"/in/b.png"},
                                     [](const std::string& path) {
                                         ImagePixelScope::TakeOnThisThread(kMaxSheetPixels, path);
                                         return RgbaImage(1, 1);
                                     }),
                 Error);
    EXPECT_EQ(full.SpriteCount(), 1);
}

}  // namespace
}  // namespace tl
