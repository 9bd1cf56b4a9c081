#include "generate/text_form.h"

#include <cstring>

namespace tl {

std::string LinesToText(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

// Whether every CR in text is followed by LF and every LF follows a CR.
bool OnlyPairedBreaks(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // CRs first: a lone one (the stylesheet has one) ends the look before a pass over the LFs.
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\r', end - at))); ++at) {
        if (at + 1 == end || at[1] != '\n') return false;
    }
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', end - at))); ++at) {
        if (at == begin || at[-1] != '\r') return false;
    }
    return true;
}

}  // namespace

std::string ToCodeBoxText(std::string&& text) {
    if (OnlyPairedBreaks(text)) return std::move(text);
    return ToCodeBoxText(std::string_view(text));
}

std::string ToCodeBoxText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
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
