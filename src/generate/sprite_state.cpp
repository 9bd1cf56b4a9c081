/*
 * Matches a name's ending against a fixed list of pseudo-classes.
 */
#include "generate/sprite_state.h"

namespace tl {

SpriteState SplitSpriteState(std::string_view name) {
    static constexpr std::string_view kStates[] = {"hover",   "active",  "focus",   "focus-visible",
                                                   "visited", "checked", "disabled"};
    // The order is free: "a__focus-visible" does not end in "__focus". One suffix at most comes
    // off, so "a__hover__focus" has base "a__hover".
    for (const std::string_view state : kStates) {
        const std::string suffix = "__" + std::string(state);
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            return {std::string(name.substr(0, name.size() - suffix.size())), ":" + std::string(state)};
        }
    }
    return {std::string(name), ""};
}

}  // namespace tl
