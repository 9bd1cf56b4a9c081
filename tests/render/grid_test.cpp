/*
 * Checks where grid lines lie, how much of each pixel they cover, and what drawing them does to an
 * image. Small cases are compared with values worked out by hand. A parameterised test then
 * repeats the work by another route: LineBoxes lays out lines and dashes as rectangles, and
 * UnionAreaInPixel measures the part of a pixel they cover together. That area, scaled by the line
 * colour's alpha and rounded, is the alpha of the gamma blend expected in the drawn image.
 */
#include "render/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "render/blend.h"
#include "render/checkerboard.h"

namespace tl {
namespace {

GridSettings Lines(int cellW, int cellH, float width, bool solid) {
    GridSettings g;
    g.CellW = cellW;
    g.CellH = cellH;
    g.LineWidth = width;
    g.SolidLines = solid;
    g.ShowGrid = true;
    return g;
}

std::vector<int> Steps(int from, int step, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(from + i * step);
    return v;
}

TEST(GridLines, CountedFromTheBottomAndFromTheLeft) {
    EXPECT_EQ(HorizontalGridLines(512, 32), Steps(512, -32, 17));  // 512, 480, ..., 0
    EXPECT_EQ(VerticalGridLines(512, 32), Steps(0, 32, 17));       // 0, 32, ..., 512
    EXPECT_EQ(HorizontalGridLines(500, 32), Steps(500, -32, 16));  // 500, ..., 20: none at the top
    EXPECT_EQ(VerticalGridLines(500, 32), Steps(0, 32, 16));       // 0, ..., 480: none at the right
    EXPECT_EQ(VerticalGridLines(10, 1), Steps(0, 1, 11));          // every pixel boundary
    EXPECT_EQ(HorizontalGridLines(7, 1), Steps(7, -1, 8));
    EXPECT_EQ(HorizontalGridLines(20, 64), std::vector<int>{20});  // only the bottom edge
    EXPECT_EQ(VerticalGridLines(20, 64), std::vector<int>{0});     // only the left edge
}

TEST(GridCoverage, ThinLinesCoverHalfTheirWidthOnEachSideAndEdgeLinesHalfInside) {
    const double half = double(0.3f) / 2;  // 0.15 in the line width's own precision
    struct Case {
        int size, x, y;
        double fraction;
    };
    const GridCoverage g512(512, 512, Lines(32, 32, 0.3f, true));
    const GridCoverage g500(500, 500, Lines(32, 32, 0.3f, true));
    // Each row gives sheet size, x, y and expected fraction. On the 512 sheet the line at y = 480
    // reaches from 479.85 to 480.15, so rows 479 and 480 get 0.15 each. On the 500 sheet
    // horizontal lines count from the bottom and the topmost is at 20, so row 0 is bare and rows
    // 19 and 20 are touched.
    for (const Case& c : std::vector<Case>{
             {512, 100, 479, half}, {512, 100, 480, half}, {512, 100, 478, 0},    {512, 100, 481, 0},
             {512, 100, 0, half},   {512, 100, 511, half}, {512, 0, 100, half},   {512, 511, 100, half},
             {512, 31, 100, half},  {512, 32, 100, half},  {512, 33, 100, 0},     {500, 100, 0, 0},
             {500, 100, 19, half},  {500, 100, 20, half},  {500, 100, 499, half}, {500, 499, 100, 0},
             {500, 479, 100, half}, {500, 480, 100, half}, {500, 481, 100, 0},
         }) {
        const GridCoverage& g = c.size == 512 ? g512 : g500;
        EXPECT_NEAR(g.Fraction(c.x, c.y), c.fraction, 1e-12) << c.size << ": " << c.x << "," << c.y;
    }
    // Where two lines cross, the covered area is their union: 0.15 + 0.15 - 0.15 * 0.15.
    EXPECT_NEAR(g512.Fraction(31, 31), 2 * half - half * half, 1e-12);
    // At the corner both lines are edge lines with only their inner halves on the sheet, which
    // gives the same union as a crossing inside.
    EXPECT_NEAR(g512.Fraction(0, 0), 2 * half - half * half, 1e-12);
    EXPECT_EQ(g512.Alpha(31, 31), 71);    // 255 * 0.2775 = 70.76
    EXPECT_EQ(g512.Alpha(100, 480), 38);  // 255 * 0.15 = 38.25
}

TEST(GridCoverage, DashesStartAnewAtEachLinesStartPoint) {
    // Lines 1 pixel wide: dashes of 4, gaps of 6. Horizontal lines at y = 12, 6, 0 start at
    // the left edge; the one vertical line, x = 0, starts at the bottom and runs up, so its
    // dashes are y in [8, 12] and [0, 2]. '+' is half a pixel covered, '#' three quarters
    // (a dash end meeting the crossing line).
    const GridCoverage g(16, 12, Lines(100, 6, 1.0f, false));
    // In the top row the line at y = 0 covers half of each pixel under its dashes, x 0 to 4 and 10
    // to 14. Column 0 also meets the vertical dash, so it gets 0.5 + 0.5 - 0.25 = 0.75. The line
    // at y = 6 reaches half a pixel to each side, so it appears in two rows, and there the
    // vertical line is in its gap.
    const std::vector<std::string> want{
        "#+++......++++..",  //
        "+...............",  //
        "................",  //
        "................",  //
        "................",  //
        "++++......++++..",  //
        "++++......++++..",  //
        "................",  //
        "+...............",  //
        "+...............",  //
        "+...............",  //
        "#+++......++++..",  //
    };
    std::vector<std::string> got;
    for (int y = 0; y < 12; ++y) {
        std::string row;
        for (int x = 0; x < 16; ++x) {
            const double f = g.Fraction(x, y);
            // A tolerance absorbs rounding in the fractions, and a value that fits none of the
            // expected ones becomes '?', which fails the comparison.
            row += f == 0 ? '.' : std::abs(f - 0.5) < 1e-12 ? '+' : std::abs(f - 0.75) < 1e-12 ? '#' : '?';
        }
        got.push_back(row);
    }
    EXPECT_EQ(got, want);
}

// ---- an independent reference: every line rectangle, dashes included, and the exact area
// of their union inside each pixel by slicing the pixel at every rectangle edge. -----------

struct Box {
    double x0, x1, y0, y1;
};

std::vector<Box> LineBoxes(int w, int h, const GridSettings& s) {
    const double lw = s.LineWidth, half = lw / 2, dash = 4 * lw, period = 10 * lw;
    std::vector<Box> boxes;
    // The integer division counts whole cells, and i = 0 adds the bottom edge. A height of 37 with
    // cells of 5 gives eight lines, from y = 37 up to y = 2.
    for (int i = 0; i <= h / s.CellH; ++i) {
        const double y = h - double(i) * s.CellH;
        if (s.SolidLines) {
            // Boxes may stick out of the sheet by half a line and overlap one another. Clipping to
            // the pixel and taking the union later deal with both.
            boxes.push_back({0, double(w), y - half, y + half});
        } else {
            for (int k = 0; k * period < w; ++k)
                boxes.push_back({k * period, std::min(k * period + dash, double(w)), y - half, y + half});
        }
    }
    for (int i = 0; i <= w / s.CellW; ++i) {
        const double x = double(i) * s.CellW;
        if (s.SolidLines) {
            boxes.push_back({x - half, x + half, 0, double(h)});
        } else {
            // Dashes are laid from the bottom upwards. With height 12 and width 1, k = 0 covers y
            // 8 to 12, and k = 1 would cover -2 to 2 but is cut at 0.
            for (int k = 0; k * period < h; ++k)
                boxes.push_back({x - half, x + half, std::max(h - k * period - dash, 0.0), h - k * period});
        }
    }
    return boxes;
}

double UnionAreaInPixel(const std::vector<Box>& boxes, int px, int py) {
    std::vector<Box> in;
    for (const Box& b : boxes) {
        const Box c{std::max(b.x0, double(px)), std::min(b.x1, px + 1.0), std::max(b.y0, double(py)),
                    std::min(b.y1, py + 1.0)};
        // Boxes that merely touch the pixel have no area in it and are dropped.
        if (c.x0 < c.x1 && c.y0 < c.y1) in.push_back(c);
    }
    std::vector<double> xs;
    for (const Box& b : in) {
        xs.push_back(b.x0);
        xs.push_back(b.x1);
    }
    // Between two neighbouring box edges the set of boxes present does not change, so each slice
    // has one covered height. Equal edges make slices of zero width, which add nothing.
    std::sort(xs.begin(), xs.end());
    double area = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        // The middle of the slice decides which boxes span it, which avoids judging at the edges
        // themselves.
        const double mid = (xs[i] + xs[i + 1]) / 2;
        std::vector<std::pair<double, double>> spans;
        for (const Box& b : in)
            if (b.x0 <= mid && mid <= b.x1) spans.emplace_back(b.y0, b.y1);
        std::sort(spans.begin(), spans.end());
        double covered = 0, reach = -1e300;
        for (auto [lo, hi] : spans) {
            // Starting no lower than reach counts an overlap once. Spans 0 to 0.5 and 0.25 to 1
            // add 0.5 and then 0.5, not 0.75. This needs the spans sorted by their lower end.
            lo = std::max(lo, reach);
            if (hi > lo) covered += hi - lo;
            reach = std::max(reach, hi);
        }
        area += covered * (xs[i + 1] - xs[i]);
    }
    return area;
}

struct GridCase {
    int w, h, cellW, cellH;
    float lineWidth;
    bool solid;
    Rgba colour;
    // GoogleTest finds this friend by argument-dependent lookup and uses it to describe the
    // parameter of a failing case in readable form.
    friend void PrintTo(const GridCase& c, std::ostream* os) {
        *os << c.w << "x" << c.h << " cells " << c.cellW << "x" << c.cellH << " width " << c.lineWidth
            << (c.solid ? " solid" : " dashed") << " alpha " << int(c.colour.a);
    }
};

class GridAgainstReference : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridAgainstReference, CoverageAndPixelsMatch) {
    const GridCase& c = GetParam();
    GridSettings s = Lines(c.cellW, c.cellH, c.lineWidth, c.solid);
    s.LineRGBA = c.colour;
    const GridCoverage coverage(c.w, c.h, s);
    const std::vector<Box> boxes = LineBoxes(c.w, c.h, s);

