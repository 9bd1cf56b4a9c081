#pragma once

#include <vector>

#include "model/sheet_document.h"

namespace tl {

// The sprites whose rules select the same thing ("add.png" and "add.PNG" both named "add", or a
// sprite renamed to another's name), so that the later rule silently hides the earlier one.
// One group per shared selector, each group's indices ascending, groups in the order of their
// first sprite; sprites whose selector is their own appear in none. With stateRules,
// "a__hover" selects ".a:hover" and so does not clash with "a".
std::vector<std::vector<int>> FindClassClashes(const SheetDocument& document, bool stateRules);

}  // namespace tl
