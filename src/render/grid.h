#pragma once

#include <cstdint>
#include <vector>

#include "base/rgba_image.h"
#include "render/pixel_rect.h"

namespace tl {

// How the sheet view draws its grid and its background.
struct GridSettings {
    int CellW = 32;          // distance between vertical lines; horizontal step of the move arrows
    int CellH = 32;          // distance between horizontal lines; vertical step of the move arrows
    float LineWidth = 0.3f;  // in pixels
    Rgba LineRGBA{255, 106, 0, 255};
    Rgba BackRGBA{40, 40, 40, 255};  // background when NoBackground is false
    bool SolidLines = true;          // false: dashes of 4 and gaps of 6 line widths
    bool ShowGrid = false;
    bool NoBackground = true;  // true: the transparency checkerboard instead of BackRGBA
    friend bool operator==(const GridSettings&, const GridSettings&) = default;
};

// Line positions on the pixel-boundary scale: horizontal lines counted up from the bottom
// edge (height, height - cell, ... while not negative), vertical lines from the left edge
// (0, cell, ... while not beyond width). Cells below 1 count as 1.
std::vector<int> HorizontalGridLines(int height, int cellH);
std::vector<int> VerticalGridLines(int width, int cellW);

// The grid of one image size and one set of settings, worked out once: for every pixel the
// exact area that the union of all line rectangles covers, and the drawing of any part.
//
// Every horizontal line spans the same columns (solid, or the same dashes from the left
// edge), so all of them together are a product set Hx x Hy; likewise the vertical ones are
// Vx x Vy. The area of the union within a pixel is then
//   |Hx| |Hy| + |Vx| |Vy| - |Hx n Vx| |Hy n Vy|,
// each factor a one-dimensional measure per column or per row. Overlapping lines (wide lines,
// small cells) are merged before measuring, so no area counts twice.
class GridCoverage {
public:
    GridCoverage(int width, int height, const GridSettings& settings);

    int width() const { return width_; }
    int height() const { return height_; }
    // Covered fraction of pixel (x, y), 0 to 1.
    double Fraction(int x, int y) const;
    // The alpha that pixel (x, y) is blended with: the line alpha times the fraction,
    // rounded to the nearest integer with halves rounded up.
    std::uint8_t Alpha(int x, int y) const;
    // Blends the lines into the part of image (of this size) that lies inside clip, with the
    // gamma-corrected blend.
    void Draw(RgbaImage& image, const PixelRect& clip) const;
    // The same for columns [begin, end) of row y, given as the row's first pixel.
    void DrawRow(Rgba* row, int y, int begin, int end) const;
    // What row y's coverage depends on besides the column: two rows with equal measures get
    // the same lines.
    struct RowMeasures {
        double hy = 0, vy = 0, hvy = 0;
        friend bool operator==(const RowMeasures&, const RowMeasures&) = default;
    };
    RowMeasures MeasuresOfRow(int y) const;

private:
    // Neighbouring columns with the same three measures, drawn as one span per row.
    struct ColumnRun {
        int begin, end;
        double hx, vx, hvx;
    };
    std::uint8_t AlphaOf(double fraction) const;

    int width_, height_;
    Rgba colour_;
    bool visible_ = false;
    std::vector<double> hx_, vx_, hvx_;  // per column: |Hx|, |Vx|, |Hx n Vx|
    std::vector<double> hy_, vy_, hvy_;  // per row: |Hy|, |Vy|, |Hy n Vy|
    std::vector<ColumnRun> runs_;        // all columns, left to right
    std::vector<ColumnRun> lineRuns_;  // the runs with |Vx| > 0: all that rows without a horizontal line need
};

}  // namespace tl
