/*
 * Turns the text of option values into numbers, colours, quality ranges and file pairs, and words
 * the errors when that fails. Each reader checks the whole text before it returns, and its
 * refusals go through RefuseValue, so they share one sentence form and quote the value.
 */
#include "cli/option_values.h"

#include <charconv>

#include "cli/cli_options.h"

namespace tl::cli {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ListOfWords(std::string_view choices, std::string_view joinLast) {
    std::string list;
    std::size_t start = 0;
    while (start <= choices.size()) {
        const std::size_t bar = std::min(choices.find('|', start), choices.size());
        // The word that ends at the end of the text is the last one and gets joinLast before it; a
        // single word gets no joint at all, as start is still 0.
        if (start > 0) list += bar == choices.size() ? " " + std::string(joinLast) + " " : ", ";
        list += choices.substr(start, bar - start);
        start = bar + 1;
    }
    return list;
}

void RefuseValue(std::string_view option, std::string_view takes, const std::string& value) {
    throw UsageError(std::string(option) + " takes " + std::string(takes) + ", not " + Quoted(value));
}

int WholeNumber(std::string_view option, const std::string& text, int low, int high) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    // The end must be reached, so "12px" is refused. The error needs its own test: a number too
    // large for int leaves value at 0, which could lie within the limits.
    if (text.empty() || error != std::errc() || end != last || value < low || value > high) {
        RefuseValue(option, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                    text);
    }
    return value;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Rgba HexColour(std::string_view option, const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    int value[6] = {};
    bool ok = digits.size() == 6;
    // The length is tested first, so the index stays inside the text, and the loop stops at the
    // first character that is no digit.
    for (std::size_t i = 0; ok && i < 6; ++i) {
        value[i] = HexDigit(digits[i]);
        ok = value[i] >= 0;
    }
    if (!ok) RefuseValue(option, "a colour as six hexadecimal digits RRGGBB", text);
    // Joins two digits into a byte: "80" gives 8 * 16 + 0 = 128.
    auto channel = [&](int i) { return static_cast<std::uint8_t>(value[i] * 16 + value[i + 1]); };
    return Rgba{channel(0), channel(2), channel(4), 255};
}

PaletteOptions QualityRange(std::string_view option, const std::string& text) {
    const auto refuse = [&] {
        RefuseValue(option,
                    "a quality range MIN-MAX, two whole numbers from 0 to 100 with MIN at most MAX (65-90)",
                    text);
    };
    // Splits at the first dash, so "-5-90" has an empty MIN and is refused.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) refuse();
    PaletteOptions palette;
    try {
        palette.minQuality = WholeNumber(option, text.substr(0, dash), 0, 100);
        palette.maxQuality = WholeNumber(option, text.substr(dash + 1), 0, 100);
    } catch (const UsageError&) {
        // Replaces WholeNumber's message, which would quote only one half of the range.
        refuse();
    }
    if (palette.minQuality > palette.maxQuality) refuse();
    return palette;
}

TemplateOutput TemplateAndFile(std::string_view option, const std::string& text) {
    const std::size_t equals = text.find('=');
    // Both sides must be non-empty. A further "=" belongs to the file: "a=b=c" gives "a" and
    // "b=c".
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        RefuseValue(option, "TEMPLATE=FILE, a template file and the file to write", text);
    TemplateOutput output{text.substr(0, equals), text.substr(equals + 1)};
    if (output.outputPath == kStandardOutput) {
        throw UsageError(std::string(option) +
                         " cannot be written to standard output; name a file (./- for a file named -)");
    }
    return output;
}

}  // namespace tl::cli
