/*
 * Turns a sheet document into indented JSON text with a closing line break. Names and other texts
 * go through BytesAsLatin1Utf8 first, because the JSON library throws on strings that are not
 * valid UTF-8 when it dumps them.
 */
#include "cli/sheet_json.h"

#include <nlohmann/json.hpp>

namespace tl::cli {

std::string BytesAsLatin1Utf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // A byte from 0x80 up becomes two: the top two bits go into the first, the low six
            // into the second. For example 0xE9 gives 0xC3 0xA9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string DescribeSheetAsJson(const SheetDocument& document) {
    // The ordered type keeps keys as inserted, where the default one would sort them by name.
    nlohmann::ordered_json sprites = nlohmann::ordered_json::array();
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        sprites.push_back({{"index", i},
                           {"name", BytesAsLatin1Utf8(s.Name)},
                           {"image", BytesAsLatin1Utf8(s.ImageName)},
                           {"x", s.X},
                           {"y", s.Y},
                           {"width", s.width()},
                           {"height", s.height()}});
    }
    const nlohmann::ordered_json sheet = {{"width", document.ZoneW()},
                                          {"height", document.ZoneH()},
                                          {"pad", document.Pad},
                                          {"prefix", BytesAsLatin1Utf8(document.Class)},
                                          {"extra-css", BytesAsLatin1Utf8(document.CSS)},
                                          {"vertical", document.Vertical},
                                          {"sprites", sprites}};
    return sheet.dump(2) + "\n";
}

}  // namespace tl::cli
