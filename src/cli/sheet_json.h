#pragma once

#include <string>

#include "model/sheet_document.h"

namespace tl::cli {

// What info --json prints: one object with the sheet's settings and a list of its sprites. The
// texts are byte strings of any kind; each byte of 128 to 255 becomes the character U+0080 to
// U+00FF, so every byte comes back from the JSON text.
std::string DescribeSheetAsJson(const SheetDocument& document);

// A byte string as such characters, encoded as UTF-8.
std::string BytesAsLatin1Utf8(const std::string& bytes);

}  // namespace tl::cli
