#include "output/stylesheet.h"

#include <cstdint>

#include "core/error.h"

namespace tl {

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
        std::string selector = "." + document.Class + sprites[i].Name;
        if (i + 1 < sprites.size()) selector += ",";
        lines.push_back(std::move(selector));
    }
    // The lone CR at the end of this line is part of the file format that users' pages
    // already depend on; the text form turns it into CR CR LF.
    lines.push_back("{ display: block; background: url('sprite.png') no-repeat; }\r");
    for (const SpriteLayer& s : sprites) {
        lines.push_back("." + document.Class + s.Name + " { background-position: " + NegatedOffset(s.X) + "px " +
                        NegatedOffset(s.Y) + "px; width:" + std::to_string(s.width()) +
                        "px; height:" + std::to_string(s.height()) + "px; " + document.CSS + "}");
    }
    return lines;
}

}  // namespace tl
