#pragma once

#include <cstdint>
#include <vector>

#include "base/rgba_image.h"
#include "render/grid.h"
#include "render/pixel_rect.h"

namespace tl {

// The sheet view's background (checkerboard or BackRGBA) with the grid over it, for one view
// size and one set of settings. A row depends only on which row of squares it crosses and on
// how the horizontal and vertical lines cover it, so most rows repeat: each different row is
// drawn once and the view copies rows from here, at the cost of a memcpy per row.
class ViewBackground {
public:
    ViewBackground(int width, int height, const GridSettings& settings);

    bool Fits(int width, int height, const GridSettings& settings) const;
    // Copies the part of the background inside clip into image (of the view's size).
    void Paint(RgbaImage& image, const PixelRect& clip) const;
    int DistinctRows() const { return int(rows_.size() / std::size_t(std::max(width_, 1))); }

private:
    int width_, height_;
    GridSettings settings_;
    std::vector<std::uint32_t> rowOf_;  // for every view row, which stored row it is
    std::vector<Rgba> rows_;            // the different rows, one after another
};

}  // namespace tl
