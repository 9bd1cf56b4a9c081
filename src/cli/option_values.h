#pragma once

#include <string>
#include <string_view>

#include "base/rgba_image.h"
#include "cli/stylesheet_arguments.h"
#include "export/sheet_image_form.h"

namespace tl::cli {

// The readers of option values. Each throws UsageError naming the option, what it takes and the
// value given.

std::string Quoted(std::string_view text);

// "a, b or c" from "a|b|c"; joinLast is the last word between them ("or", "and").
std::string ListOfWords(std::string_view choices, std::string_view joinLast);

// "OPTION takes TAKES, not "VALUE"".
[[noreturn]] void RefuseValue(std::string_view option, std::string_view takes, const std::string& value);

// A whole number from low to high, written plainly (no sign but "-", no spaces, no units).
int WholeNumber(std::string_view option, const std::string& text, int low, int high);

// Six hexadecimal digits RRGGBB, with or without a leading "#"; opaque.
Rgba HexColour(std::string_view option, const std::string& text);

// "MIN-MAX", both 0 to 100 with MIN at most MAX; dithered.
PaletteOptions QualityRange(std::string_view option, const std::string& text);

// TEMPLATE=FILE, split at the first "="; FILE cannot be standard output.
TemplateOutput TemplateAndFile(std::string_view option, const std::string& text);

}  // namespace tl::cli
