#include "render/grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "render/blend.h"

namespace tl {

namespace {

// Sorted, disjoint closed intervals on one axis.
using Intervals = std::vector<std::pair<double, double>>;

// Bands of half-width `half` around ascending centres, clipped to [0, length]; bands that
// touch or overlap become one.
Intervals MergedBands(const std::vector<int>& ascendingCentres, double half, double length) {
    Intervals out;
    for (int c : ascendingCentres) {
        const double lo = std::max(0.0, c - half), hi = std::min(length, c + half);
        if (hi <= lo) continue;
        if (!out.empty() && lo <= out.back().second) {
            out.back().second = std::max(out.back().second, hi);
        } else {
            out.emplace_back(lo, hi);
        }
    }
    return out;
}

// The dashes of one line of the given length, measured from its start; the last dash is cut
// at the line's end. Returned as distances from the start, ascending.
Intervals DashesAlong(double length, double dash, double period) {
    Intervals out;
    for (std::int64_t k = 0;; ++k) {
        const double start = double(k) * period;
        if (start >= length) break;
        out.emplace_back(start, std::min(start + dash, length));
    }
    return out;
}

Intervals Intersection(const Intervals& a, const Intervals& b) {
    Intervals out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const double lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
        if (lo < hi) out.emplace_back(lo, hi);
        if (a[i].second < b[j].second) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

// How much of each unit cell [c, c + 1] the intervals cover.
std::vector<double> CellMeasures(const Intervals& intervals, int cells) {
    std::vector<double> m(std::size_t(std::max(cells, 0)), 0.0);
    for (const auto& [lo, hi] : intervals) {
        const int first = std::max(0, int(std::floor(lo)));
        const int last = std::min(cells - 1, int(std::ceil(hi)) - 1);
        for (int c = first; c <= last; ++c) {
            const double part = std::min(hi, c + 1.0) - std::max(lo, double(c));
            if (part > 0) m[std::size_t(c)] += part;
        }
    }
    return m;
}

}  // namespace

std::vector<int> HorizontalGridLines(int height, int cellH) {
    std::vector<int> lines;
    if (height < 0) return lines;
    const int cell = std::max(cellH, 1);
    for (int i = 0, n = height / cell; i <= n; ++i) lines.push_back(height - i * cell);
    return lines;
}

std::vector<int> VerticalGridLines(int width, int cellW) {
    std::vector<int> lines;
    if (width < 0) return lines;
    const int cell = std::max(cellW, 1);
    for (int i = 0, m = width / cell; i <= m; ++i) lines.push_back(i * cell);
    return lines;
}

GridCoverage::GridCoverage(int width, int height, const GridSettings& settings)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), colour_(settings.LineRGBA) {
    const double w = settings.LineWidth;
    // A pixel meets at most two lines of each direction; below this width even their union
    // stays under half an alpha step, so nothing would be painted.
    if (!(w * 2 * 255 >= 0.5) || !std::isfinite(w) || colour_.a == 0 || width_ == 0 || height_ == 0) return;
    visible_ = true;

    std::vector<int> rows = HorizontalGridLines(height_, settings.CellH);
    std::reverse(rows.begin(), rows.end());
    const Intervals hy = MergedBands(rows, w / 2, height_);
    const Intervals vx = MergedBands(VerticalGridLines(width_, settings.CellW), w / 2, width_);

    Intervals hx{{0.0, double(width_)}}, vy{{0.0, double(height_)}};
    if (!settings.SolidLines) {
        // Horizontal lines start at the left edge; vertical ones at the bottom edge and run
        // upwards, so their dashes are measured from y = height.
        hx = DashesAlong(width_, 4 * w, 10 * w);
        const Intervals up = DashesAlong(height_, 4 * w, 10 * w);
        vy.clear();
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            vy.emplace_back(height_ - it->second, height_ - it->first);
    }
    hx_ = CellMeasures(hx, width_);
    vx_ = CellMeasures(vx, width_);
    hvx_ = CellMeasures(Intersection(hx, vx), width_);
    hy_ = CellMeasures(hy, height_);
    vy_ = CellMeasures(vy, height_);
    hvy_ = CellMeasures(Intersection(hy, vy), height_);
    for (int x = 0; x < width_; ++x) {
        const std::size_t i = std::size_t(x);
        ColumnRun* last = runs_.empty() ? nullptr : &runs_.back();
        if (last && last->hx == hx_[i] && last->vx == vx_[i] && last->hvx == hvx_[i]) {
            last->end = x + 1;
        } else {
            runs_.push_back({x, x + 1, hx_[i], vx_[i], hvx_[i]});
        }
    }
    for (const ColumnRun& run : runs_) {
        if (run.vx > 0) lineRuns_.push_back(run);
    }
}

double GridCoverage::Fraction(int x, int y) const {
    if (!visible_) return 0.0;
    const std::size_t i = std::size_t(x), j = std::size_t(y);
    const double f = hx_[i] * hy_[j] + vx_[i] * vy_[j] - hvx_[i] * hvy_[j];
    return std::clamp(f, 0.0, 1.0);
}

std::uint8_t GridCoverage::AlphaOf(double fraction) const {
    return static_cast<std::uint8_t>(std::floor(colour_.a * std::clamp(fraction, 0.0, 1.0) + 0.5));
}

std::uint8_t GridCoverage::Alpha(int x, int y) const { return AlphaOf(Fraction(x, y)); }

GridCoverage::RowMeasures GridCoverage::MeasuresOfRow(int y) const {
    if (!visible_) return {};
    const std::size_t j = std::size_t(y);
    return {hy_[j], vy_[j], hvy_[j]};
}

void GridCoverage::DrawRow(Rgba* row, int y, int begin, int end) const {
    if (!visible_) return;
    const RowMeasures m = MeasuresOfRow(y);
    if (m.hy == 0 && m.vy == 0) return;
    // The grid goes over the background, so the pixels below hold only a few colours: the
    // blends are remembered by destination pixel and alpha.
    struct Remembered {
        Rgba dst;
        int alpha = -1;
        Rgba out;
    };
    Remembered remembered[64];
    auto blend = [&](Rgba dst, std::uint8_t alpha) {
        std::uint32_t key;
        std::memcpy(&key, &dst, sizeof key);
        Remembered& r = remembered[((key * 2654435761u) >> 26) ^ (alpha & 63u)];
        if (r.alpha != alpha || !(r.dst == dst)) {
            r = {dst, alpha, GammaBlend(dst, Rgba{colour_.r, colour_.g, colour_.b, alpha})};
        }
        return r.out;
    };
    // Without a horizontal line in this row, only the vertical lines' columns are covered.
    for (const ColumnRun& run : m.hy == 0 ? lineRuns_ : runs_) {
        if (run.end <= begin) continue;
        if (run.begin >= end) break;
        const std::uint8_t alpha = AlphaOf(run.hx * m.hy + run.vx * m.vy - run.hvx * m.hvy);
        if (alpha == 0) continue;
        const int from = std::max(run.begin, begin), to = std::min(run.end, end);
        Rgba before = row[from], after = blend(before, alpha);
        for (int x = from; x < to; ++x) {
            if (!(row[x] == before)) {
                before = row[x];
                after = blend(before, alpha);
            }
            row[x] = after;
        }
    }
}

void GridCoverage::Draw(RgbaImage& image, const PixelRect& clip) const {
    if (!visible_ || image.width() != width_ || image.height() != height_) return;
    const PixelRect area = Intersect(clip, PixelRect{0, 0, width_, height_});
    for (int y = area.y; y < area.bottom(); ++y) DrawRow(image.row(y), y, area.x, area.right());
}

}  // namespace tl
