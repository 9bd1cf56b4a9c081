#pragma once

#include <cstdint>
#include <optional>

namespace tl {

// The time that reproducible builds ask outputs to carry instead of the clock's: the
// SOURCE_DATE_EPOCH environment variable, whole seconds since 1970-01-01 00:00 UTC. Unset or
// empty gives nothing. Throws tl::Error naming the variable when it is not such a number.
std::optional<std::int64_t> SourceDateEpoch();

// The same for a given text (the variable's value), for tests.
std::optional<std::int64_t> ParseSourceDateEpoch(const char* text);

}  // namespace tl
