/*
 * Turns the text of SOURCE_DATE_EPOCH into optional seconds, with the environment lookup kept
 * apart from the parsing.
 */
#include "platform/source_date_epoch.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/error.h"

namespace tl {

std::optional<std::int64_t> ParseSourceDateEpoch(const char* text) {
    if (!text || !*text) return std::nullopt;
    const char* end = text + std::strlen(text);
    std::int64_t seconds = 0;
    const auto [stop, error] = std::from_chars(text, end, seconds);
    // Parsing stops at the first unusable character, so "12x" leaves stop before end; a number
    // past 64 bits sets error.
    if (error != std::errc() || stop != end || seconds < 0) {
        throw Error("SOURCE_DATE_EPOCH: \"" + std::string(text) +
                    "\" is not a time; it takes whole seconds since 1970-01-01 00:00 UTC");
    }
    return seconds;
}

std::optional<std::int64_t> SourceDateEpoch() {
    return ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
}

}  // namespace tl
