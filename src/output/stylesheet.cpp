#include "output/stylesheet.h"

#include <cstddef>
#include <cstdint>

#include "core/error.h"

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

// The class a sprite's rules select: the prefix as typed (users put selector syntax in it on
// purpose), then the name escaped the way browsers serialize an identifier, positions counted
// from the start of the prefix. Any file name then makes exactly one class, and a name that is
// already an identifier is written unchanged.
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

}  // namespace

std::string NegatedOffset(std::int32_t value) {
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    return std::to_string(-magnitude);
}

std::vector<std::string> GenerateCSS(const SheetDocument& document) {
    const auto& sprites = document.Sprites();
    if (sprites.empty()) throw Error("The sheet has no sprites: there is nothing to write a stylesheet for.");

    std::vector<std::string> lines;
    lines.reserve(sprites.size() * 2 + 2);
    lines.push_back("/* Made with Tessaloom CSS Sprite Generator */");
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        std::string selector = "." + ClassSelector(document.Class, sprites[i].Name);
        if (i + 1 < sprites.size()) selector += ",";
        lines.push_back(std::move(selector));
    }
    // The lone CR at the end of this line is part of the file format that users' pages
    // already depend on; the text form turns it into CR CR LF.
    lines.push_back("{ display: block; background: url('sprite.png') no-repeat; }\r");
    for (const SpriteLayer& s : sprites) {
        lines.push_back("." + ClassSelector(document.Class, s.Name) +
                        " { background-position: " + NegatedOffset(s.X) + "px " + NegatedOffset(s.Y) +
                        "px; width:" + std::to_string(s.width()) +
                        "px; height:" + std::to_string(s.height()) + "px; " + document.CSS + "}");
    }
    return lines;
}

}  // namespace tl
