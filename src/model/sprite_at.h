#pragma once

#include <cstdint>
#include <optional>

#include "model/sheet_document.h"

namespace tl {

// The topmost sprite whose image rectangle holds the sheet pixel (x, y): the last one in
// document order, since later sprites are drawn over earlier ones. Transparent pixels count,
// as the selection highlight covers them too.
std::optional<int> TopmostSpriteAt(const SheetDocument& document, std::int64_t x, std::int64_t y);

// Whether sprite index's image rectangle holds the sheet pixel (x, y).
bool SpriteHolds(const SheetDocument& document, int index, std::int64_t x, std::int64_t y);

}  // namespace tl
