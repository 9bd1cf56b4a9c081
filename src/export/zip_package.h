#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/sheet_image_form.h"
#include "model/sheet_document.h"

namespace tl {

// Writes the package at path as a ZIP archive, whatever the extension: "sprites.css" (the
// stylesheet text), "sprites.html" (the page text) and "sprite.png" (the composed sheet as an
// 8-bit PNG), in that order. An existing archive is updated: those three entries are replaced
// and every other entry stays. The file is written once, when the three entries are in place,
// so a failure leaves it as it was. Throws tl::Error: for a sheet without sprites before any file is
// touched, "Unhandled Archive Type" for an existing file that is not a ZIP archive (left as it
// was), and messages naming the file for everything else. "sprite.png" is stored in form. The
// entries carry entryTime (seconds since 1970 UTC) when given, else the local time of writing.
void WriteZipPackage(const SheetDocument& document, const std::string& path, const SheetImageForm& form = {},
                     std::optional<std::int64_t> entryTime = std::nullopt);

}  // namespace tl