    RgbaImage background(c.w, c.h);
    DrawCheckerboard(background, 0, 0, c.w, c.h);
    // Drawing changes the image, so the untouched background is kept for computing the expected
    // pixels.
    RgbaImage drawn = background;
    coverage.Draw(drawn, PixelRect{0, 0, c.w, c.h});

    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const double want = UnionAreaInPixel(boxes, x, y);
            ASSERT_NEAR(coverage.Fraction(x, y), want, 1e-9) << x << "," << y;
            const double scaled = c.colour.a * want;
            // The skip also passes over the drawn pixel, whose colour depends on how the tie was
            // rounded. The coverage itself has been checked by then.
            if (std::abs(scaled - std::floor(scaled) - 0.5) < 1e-6) continue;  // a tie: either way is right
            const int alpha = int(std::floor(scaled + 0.5));
            ASSERT_EQ(coverage.Alpha(x, y), alpha) << x << "," << y;
            const Rgba line{c.colour.r, c.colour.g, c.colour.b, std::uint8_t(alpha)};
            // One blend per pixel with the union's alpha is expected. Blending each line in turn
            // would count a translucent colour twice where lines cross.
            ASSERT_EQ(drawn.at(x, y), GammaBlend(background.at(x, y), line)) << x << "," << y;
        }
    }
}

