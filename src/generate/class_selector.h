#pragma once

#include <string>

namespace tl {

// The class a sprite's rules select, without the dot: the prefix as typed (users put selector
// syntax in it on purpose), then the name escaped the way browsers serialize an identifier.
// Any file name then makes exactly one class, and a name that is already an identifier is
// written unchanged.
std::string ClassSelector(const std::string& prefix, const std::string& name);

}  // namespace tl
