#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/max_rects_bin.h"
#include "model/pack_options.h"

namespace tl {

// One sprite as the packer sees it: its size and, for a pinned one, the spot it keeps.
struct PackSprite {
    std::string name;  // for messages only
    int width = 0;
    int height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool pinned = false;
    // An earlier sprite with the same pixels, or -1. Used only when sharing identical pictures.
    int identicalTo = -1;
};

struct PackInput {
    std::vector<PackSprite> sprites;
    int pad = 0;  // gap between sprites; negative makes them overlap by that much
    // The sheet that Column and Row start from and only ever grow.
    std::int32_t sheetWidth = 0;
    std::int32_t sheetHeight = 0;
};

struct PackPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PackPosition&, const PackPosition&) = default;
};

struct PackResult {
    std::vector<PackPosition> positions;  // one per sprite, in input order; pinned ones unchanged
    std::int32_t sheetWidth = 0;
    std::int32_t sheetHeight = 0;
    // Sum of the sprites' areas with their padding (w + pad by h + pad, a shared picture once)
    // over the sheet's area. Can pass 1 slightly, since the last padding may lie outside.
    double fill = 0;

    friend bool operator==(const PackResult&, const PackResult&) = default;
};

// Arranges the sprites that are not pinned around the pinned ones, without changing anything.
// The result depends only on the input and the options, never on the machine or the threads.
// Throws tl::Error, saying why, when the set cannot fit within the options' largest side (or,
// for Column and Row, within the largest image the program can compose).
PackResult ComputePacking(const PackInput& input, const PackOptions& options);

// MaxRects limited to some fit rules (ComputePacking tries them all), to compare the rules.
PackResult ComputeMaxRectsPacking(const PackInput& input, const PackOptions& options,
                                  const std::vector<FitRule>& rules);

}  // namespace tl
