#include "generate/class_selector.h"

#include <cstddef>

namespace tl {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool StandsForItself(unsigned char c) {
    return c >= 0x80 || c == '-' || c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

void AppendHexEscape(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    out += '\\';
    if (c >= 0x10) out += kHex[c >> 4];
    out += kHex[c & 0xF];
    out += ' ';
}

}  // namespace

// Positions count from the start of the prefix, so a name starting with a digit after an empty
// prefix is escaped and one after "sprite-" is not.
std::string ClassSelector(const std::string& prefix, const std::string& name) {
    const std::string identifier = prefix + name;
    std::string out = prefix;
    for (std::size_t at = prefix.size(); at < identifier.size(); ++at) {
        const auto c = static_cast<unsigned char>(identifier[at]);
        const bool startsANumber = IsDigit(c) && (at == 0 || (at == 1 && identifier[0] == '-'));
        if (c == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
        } else if (c < 0x20 || c == 0x7F || startsANumber) {
            AppendHexEscape(out, c);
        } else if (c == '-' && identifier.size() == 1) {
            out += "\\-";
        } else if (StandsForItself(c)) {
            out += static_cast<char>(c);
        } else {
            out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace tl
