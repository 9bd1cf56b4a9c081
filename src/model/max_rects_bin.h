#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/pack_rect.h"

namespace tl {

// Where MaxRects puts the next rectangle among the free rectangles that hold it.
enum class FitRule {
    BestShortSide,  // the least leftover along the shorter side, then along the longer one
    BestArea,       // the free rectangle with the least area left over, then the short side
    BottomLeft,     // the topmost resulting bottom edge, then the leftmost
    ContactPoint,   // the most edge length touching placed rectangles or the bin's sides and top
};
inline constexpr std::array<FitRule, 4> kAllFitRules{FitRule::BestShortSide, FitRule::BestArea,
                                                     FitRule::BottomLeft, FitRule::ContactPoint};

// One MaxRects bin: the free space is kept as the list of maximal free rectangles (every
// largest empty rectangle, overlapping one another). A free rectangle that another contains can
// never offer a spot the larger one does not, so it is dropped as soon as it appears; that
// keeps the list short, and only rectangles made by the last split need checking, because an
// older one inside a new one would already have been inside the rectangle it came from.
class MaxRectsBin {
public:
    MaxRectsBin(std::int64_t width, std::int64_t height);

    // Marks a rectangle as taken (a pinned sprite); the part outside the bin is ignored.
    void Occupy(const PackRect& rect);
    // Places a w x h rectangle where the rule scores best and returns its spot, or nothing when
    // no free rectangle holds it.
    std::optional<PackRect> Insert(std::int64_t w, std::int64_t h, FitRule rule);
    // Nothing narrower than w or lower than h will come any more: free rectangles too small
    // for that can never be used, and dropping them keeps the list to the space that counts.
    void SetSmallestToCome(std::int64_t w, std::int64_t h);

    const std::vector<PackRect>& FreeRects() const { return free_; }

private:
    struct Score {
        std::int64_t primary, secondary;
        bool operator<(const Score& o) const {
            return primary != o.primary ? primary < o.primary : secondary < o.secondary;
        }
    };
    Score ScoreAt(const PackRect& spot, const PackRect& freeRect, FitRule rule);
    std::int64_t ContactLength(const PackRect& spot, const PackRect& freeRect);
    void Split(const PackRect& used);
    void RememberUsed(const PackRect& used);
    // Puts the used rectangles not yet in the grid into it: only ContactPoint needs the grid.
    void IndexUsed();
    void IndexCells(int index);

    bool Useful(const PackRect& r) const { return r.w >= smallestW_ && r.h >= smallestH_; }

    std::int64_t width_, height_;
    std::int64_t smallestW_ = 1, smallestH_ = 1;
    std::vector<PackRect> free_;
    std::vector<PackRect> fresh_;     // scratch: pieces of the last split
    std::vector<PackRect> touching_;  // scratch: free rectangles along the last used one
    // Placed rectangles by square grid cell, for ContactPoint to find the neighbours of a spot.
    // Rows of cells are added as placements reach down.
    std::vector<PackRect> used_;
    std::size_t indexed_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
    std::int64_t cellSide_ = 64;
    std::int64_t columns_ = 1;
};

}  // namespace tl