constexpr Rgba kOrange{255, 106, 0, 255};
INSTANTIATE_TEST_SUITE_P(
    Settings, GridAgainstReference,
    ::testing::Values(GridCase{64, 48, 32, 32, 0.3f, true, kOrange},  // the start values
                      GridCase{50, 37, 7, 5, 0.3f, false, kOrange},   // dashed, sizes not multiples
                      GridCase{20, 15, 1, 1, 10.0f, true, kOrange},   // everything covered
                      GridCase{23, 19, 1, 1, 0.1f, false, kOrange},   // thinnest, dashes off the pixel grid
                      GridCase{40, 33, 3, 2, 2.3f, false, kOrange},   // overlapping horizontal lines
                      GridCase{31, 29, 6, 5, 7.3f, false, Rgba{10, 200, 30, 180}},  // wide, translucent
                      GridCase{30, 20, 100, 100, 1.7f, false, kOrange},  // cell larger than the sheet
                      GridCase{45, 45, 2, 3, 1.0f, true, Rgba{0, 0, 255, 77}}));

TEST(GridCoverage, EmptyImageAndInvisibleLinesDrawNothing) {
    RgbaImage empty;
    // The rectangle is 32 by 32 although the image has no pixels, so drawing has to be limited by
    // the image.
    GridCoverage(0, 0, Lines(32, 32, 0.3f, true)).Draw(empty, PixelRect{0, 0, 32, 32});
    RgbaImage image(9, 9, Rgba{1, 2, 3, 255});
    GridSettings clear = Lines(2, 2, 1.0f, true);
    clear.LineRGBA.a = 0;
    GridCoverage(9, 9, clear).Draw(image, PixelRect{0, 0, 9, 9});
    EXPECT_EQ(image, RgbaImage(9, 9, Rgba{1, 2, 3, 255}));
}

}  // namespace
}  // namespace tl
