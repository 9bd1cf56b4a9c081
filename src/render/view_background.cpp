/*
 * Renders the background one time per distinct pixel row and then serves every repaint by copying
 * rows. The constructor walks the view rows, stores a row whenever its combination of checkerboard
 * band and grid measures is new, and records for each view row which stored row it uses. Paint
 * follows that table, so an object stays right only for the size and settings it was built with;
 * Fits tells whether it can be kept.
 */
#include "render/view_background.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "render/checkerboard.h"

namespace tl {

ViewBackground::ViewBackground(int width, int height, const GridSettings& settings)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), settings_(settings) {
    if (width_ == 0 || height_ == 0) return;
    std::optional<GridCoverage> grid;
    if (settings.ShowGrid) grid.emplace(width_, height_, settings);

    // The two rows of squares of the checkerboard (or the one of a plain colour).
    RgbaImage squares(width_, settings.NoBackground ? 16 : 1);
    if (settings.NoBackground) {
        DrawCheckerboard(squares, 0, 0, width_, 16);
    } else {
        squares.fill(settings.BackRGBA);
    }

    using Key = std::tuple<int, double, double, double>;
    std::map<Key, std::uint32_t> known;
    rowOf_.resize(std::size_t(height_));
    for (int y = 0; y < height_; ++y) {
        // Squares are 8 pixels high, so y = 12 takes row 8 of the 16-row pattern and y = 20 takes
        // row 0 again.
        const int squareRow = settings.NoBackground ? (y / 8) % 2 * 8 : 0;
        const GridCoverage::RowMeasures m = grid ? grid->MeasuresOfRow(y) : GridCoverage::RowMeasures{};
        // The size is read before the insertion, so a new key gets the index its row is about to
        // have in rows_.
        const auto [it, added] =
            known.try_emplace(Key{squareRow, m.hy, m.vy, m.hvy}, std::uint32_t(known.size()));
        rowOf_[std::size_t(y)] = it->second;
        if (!added) continue;
        const std::size_t start = rows_.size();
        rows_.insert(rows_.end(), squares.row(squareRow), squares.row(squareRow) + width_);
        // The insertion may have moved the storage, hence an offset instead of a pointer kept from
        // before.
        if (grid) grid->DrawRow(rows_.data() + start, y, 0, width_);
    }
}

bool ViewBackground::Fits(int width, int height, const GridSettings& settings) const {
    if (width != width_ || height != height_ || settings.NoBackground != settings_.NoBackground ||
        settings.ShowGrid != settings_.ShowGrid) {
        return false;
    }
    if (!settings.NoBackground && !(settings.BackRGBA == settings_.BackRGBA)) return false;
    // With the grid hidden, differing cell or line settings cannot alter the picture.
    if (!settings.ShowGrid) return true;
    return settings.CellW == settings_.CellW && settings.CellH == settings_.CellH &&
           settings.LineWidth == settings_.LineWidth && settings.LineRGBA == settings_.LineRGBA &&
           settings.SolidLines == settings_.SolidLines;
}

void ViewBackground::Paint(RgbaImage& image, const PixelRect& clip) const {
    const PixelRect area =
        Intersect(clip, PixelRect{0, 0, std::min(width_, image.width()), std::min(height_, image.height())});
    for (int y = area.y; y < area.bottom(); ++y) {
        const Rgba* source = rows_.data() + std::size_t(rowOf_[std::size_t(y)]) * std::size_t(width_);
        std::memcpy(image.row(y) + area.x, source + area.x, std::size_t(area.width) * sizeof(Rgba));
    }
}

}  // namespace tl
