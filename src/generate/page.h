#pragma once

#include <string>
#include <vector>

#include "model/sheet_document.h"

namespace tl {

// A self-contained XHTML 1.0 Strict page that shows every sprite as a block whose background
// is "sprite.png" shifted to that sprite. Works for any number of sprites, none included.
std::vector<std::string> GenerateHTML(const SheetDocument& document);

// The same page showing the sheet at imageAddress (a package's own image name, such as
// "sprite.webp" or "sprite.HASH.png"); "sprite.png" gives exactly the page above.
std::vector<std::string> GenerateHTML(const SheetDocument& document, const std::string& imageAddress);

}  // namespace tl
