/*
 * Turns a sheet's encoded bytes into a short text tag.
 */
#include "generate/content_hash.h"

#include <xxhash.h>

#include <cstdio>

namespace tl {

std::string SheetContentHash(ByteView png) {
    const XXH64_hash_t hash = XXH3_64bits(png.data(), png.size());
    char digits[17];
    // Padded to 16 digits, so a small hash keeps its leading zeros in the cut below; the 17th char
    // is the terminator.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(digits, 12);
}

}  // namespace tl
