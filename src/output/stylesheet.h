#pragma once

#include <string>
#include <vector>

#include "document/sheet_document.h"

namespace tl {

// The stylesheet: one shared rule for every sprite class, then one rule per sprite with its
// background position and box size. Each class is the prefix as typed followed by the sprite's
// name escaped into an identifier. Throws tl::Error when the sheet has no sprites.
std::vector<std::string> GenerateCSS(const SheetDocument& document);

// "-abs(v)" as the stylesheet and the page write a background offset ("0" for zero, never "-0").
std::string NegatedOffset(std::int32_t value);

}  // namespace tl
