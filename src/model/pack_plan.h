#pragma once

#include <vector>

#include "model/pack_rect.h"
#include "model/packer.h"

namespace tl {

// What a layout has to do, in cell space: every sprite's cell is its size plus the padding
// (at least 1 x 1 when a negative padding eats it), and cells never overlap. A layout puts
// the cells of `order` into a bin of the sheet's size plus the padding, around the cells of
// `pinned`, which keep the sprites' own spots.
struct PackPlan {
    std::vector<PackRect> cells;  // per sprite: its current spot and its cell's size
    std::vector<int> order;       // sprites to place, in the order asked for
    std::vector<int> pinned;      // sprites that keep their spot
    std::vector<int> placeOf;     // per sprite: the sprite whose place it takes (itself, mostly)
};

PackPlan MakePackPlan(const PackInput& input, const PackOptions& options);

}  // namespace tl
