#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/rgba_image.h"

namespace tl {

// How the sprites are arranged. Column and Row are the placement of added sprites, one after
// the other; Shelf and MaxRects choose the sheet size themselves.
enum class PackLayout { Column, Row, Shelf, MaxRects };

// The order in which sprites are handed to the layout: as listed, by name read naturally
// (icon2 before icon10), or largest first by height, width, area or longest side. Ties keep
// the listed order.
enum class PackOrder { AsListed, Name, Height, Width, Area, LongestSide };

inline constexpr std::int64_t kDefaultMaxSheetSide = 2048;

struct PackOptions {
    PackLayout layout = PackLayout::Column;
    PackOrder order = PackOrder::AsListed;
    // Largest side that Shelf and MaxRects may give the sheet (1 to kMaxComposedImageSide).
    // Column and Row grow as placement always has, up to kMaxComposedImageSide.
    std::int64_t maxSide = kDefaultMaxSheetSide;
    bool powerOfTwo = false;      // each side rounded up to a power of two
    bool square = false;          // both sides the larger one
    bool shareIdentical = false;  // sprites with the same pixels share one place

    friend bool operator==(const PackOptions&, const PackOptions&) = default;
};

// The names the command line and the dialogs use: column, row, shelf, maxrects; none, name,
// height, width, area, side. Parsing throws tl::Error naming the value and the valid ones.
std::string_view LayoutName(PackLayout layout);
std::string_view OrderName(PackOrder order);
PackLayout ParseLayout(std::string_view name);
PackOrder ParseOrder(std::string_view name);
// "column|row|shelf|maxrects" and "none|name|height|width|area|side", for help texts.
std::string LayoutChoices();
std::string OrderChoices();
// Throws tl::Error unless 1 <= side <= kMaxComposedImageSide.
void CheckMaxSide(std::int64_t side);

}  // namespace tl
