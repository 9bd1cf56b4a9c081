#pragma once

#include <string_view>

namespace tl {

// Orders names as people read them: runs of digits compare as numbers (icon2 before icon10,
// icon02 beside icon2), other characters compare with the letter case of A to Z ignored. Names
// equal that way fall back to their plain bytes, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace tl
