/*
 * Groups sprites by the selector text of their rules and returns the groups with more than one
 * member.
 */
#include "generate/class_clashes.h"

#include <map>
#include <string>

#include "generate/stylesheet.h"

namespace tl {

std::vector<std::vector<int>> FindClassClashes(const SheetDocument& document, bool stateRules) {
    // Compared as written, after escaping: CSS class names are case-sensitive.
    std::map<std::string, std::vector<int>> bySelector;
    // Keeps first-sprite order, which the map, sorted by selector, loses. The pointers stay valid
    // because std::map never moves its elements.
    std::vector<std::vector<int>*> firstSeen;
    for (int i = 0; i < document.SpriteCount(); ++i) {
        auto& group = bySelector[SpriteSelector(document, i, stateRules)];
        if (group.empty()) firstSeen.push_back(&group);
        group.push_back(i);
    }
    std::vector<std::vector<int>> clashes;
    for (const auto* group : firstSeen) {
        if (group->size() > 1) clashes.push_back(*group);
    }
    return clashes;
}

}  // namespace tl
