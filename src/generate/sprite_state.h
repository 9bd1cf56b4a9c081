#pragma once

#include <string>
#include <string_view>

namespace tl {

// A sprite name split at a state suffix: "button__hover" is base "button", pseudo-class
// ":hover". Names without one of the suffixes __hover, __active, __focus, __focus-visible,
// __visited, __checked, __disabled, or with nothing before it, have an empty pseudoClass and
// the whole name as base.
struct SpriteState {
    std::string base;
    std::string pseudoClass;
};

SpriteState SplitSpriteState(std::string_view name);

}  // namespace tl
