/*
 * Writes the sheet's CSS as a list of lines. GenerateCSS makes a selector for each sprite, lists
 * them on a shared rule that sets the image, writes the sprites' own rules in RuleOrder's order
 * with a pixel or percent body, and ends with the optional @2x block. The sequence matters: the
 * shared rule's background shorthand resets position and size, so the sprites' rules have to
 * follow it.
 */
#include "generate/stylesheet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <unordered_map>

#include "base/error.h"
#include "generate/class_selector.h"
#include "generate/image_address.h"
#include "generate/percent_value.h"
#include "generate/sprite_state.h"

namespace tl {
namespace {

std::string Px(std::int64_t value) { return std::to_string(value) + "px"; }
std::string Percent(std::int64_t numerator, std::int64_t denominator) {
    return PercentText(numerator, denominator) + "%";
}

// The extra code goes in last and as typed, so its declarations can override the position and size
// before them.
std::string PixelRule(const SheetDocument& document, const SpriteLayer& s) {
    return " { background-position: " + NegatedOffset(s.X) + "px " + NegatedOffset(s.Y) +
           "px; width:" + Px(s.width()) + "; height:" + Px(s.height()) + "; " + document.CSS + "}";
}

// The box shows the sheet scaled by box / sprite, and a position p% puts the point p% across
// the sheet's free space at p% across the box: p = offset / (sheet - sprite).
std::string PercentRule(const SheetDocument& document, const SpriteLayer& s) {
    // Held in 64 bits so that the subtractions cannot overflow. A sprite 20 wide at x 40 in a
    // sheet of 100 gets position 40 / 80 = 50% and size 100 / 20 = 500%. One as wide as the sheet
    // has no free space and gets position 0%.
    const std::int64_t sheetW = document.ZoneW(), sheetH = document.ZoneH();
    return " { background-position: " + Percent(s.X, sheetW - s.width()) + " " +
           Percent(s.Y, sheetH - s.height()) + "; background-size: " + Percent(sheetW, s.width()) + " " +
           Percent(sheetH, s.height()) + "; width:" + Px(s.width()) + "; height:" + Px(s.height()) + "; " +
           document.CSS + "}";
}

}  // namespace

std::string NegatedOffset(std::int32_t value) {
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // Both signs end up negative: 16 and -16 give "-16".
    return std::to_string(-magnitude);
}

std::string CssStringBody(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            // The space ends the hex escape: a line feed followed by "b" becomes "\a b", while
            // "\ab" would be read as a single character. A leading zero digit is left out.
            out += '\\';
            if (c >= 0x10) out += kHex[c >> 4];
            out += kHex[c & 0xF];
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// The suffix is split off before the name is escaped and the pseudo-class joined on afterwards, so
// its colon stays a working part of the selector.
std::string SpriteSelector(const SheetDocument& document, int index, bool stateRules) {
    const std::string& name = document.Sprite(index).Name;
    if (!stateRules) return "." + ClassSelector(document.Class, name);
    const SpriteState state = SplitSpriteState(name);
    return "." + ClassSelector(document.Class, state.base) + state.pseudoClass;
}

// Each sprite is sorted by the place of the sprite it follows. With state rules, "a__hover", "a",
// "b" get the keys (1,1,0), (1,0,1), (2,0,2) and come out as 1, 0, 2.
std::vector<int> RuleOrder(const SheetDocument& document, bool stateRules) {
    const int count = document.SpriteCount();
    std::vector<SpriteState> states;
    std::unordered_map<std::string, int> lastPlainSprite;
    if (stateRules) {
        for (int i = 0; i < count; ++i) {
            states.push_back(SplitSpriteState(document.Sprite(i).Name));
            // A later sprite of the same name overwrites the earlier one, so states are anchored
            // to the last.
            if (states.back().pseudoClass.empty()) lastPlainSprite[states.back().base] = i;
        }
    }
    // Sorted by (anchor, is a state rule, own index).
    std::vector<std::tuple<int, int, int>> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // With state rules off, states is empty and must not be indexed. The end iterator then
        // stands for "keeps its own place", as it does for a state sprite without a base.
        const auto base = stateRules && !states[std::size_t(i)].pseudoClass.empty()
                              ? lastPlainSprite.find(states[std::size_t(i)].base)
                              : lastPlainSprite.end();
        if (base != lastPlainSprite.end()) {
            keys.emplace_back(base->second, 1, i);
        } else {
            keys.emplace_back(i, 0, i);
        }
    }
    // The own index comes third, so several states of one base stay in list order.
    std::sort(keys.begin(), keys.end());
    std::vector<int> order;
    order.reserve(keys.size());
    for (const auto& key : keys) order.push_back(std::get<2>(key));
    return order;
}

std::vector<std::string> GenerateCSS(const SheetDocument& document) {
    return GenerateCSS(document, StylesheetOptions{});
}

std::vector<std::string> GenerateCSS(const SheetDocument& document, const StylesheetOptions& options) {
    const auto& sprites = document.Sprites();
    if (sprites.empty()) throw Error("The sheet has no sprites: there is nothing to write a stylesheet for.");

    // Kept by list index: the shared list follows list order, the rules below follow RuleOrder.
    std::vector<std::string> selectors;
    selectors.reserve(sprites.size());
    for (int i = 0; i < document.SpriteCount(); ++i) {
        selectors.push_back(SpriteSelector(document, i, options.stateRules));
    }
    const auto appendSelectorList = [&](std::vector<std::string>& lines, const std::string& indent) {
        for (std::size_t i = 0; i < selectors.size(); ++i) {
            lines.push_back(indent + selectors[i] + (i + 1 < selectors.size() ? "," : ""));
        }
    };

    std::vector<std::string> lines;
    // The opening comment, the shared rule's body and two lines per sprite; the @2x block needs
    // more.
    lines.reserve(sprites.size() * 2 + 2);
    lines.push_back("/* Made with Tessaloom CSS Sprite Generator */");
    appendSelectorList(lines, "");
    // The lone CR at the end of this line is part of the file format that users' pages
    // already depend on; the text form turns it into CR CR LF.
    lines.push_back("{ display: block; background: url('" + CssStringBody(SheetAddress(options)) +
                    "') no-repeat; }\r");
    for (const int i : RuleOrder(document, options.stateRules)) {
        const SpriteLayer& s = document.Sprite(i);
        lines.push_back(selectors[std::size_t(i)] +
                        (options.percent ? PercentRule(document, s) : PixelRule(document, s)));
    }
    if (options.retina) {
        // Percent sizes already follow the box, and a size here would override them.
        const std::string size =
            options.percent ? std::string()
                            : " background-size: " + Px(document.ZoneW()) + " " + Px(document.ZoneH()) + ";";
        // Comes last because its selectors weigh the same as the shared rule's and win by
        // position. The state selectors are repeated too: the shared ".a:hover" outranks a plain
        // ".a" and would bring the normal image back. In pixel mode the size is the normal
        // sheet's, so the offsets above still hold.
        lines.push_back("@media (-webkit-min-device-pixel-ratio: 2), (min-resolution: 192dpi) {");
        appendSelectorList(lines, "  ");
        lines.push_back("  { background-image: url('" + CssStringBody(RetinaSheetAddress(options)) + "');" +
                        size + " }");
        lines.push_back("}");
    }
    return lines;
}

}  // namespace tl
