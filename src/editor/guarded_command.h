#pragma once

#include <functional>

#include "editor/user_interaction.h"

namespace tl {

// Runs one command of a window. Any failure it throws ends the command and goes to the general
// error report; when the user answers that report with Cancel, the program ends at once.
// Returns true when the command ran to its end without failing.
bool RunGuarded(UserInteraction& ui, const std::function<void()>& command);

}  // namespace tl
