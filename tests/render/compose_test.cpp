#include "render/compose.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "render/blend.h"
#include "render/composed_rows.h"
#include "test_pictures.h"

namespace tl {
namespace {

using testing::Describe;
using testing::Picture;

constexpr Rgba kNone{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kHalfBlue{0, 0, 255, 128},
    kRedUnderHalfBlue{127, 0, 128, 255}, kGrey{90, 90, 90, 255};
const std::vector<std::pair<char, Rgba>> kLegend{
    {'.', kNone}, {'R', kRed}, {'G', kGreen}, {'b', kHalfBlue}, {'m', kRedUnderHalfBlue}, {'#', kGrey}};

SheetDocument Sheet(int w, int h) {
    SheetDocument doc;
    doc.ResizeSheet(w, h);
    return doc;
}

void Add(SheetDocument& doc, RgbaImage image, int x, int y) {
    const int i = doc.AddSprite(std::move(image), "s.png", "s");
    doc.MoveSprite(i, x, y);
}

// The first sprite copied, every later one blended pixel by pixel, in order, with nothing but
// LinearBlend.
RgbaImage ReferenceSheet(const SheetDocument& doc) {
    RgbaImage out(doc.ZoneW(), doc.ZoneH());
    for (int i = 0; i < doc.SpriteCount(); ++i) {
        const SpriteLayer& s = doc.Sprite(i);
        for (int j = 0; j < s.height(); ++j) {
            for (int k = 0; k < s.width(); ++k) {
                const long long x = (long long)s.X + k, y = (long long)s.Y + j;
                if (x < 0 || y < 0 || x >= doc.ZoneW() || y >= doc.ZoneH()) continue;
                Rgba& d = out.at(int(x), int(y));
                d = i == 0 ? s.Image.at(k, j) : LinearBlend(d, s.Image.at(k, j));
            }
        }
    }
    return out;
}

TEST(ComposeSheet, LaterSpritesCoverEarlierOnesAndEdgesClip) {
    SheetDocument doc = Sheet(8, 5);
    Add(doc, RgbaImage(4, 3, kRed), -1, -1);  // cut at the top and left
    Add(doc, Picture({"bbb", "bbb"}, kLegend), 2, 0);
    Add(doc, RgbaImage(3, 3, kGreen), 6, 3);  // cut at the right and bottom
    Add(doc, RgbaImage(2, 2, kGreen), 8, 0);  // wholly outside
    Add(doc, RgbaImage(2, 2, kGreen), 0, -2);
    EXPECT_EQ(Describe(ComposeSheet(doc), kLegend), (std::vector<std::string>{
                                                        "RRmbb...",
                                                        "RRmbb...",
                                                        "........",
                                                        "......GG",
                                                        "......GG",
                                                    }));
    EXPECT_EQ(doc.Sprite(0).X, -1) << "positions are left as they are";
}

TEST(ComposeSheet, FirstSpriteIsCopiedLaterOnesBlended) {
    // A transparent pixel with colour values keeps them only in the first sprite.
    const Rgba clearTint{10, 20, 30, 0};
    SheetDocument doc = Sheet(2, 1);
    RgbaImage first(1, 1, clearTint), second(1, 1, clearTint);
    Add(doc, first, 0, 0);
    Add(doc, second, 1, 0);
    const RgbaImage sheet = ComposeSheet(doc);
    EXPECT_EQ(sheet.at(0, 0), clearTint);
    EXPECT_EQ(sheet.at(1, 0), kNone);

    // Partial transparency stays over full transparency.
    SheetDocument half = Sheet(2, 1);
    Add(half, RgbaImage(1, 1, kHalfBlue), 0, 0);
    Add(half, RgbaImage(1, 1, kHalfBlue), 1, 0);
    EXPECT_EQ(ComposeSheet(half), RgbaImage(2, 1, kHalfBlue));
}

// Sprites that share a place hold the same picture on the same spot: when the sheet shares
// identical pictures it is composed once. Otherwise, as with a picture stacked on purpose, and
// always for a different picture there or the same one elsewhere, it is blended as always.
TEST(ComposeSheet, APictureRepeatedOnItsOwnSpotIsComposedOnceOnlyWhenShared) {
    SheetDocument doc = Sheet(6, 2);
    const RgbaImage halfBlue = Picture({"bb"}, kLegend);
    Add(doc, RgbaImage(6, 2, kRed), 0, 0);
    Add(doc, halfBlue, 0, 0);
    Add(doc, halfBlue, 0, 0);  // repeated: skipped when shared
    Add(doc, halfBlue, 2, 0);
    Add(doc, Picture({"b.", ".."}, kLegend), 2, 0);  // another picture on that spot: blended
    Add(doc, halfBlue, 4, 1);
    Add(doc, halfBlue, 4, 1);  // repeated: skipped when shared
    const std::vector<std::pair<char, Rgba>> legend{
        {'R', kRed}, {'m', kRedUnderHalfBlue}, {'x', LinearBlend(kRedUnderHalfBlue, kHalfBlue)}};
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        doc.ShareIdenticalPictures = shared;
        const std::vector<std::string> expected = shared ? std::vector<std::string>{"mmxmRR", "RRRRmm"}
                                                         : std::vector<std::string>{"xxxmRR", "RRRRxx"};
        EXPECT_EQ(Describe(ComposeSheet(doc), legend), expected);
        std::vector<Rgba> scratch;
        const Rgba* rows = ComposedSheetRows(doc).rows(0, 2, scratch);
        const RgbaImage sheet = ComposeSheet(doc);
        EXPECT_TRUE(std::equal(rows, rows + 12, sheet.data()));
    }
}

TEST(ComposeSheet, EmptySheetIsTransparent) {
    SheetDocument doc = Sheet(3, 2);
    EXPECT_EQ(ComposeSheet(doc), RgbaImage(3, 2));
}

TEST(ComposeSheet, ExtremePositionsDoNotOverflow) {
    SheetDocument doc = Sheet(4, 4);
    Add(doc, RgbaImage(3, 3, kRed), INT_MAX - 1, INT_MAX - 1);
    Add(doc, RgbaImage(3, 3, kRed), INT_MIN, 0);
    Add(doc, RgbaImage(3, 3, kGreen), 3, 3);
    RgbaImage want(4, 4);
    want.at(3, 3) = kGreen;
    EXPECT_EQ(ComposeSheet(doc), want);
}

TEST(ComposeSheet, ManyOverlappingSpritesOnALargeSheetMatchThePixelByPixelRule) {
    // Large enough to be drawn in parallel bands; sprites cross band borders and edges.
    std::mt19937 rng(7);
    SheetDocument doc = Sheet(700, 520);
    std::uniform_int_distribution<int> px(-40, 700), py(-40, 520);
    for (int i = 0; i < 300; ++i) Add(doc, testing::RandomSprite(rng, 1, 90), px(rng), py(rng));
    EXPECT_EQ(ComposeSheet(doc), ReferenceSheet(doc));
}

}  // namespace
}  // namespace tl
