#pragma once

#include <string>

#include "base/bytes.h"

namespace tl {

// The first 12 lower-case hexadecimal digits of the XXH3 64-bit hash (seed 0) of the bytes: the
// cache-busting tag of a sheet, taken over its 8-bit PNG exactly as the package holds it.
std::string SheetContentHash(ByteView png);

}  // namespace tl
