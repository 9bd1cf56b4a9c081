/*
 * Joins lines into text, and brings mixed line ends in a text to CR LF.
 */
#include "output/text_form.h"

namespace tl {

std::string LinesToText(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // The 2 is the CR LF added to each line, which makes the reserved size exact.
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string ToCodeBoxText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a pair, so CR CR LF gives two line ends, not three.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tl
