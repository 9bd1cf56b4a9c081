/*
 * Joins path and cause with a colon and a space.
 */
#include "base/error.h"

namespace tl {

std::string FileMessage(const std::string& path, const std::string& cause) { return path + ": " + cause; }

}  // namespace tl
