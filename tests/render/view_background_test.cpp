/*
 * Checks the prepared background of the sheet view, checkerboard or plain colour with the grid on
 * top, against the same picture drawn directly. A ViewBackground is built for one view size and
 * one set of settings; Fits tells whether it can serve a given size and settings, and Paint copies
 * a rectangle of it into an image. The second test limits how many different rows are stored and
 * shows which settings Fits must ignore.
 */
#include "render/view_background.h"

#include <gtest/gtest.h>

#include "render/checkerboard.h"
#include "render/grid.h"

namespace tl {
namespace {

// Rows are drawn once and shared by every row that looks the same; the result must be the
// background painted and the grid drawn pixel by pixel.
TEST(ViewBackground, EqualsBackgroundThenGridDrawnOverTheWholeView) {
    struct Case {
        int w, h;
        bool checkerboard, grid, solid;
        int cellW, cellH;
        float lineWidth;
    };
    // The cases include lines wider than their cells (10 on 1 x 1), cells wider than the view (100
    // on 20) and sizes that cut the last cell short.
    const Case cases[] = {
        {77, 61, true, false, true, 32, 32, 0.3f}, {77, 61, false, false, true, 32, 32, 0.3f},
        {130, 97, true, true, true, 32, 32, 0.3f}, {130, 97, false, true, false, 7, 5, 0.3f},
        {41, 39, true, true, false, 1, 1, 0.1f},   {41, 39, true, true, true, 1, 1, 10.0f},
        {64, 70, true, true, false, 3, 2, 2.3f},   {20, 300, true, true, false, 100, 9, 1.7f},
    };
    for (const Case& c : cases) {
        GridSettings s;
        s.NoBackground = c.checkerboard;
        s.BackRGBA = Rgba{40, 50, 60, 255};
        s.ShowGrid = c.grid;
        s.SolidLines = c.solid;
        s.CellW = c.cellW;
        s.CellH = c.cellH;
        s.LineWidth = c.lineWidth;
        RgbaImage want(c.w, c.h, s.BackRGBA);
        if (c.checkerboard) DrawCheckerboard(want, 0, 0, c.w, c.h);
        if (c.grid) GridCoverage(c.w, c.h, s).Draw(want, PixelRect{0, 0, c.w, c.h});

        const ViewBackground background(c.w, c.h, s);
        ASSERT_TRUE(background.Fits(c.w, c.h, s));
        RgbaImage got(c.w, c.h);
        background.Paint(got, PixelRect{0, 0, c.w, c.h});
        EXPECT_EQ(got, want) << c.w << "x" << c.h << " cells " << c.cellW << "x" << c.cellH << " width "
                             << c.lineWidth;

        // The odd fill marks pixels that Paint must leave alone. For the 77 x 61 case the clip
        // covers columns 25 to 62 and rows 15 to 44, so it starts in the middle of the pattern,
        // which must not shift with it.
        RgbaImage part(c.w, c.h, Rgba{1, 1, 1, 1});
        const PixelRect clip{c.w / 3, c.h / 4, c.w / 2, c.h / 2};
        background.Paint(part, clip);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = x >= clip.x && x < clip.right() && y >= clip.y && y < clip.bottom();
                ASSERT_EQ(part.at(x, y), inside ? want.at(x, y) : (Rgba{1, 1, 1, 1})) << x << "," << y;
            }
    }
}

TEST(ViewBackground, RepeatingRowsAreStoredOnceAndSettingsThatShowNothingDoNotMatter) {
    GridSettings s;
    s.ShowGrid = true;
    // Two rows of squares, each plain or crossed by a line's upper or lower half.
    const ViewBackground background(512, 512, s);
    // Two kinds of squares times three states, plain, upper half or lower half, give at most 6
    // rows for a view of 512.
    EXPECT_LE(background.DistinctRows(), 6);
    GridSettings hidden = s;
    hidden.ShowGrid = false;
    hidden.CellW = 5;
    // With the grid off, its cell width cannot be seen, so a background built for 5 must also fit
    // 9.
    EXPECT_TRUE(ViewBackground(64, 64, hidden).Fits(64, 64, [&] {
        GridSettings other = hidden;
        other.CellW = 9;
        other.BackRGBA = Rgba{1, 2, 3, 255};  // hidden behind the checkerboard
        return other;
    }()));
    EXPECT_FALSE(background.Fits(512, 511, s));
    GridSettings wider = s;
    wider.LineWidth = 0.5f;
    // The grid is visible here, so a new line width needs a new background.
    EXPECT_FALSE(background.Fits(512, 512, wider));
}

}  // namespace
}  // namespace tl
