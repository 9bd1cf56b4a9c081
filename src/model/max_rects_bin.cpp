#include "model/max_rects_bin.h"

#include <algorithm>

namespace tl {
namespace {

std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

MaxRectsBin::MaxRectsBin(std::int64_t width, std::int64_t height) : width_(width), height_(height) {
    if (width > 0 && height > 0) free_.push_back({0, 0, width, height});
    // At most a few hundred cells a row, however wide the bin.
    cellSide_ = std::max<std::int64_t>(64, width / 256 + 1);
    columns_ = std::max<std::int64_t>(width, 1) / cellSide_ + 1;
}

void MaxRectsBin::Occupy(const PackRect& rect) {
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0), top = std::max<std::int64_t>(rect.y, 0);
    const PackRect inside{left, top, std::min(rect.right(), width_) - left,
                          std::min(rect.bottom(), height_) - top};
    if (inside.empty()) return;
    Split(inside);
    RememberUsed(inside);
}

void MaxRectsBin::SetSmallestToCome(std::int64_t w, std::int64_t h) {
    smallestW_ = w;
    smallestH_ = h;
}

std::optional<PackRect> MaxRectsBin::Insert(std::int64_t w, std::int64_t h, FitRule rule) {
    std::optional<PackRect> best;
    Score bestScore{};
    for (std::size_t i = 0; i < free_.size(); ++i) {
        const PackRect f = free_[i];
        if (!Useful(f)) {
            free_[i--] = free_.back();
            free_.pop_back();
            continue;
        }
        if (f.w < w || f.h < h) continue;
        const PackRect spot{f.x, f.y, w, h};
        if (rule == FitRule::ContactPoint && best) {
            // The most contact this spot can have: its left and top edges, and its right and
            // bottom ones where it fills f. Spots that cannot win are not measured.
            const std::int64_t most =
                h + w + (spot.right() == f.right() ? h : 0) + (spot.bottom() == f.bottom() ? w : 0);
            if (!(Score{-most, (spot.y << 32) | spot.x} < bestScore)) continue;
        }
        const Score score = ScoreAt(spot, f, rule);
        if (!best || score < bestScore) {
            best = spot;
            bestScore = score;
        }
    }
    if (best) {
        Split(*best);
        RememberUsed(*best);
    }
    return best;
}

MaxRectsBin::Score MaxRectsBin::ScoreAt(const PackRect& spot, const PackRect& f, FitRule rule) {
    const std::int64_t leftoverW = f.w - spot.w, leftoverH = f.h - spot.h;
    const std::int64_t shortSide = std::min(leftoverW, leftoverH), longSide = std::max(leftoverW, leftoverH);
    switch (rule) {
        case FitRule::BestShortSide:
            return {shortSide, longSide};
        case FitRule::BestArea:
            return {f.area() - spot.area(), shortSide};
        case FitRule::BottomLeft:
            return {spot.bottom(), spot.x};
        case FitRule::ContactPoint:
            return {-ContactLength(spot, f), (spot.y << 32) | spot.x};
    }
    return {0, 0};
}

std::int64_t MaxRectsBin::ContactLength(const PackRect& spot, const PackRect& f) {
    // The bin's height is a limit the sheet may stop short of, not a wall to lean on.
    std::int64_t length = 0;
    if (spot.x == 0 || spot.right() == width_) length += spot.h;
    if (spot.y == 0) length += spot.w;
    IndexUsed();
    // Only the cells along the edges can hold a neighbour, and only along the left and top
    // edges unless the spot fills f to its right or bottom: f is free space beyond them.
    const unsigned stamp = ++stamp_;
    const std::int64_t rows = std::int64_t(cells_.size()) / columns_;
    auto visit = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        const std::int64_t firstColumn = std::max<std::int64_t>(left, 0) / cellSide_;
        const std::int64_t lastColumn = std::min(std::max<std::int64_t>(right, 0) / cellSide_, columns_ - 1);
        const std::int64_t firstRow = std::max<std::int64_t>(top, 0) / cellSide_;
        const std::int64_t lastRow = std::min(std::max<std::int64_t>(bottom, 0) / cellSide_, rows - 1);
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
                for (int i : cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)]) {
                    // A rectangle may sit in several cells; the stamp counts it once.
                    if (seen_[std::size_t(i)] == stamp) continue;
                    seen_[std::size_t(i)] = stamp;
                    const PackRect& u = used_[std::size_t(i)];
                    if (u.x == spot.right() || u.right() == spot.x) {
                        length += Overlap(u.y, u.bottom(), spot.y, spot.bottom());
                    }
                    if (u.y == spot.bottom() || u.bottom() == spot.y) {
                        length += Overlap(u.x, u.right(), spot.x, spot.right());
                    }
                }
            }
        }
    };
    if (spot.x > 0) visit(spot.x - 1, spot.y, spot.x - 1, spot.bottom() - 1);
    if (spot.y > 0) visit(spot.x, spot.y - 1, spot.right() - 1, spot.y - 1);
    if (spot.right() == f.right()) visit(spot.right(), spot.y, spot.right(), spot.bottom() - 1);
    if (spot.bottom() == f.bottom()) visit(spot.x, spot.bottom(), spot.right() - 1, spot.bottom());
    return length;
}

