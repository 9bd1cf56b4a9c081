#pragma once

#include <vector>

#include "model/max_rects_bin.h"
#include "model/pack_plan.h"

namespace tl {

// Each layout sets spots[i] (the sprite's spot and its cell's size) for every i of plan.order.

// One sprite after the other as placement does it: (0, 0) first, then each the previous
// one's height (or width) plus the padding further; one that would overlap a pinned cell moves
// on past it. Never fails.
void PlaceInLine(const PackInput& input, const PackPlan& plan, bool vertical, std::vector<PackRect>& spots);

// Shelves as wide as the bin: a cell goes on the first shelf with room for it (an earlier
// shelf only when the cell is no taller than it), else a new shelf opens below the last one.
// False when the cells do not fit in the bin.
bool PlaceOnShelves(const PackPlan& plan, std::int64_t binW, std::int64_t binH, std::vector<PackRect>& spots);

// MaxRects with one fit rule. False when the cells do not fit in the bin.
bool PlaceMaxRects(const PackPlan& plan, std::int64_t binW, std::int64_t binH, FitRule rule,
                   std::vector<PackRect>& spots);

}  // namespace tl
