#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tl {

// Lines as file text: every line, the last one included, followed by CR LF.
std::string LinesToText(const std::vector<std::string>& lines);

// The form the code window's text boxes hold: every lone CR and every lone LF becomes CR LF.
std::string ToCodeBoxText(std::string_view text);
// The same, handing text back as it is when it is already in that form (as LinesToText's is,
// unless a line holds a break of its own).
std::string ToCodeBoxText(std::string&& text);

}  // namespace tl