void MaxRectsBin::RememberUsed(const PackRect& used) { used_.push_back(used); }

void MaxRectsBin::IndexUsed() {
    for (; indexed_ < used_.size(); ++indexed_) IndexCells(int(indexed_));
}

void MaxRectsBin::IndexCells(int index) {
    const PackRect& used = used_[std::size_t(index)];
    seen_.push_back(0);
    const std::size_t rowsNeeded = std::size_t((used.bottom() - 1) / cellSide_ + 1);
    if (cells_.size() < rowsNeeded * std::size_t(columns_)) cells_.resize(rowsNeeded * std::size_t(columns_));
    for (std::int64_t row = used.y / cellSide_; row <= (used.bottom() - 1) / cellSide_; ++row) {
        for (std::int64_t column = used.x / cellSide_; column <= (used.right() - 1) / cellSide_; ++column) {
            cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)].push_back(index);
        }
    }
}

void MaxRectsBin::Split(const PackRect& used) {
    fresh_.clear();
    touching_.clear();
    for (std::size_t i = 0; i < free_.size();) {
        const PackRect f = free_[i];
        if (!f.overlaps(used)) {
            // Every piece lies along an edge of used; a free rectangle that holds one must
            // reach that edge too.
            if (f.x <= used.right() && used.x <= f.right() && f.y <= used.bottom() && used.y <= f.bottom()) {
                touching_.push_back(f);
            }
            ++i;
            continue;
        }
        // The parts of f left, right, above and below the used rectangle, each as tall or as
        // wide as f itself: together they are every maximal rectangle of f minus used.
        if (used.x > f.x) fresh_.push_back({f.x, f.y, used.x - f.x, f.h});
        if (used.right() < f.right()) fresh_.push_back({used.right(), f.y, f.right() - used.right(), f.h});
        if (used.y > f.y) fresh_.push_back({f.x, f.y, f.w, used.y - f.y});
        if (used.bottom() < f.bottom())
            fresh_.push_back({f.x, used.bottom(), f.w, f.bottom() - used.bottom()});
        free_[i] = free_.back();
        free_.pop_back();
    }
    // Larger pieces first, so that any piece that holds another has been seen before it; a
    // piece is kept when no kept piece and no older free rectangle holds it.
    std::stable_sort(fresh_.begin(), fresh_.end(),
                     [](const PackRect& a, const PackRect& b) { return a.area() > b.area(); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fresh_.size(); ++i) {
        const PackRect r = fresh_[i];
        if (!Useful(r)) continue;
        bool redundant = false;
        for (std::size_t k = 0; k < kept && !redundant; ++k) redundant = fresh_[k].contains(r);
        if (!redundant) fresh_[kept++] = r;
    }
    for (std::size_t k = 0; k < kept; ++k) {
        bool redundant = false;
        for (std::size_t i = 0; i < touching_.size() && !redundant; ++i)
            redundant = touching_[i].contains(fresh_[k]);
        if (!redundant) free_.push_back(fresh_[k]);
    }
}

}  // namespace tl
