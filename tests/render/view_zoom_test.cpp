// The sheet view's zoom: how view and sheet coordinates map onto each other, and the zoomed
// picture that the view paints.

#include "render/view_zoom.h"

#include <gtest/gtest.h>

#include "test_pictures.h"

namespace tl {
namespace {

using testing::Describe;
using testing::Picture;

// 'd' is partly transparent, so a renderer that blended instead of copying would give a colour
// outside the legend. '.' also stands for the area past the picture's edge.
const std::vector<std::pair<char, Rgba>> kLegend = {{'.', {0, 0, 0, 0}},
                                                    {'a', {255, 0, 0, 255}},
                                                    {'b', {0, 255, 0, 255}},
                                                    {'c', {0, 0, 255, 255}},
                                                    {'d', {9, 9, 9, 128}}};

// Exponents outside -3 to 5 are clamped, and the factor is 2 to the exponent: -7 becomes -3, which
// is 0.125 or 12.5%.
TEST(ViewZoomTest, LevelsArePowersOfTwoFromAnEighthTo32Times) {
    EXPECT_EQ(ViewZoom(-7).Exponent(), -3);
    EXPECT_EQ(ViewZoom(9).Exponent(), 5);
    EXPECT_DOUBLE_EQ(ViewZoom(-3).Factor(), 0.125);
    EXPECT_DOUBLE_EQ(ViewZoom(5).Factor(), 32.0);
    EXPECT_STREQ(ViewZoom(-3).PercentText(), "12.5%");
    EXPECT_STREQ(ViewZoom(0).PercentText(), "100%");
    EXPECT_STREQ(ViewZoom(1).PercentText(), "200%");
    EXPECT_STREQ(ViewZoom(5).PercentText(), "3200%");
}

TEST(ViewZoomTest, CoordinatesMapBothWaysRoundingTowardsTheSheetPixelUnderThePointer) {
    struct Case {
        int exponent;
        std::int64_t sheetLength, viewLength;
        std::int64_t view, sheet;  // a view coordinate and the sheet pixel under it
    };
    // Lengths round up so that a partial last block keeps its view pixel: 100 / 8 = 12.5 gives 13.
    // Coordinates round down, also below zero: at four times, view -1 is sheet -1, not 0, which
    // would be a pixel of the sheet.
    const Case cases[] = {
        {0, 512, 512, 37, 37},  {2, 100, 400, 7, 1},   {2, 100, 400, -1, -1}, {5, 3, 96, 95, 2},
        {-1, 101, 51, 50, 100}, {-3, 100, 13, 12, 96}, {-3, 8, 1, -1, -8},    {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent);
        const ViewZoom zoom(c.exponent);
        EXPECT_EQ(zoom.ViewLength(c.sheetLength), c.viewLength);
        EXPECT_EQ(zoom.SheetCoordinate(c.view), c.sheet);
    }
}

TEST(ViewZoomTest, ViewRectCoversEveryViewPixelOfTheSheetRect) {
    struct Case {
        int exponent;
        PixelRect sheet, view;
    };
    // In the third case rows 4 to 9 contain the multiples 4 and 8, hence view rows 1 and 2. In the
    // fourth, 5 and 6 contain no multiple of 4, so no view pixel shows them.
    const Case cases[] = {
        {0, {3, 4, 5, 6}, {3, 4, 5, 6}},
        {2, {3, 4, 5, 6}, {12, 16, 20, 24}},
        // Zoomed out, view pixel v shows sheet pixel 4v: those inside 3..7 are 4 only.
        {-2, {3, 4, 5, 6}, {1, 1, 1, 2}},
        {-2, {5, 5, 2, 2}, {2, 2, 0, 0}},
        {1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent);
        const PixelRect r = ViewZoom(c.exponent).ViewRect(c.sheet);
        // Only emptiness is compared, since the position of an empty rectangle does not matter.
        if (c.view.empty()) {
            EXPECT_TRUE(r.empty());
        } else {
            EXPECT_EQ(r, c.view);
        }
    }
}

TEST(ViewZoomTest, LargestFittingLevel) {
    // The next level, 16 times, would need 1600 pixels of width.
    EXPECT_EQ(ViewZoom::LargestFitting(100, 50, 1000, 1000).Exponent(), 3);  // 800 x 400
    // One missing row is enough to drop a level; an exact fit, as in the next line, is accepted.
    EXPECT_EQ(ViewZoom::LargestFitting(512, 512, 512, 511).Exponent(), -1);
    EXPECT_EQ(ViewZoom::LargestFitting(512, 512, 512, 512).Exponent(), 0);
    EXPECT_EQ(ViewZoom::LargestFitting(1, 1, 1000, 1000).Exponent(), 5) << "never beyond 32 times";
    EXPECT_EQ(ViewZoom::LargestFitting(100000, 10, 100, 100).Exponent(), -3) << "never below an eighth";
}

TEST(ViewZoomTest, ZoomedInRepeatsEveryPixelAndCutsAtTheRectangle) {
    const RgbaImage picture = Picture({"ab", "cd"}, kLegend);
    RgbaImage out;
    RenderZoomed(picture, ViewZoom(1), {0, 0, 4, 4}, out);
    EXPECT_EQ(Describe(out, kLegend), (std::vector<std::string>{"aabb", "aabb", "ccdd", "ccdd"}));
    // A rectangle that starts inside a zoomed pixel and reaches past the picture.
    RenderZoomed(picture, ViewZoom(2), {3, 6, 7, 3}, out);
    // At four times the picture is 8 x 8. View column 3 is the last one of 'c', 4 to 7 show 'd',
    // and 8 and 9 lie past the edge, as does row 8.
    EXPECT_EQ(Describe(out, kLegend), (std::vector<std::string>{"cdddd..", "cdddd..", "......."}));
}

TEST(ViewZoomTest, ZoomedOutTakesTheTopLeftPixelOfEachBlock) {
    // The 'd' rows have odd numbers, so at half size they must not appear at all; averaging would
    // bring them in.
    const RgbaImage picture = Picture({"abcab", "ddddd", "cbacb", "ddddd", "abcab"}, kLegend);
    RgbaImage out;
    RenderZoomed(picture, ViewZoom(-1), {0, 0, 3, 3}, out);
    EXPECT_EQ(Describe(out, kLegend), (std::vector<std::string>{"acb", "cab", "acb"}));
    RenderZoomed(picture, ViewZoom(-2), {1, 1, 2, 1}, out);
    // View pixel (1, 1) shows sheet pixel (4, 4), the last 'b'. The next one would be column 8,
    // outside the picture.
    EXPECT_EQ(Describe(out, kLegend), (std::vector<std::string>{"b."}));
    // The buffer is reused: what an earlier, larger render left there is gone.
    RenderZoomed(picture, ViewZoom(-1), {2, 2, 2, 2}, out);
    // The render before this left 'b' in the first pixel, from sheet pixel (4, 4). This rectangle
    // starts at sheet pixel (8, 8), wholly outside, so its pixels must be cleared rather than
    // skipped.
    RenderZoomed(picture, ViewZoom(-1), {4, 4, 2, 2}, out);
    EXPECT_EQ(Describe(out, kLegend), (std::vector<std::string>{"..", ".."}));
}

}  // namespace
}  // namespace tl
