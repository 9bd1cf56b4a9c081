#pragma once

#include <cstdint>

#include "model/sheet_document.h"

namespace tl {

// The class prefix and the extra code are repeated for every sprite, so a project of a few
// kilobytes can ask for a stylesheet of gigabytes; generated texts stay below this.
inline constexpr std::uint64_t kMaxGeneratedTextBytes = 256ULL * 1024 * 1024;

// Cheap upper bounds of the stylesheet's and the page's sizes in every form they are written in
// (lines as text, the code window's form), computed without generating them. The user's texts
// count byte for byte where they hold letters, digits, "-" and "_", and with room to grow
// eightfold elsewhere, for escaping and line breaks.
std::uint64_t StylesheetSizeBound(const SheetDocument& document);
std::uint64_t PageSizeBound(const SheetDocument& document);

// Throw tl::Error, before anything is generated, when the text could exceed
// kMaxGeneratedTextBytes.
void CheckStylesheetSize(const SheetDocument& document);
void CheckPageSize(const SheetDocument& document);

}  // namespace tl
