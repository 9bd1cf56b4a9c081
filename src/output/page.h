#pragma once

#include <string>
#include <vector>

#include "document/sheet_document.h"

namespace tl {

// A self-contained XHTML 1.0 Strict page that shows every sprite as a block whose background
// is "sprite.png" shifted to that sprite. Works for any number of sprites, none included.
std::vector<std::string> GenerateHTML(const SheetDocument& document);

}  // namespace tl
