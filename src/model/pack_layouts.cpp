/*
 * Three ways of turning the plan's ordered cells into spots: a single line, shelves, or a
 * free-rectangle bin tried with one fit rule. Each reads cell sizes from the plan, goes around the
 * pinned cells and writes results by sprite index, so the caller must size the spots vector to the
 * sprite count beforehand. The two bin layouts stop at the first cell that does not fit, which
 * leaves spots partly filled.
 */
#include "model/pack_layouts.h"

#include <algorithm>

namespace tl {
namespace {

// Checks pinned cells only, in plan order. The pointer refers into the plan's cells, so it lasts
// as long as those do.
const PackRect* PinnedOverlap(const PackPlan& plan, const PackRect& spot) {
    for (int p : plan.pinned) {
        const PackRect& cell = plan.cells[std::size_t(p)];
        if (cell.overlaps(spot)) return &cell;
    }
    return nullptr;
}

// The cursor is the x where the next cell is tried, and the height is that of the tallest cell so
// far.
struct Shelf {
    std::int64_t y = 0, height = 0, cursor = 0;
};

// Puts the cell on the shelf at its cursor or, past pinned cells, further right.
bool PlaceOnShelf(const PackPlan& plan, Shelf& shelf, bool last, std::int64_t binW, std::int64_t binH,
                  PackRect& spot) {
    // Only the last shelf may grow taller, because every earlier one has another shelf starting
    // right at its lower edge.
    if (!last && spot.h > shelf.height) return false;
    spot.x = shelf.cursor;
    spot.y = shelf.y;
    if (spot.bottom() > binH) return false;
    while (spot.right() <= binW) {
        const PackRect* blocker = PinnedOverlap(plan, spot);
        if (!blocker) {
            shelf.cursor = spot.right();
            shelf.height = std::max(shelf.height, spot.h);
            return true;
        }
        // An overlapping cell's right edge is past spot.x, so every pass moves right and the loop
        // ends.
        spot.x = blocker->right();
    }
    return false;
}

}  // namespace

void PlaceInLine(const PackInput& input, const PackPlan& plan, bool vertical, std::vector<PackRect>& spots) {
    const PackSprite* previous = nullptr;
    std::int64_t x = 0, y = 0;
    for (int i : plan.order) {
        if (previous) {
            if (vertical) {
                y += std::int64_t(previous->height) + input.pad;
            } else {
                x += std::int64_t(previous->width) + input.pad;
            }
        }
        PackRect spot = plan.cells[std::size_t(i)];
        spot.x = x;
        spot.y = y;
        while (const PackRect* blocker = PinnedOverlap(plan, spot)) {
            if (vertical) {
                spot.y = blocker->bottom();
            } else {
                spot.x = blocker->right();
            }
        }
        // The shifted spot becomes the base for the next step, so sprites after a pinned cell
        // continue from beyond it instead of from the unshifted line.
        x = spot.x;
        y = spot.y;
        spots[std::size_t(i)] = spot;
        previous = &input.sprites[std::size_t(i)];
    }
}

bool PlaceOnShelves(const PackPlan& plan, std::int64_t binW, std::int64_t binH,
                    std::vector<PackRect>& spots) {
    std::vector<Shelf> shelves;
    for (int i : plan.order) {
        PackRect spot = plan.cells[std::size_t(i)];
        bool placed = false;
        for (std::size_t k = 0; k < shelves.size() && !placed; ++k) {
            placed = PlaceOnShelf(plan, shelves[k], k + 1 == shelves.size(), binW, binH, spot);
        }
        while (!placed) {
            // A pinned cell may block the whole width: the new shelf then starts below it.
            Shelf shelf{shelves.empty() ? 0 : shelves.back().y + shelves.back().height, 0, 0};
            // These checks also end the loop: each blocked shelf moves the next one down until the
            // cell fits or the bin's height runs out.
            if (shelf.y + spot.h > binH || spot.w > binW) return false;
            placed = PlaceOnShelf(plan, shelf, true, binW, binH, spot);
            if (!placed) {
                // Finds the nearest lower edge among the pinned cells crossing this band. With a
                // cell 20 high at y 0 and a pinned cell from y 5 to 15 across the whole width, the
                // next shelf starts at 15.
                std::int64_t below = binH;
                for (int p : plan.pinned) {
                    const PackRect& c = plan.cells[std::size_t(p)];
                    if (c.y < shelf.y + spot.h && c.bottom() > shelf.y) below = std::min(below, c.bottom());
                }
                shelf.height = below - shelf.y;
                // A cursor at the bin's right edge closes this shelf, since cells are at least 1
                // wide.
                shelf.cursor = binW;
            }
            shelves.push_back(shelf);
        }
        spots[std::size_t(i)] = spot;
    }
    return true;
}

bool PlaceMaxRects(const PackPlan& plan, std::int64_t binW, std::int64_t binH, FitRule rule,
                   std::vector<PackRect>& spots) {
    MaxRectsBin bin(binW, binH);
    for (int p : plan.pinned) bin.Occupy(plan.cells[std::size_t(p)]);
    // The narrowest and the lowest cell still to come, from each place in the order on.
    std::vector<std::pair<std::int64_t, std::int64_t>> smallest(plan.order.size());
    // Going backwards gives running minimums, and width and height may come from different cells:
    // for 5 x 9, 3 x 4 and 8 x 2 the entries are (3, 2), (3, 2) and (8, 2).
    for (std::size_t k = plan.order.size(); k-- > 0;) {
        const PackRect& cell = plan.cells[std::size_t(plan.order[k])];
        smallest[k] = k + 1 < plan.order.size() ? std::pair(std::min(cell.w, smallest[k + 1].first),
                                                            std::min(cell.h, smallest[k + 1].second))
                                                : std::pair(cell.w, cell.h);
    }
    for (std::size_t k = 0; k < plan.order.size(); ++k) {
        const int i = plan.order[k];
        // Must come before the insert, and the minimum includes the current cell, so no free
        // rectangle that could hold it is dropped.
        bin.SetSmallestToCome(smallest[k].first, smallest[k].second);
        const PackRect& cell = plan.cells[std::size_t(i)];
        const std::optional<PackRect> spot = bin.Insert(cell.w, cell.h, rule);
        if (!spot) return false;
        spots[std::size_t(i)] = *spot;
    }
    return true;
}

}  // namespace tl
