#include "generate/text_size_limit.h"

#include <string>

#include "base/error.h"

namespace tl {
namespace {

// A byte that escaping leaves alone in every text it goes into counts once; any other byte counts
// eightfold, room for its escaped form and for a line break that the code window's form doubles.
constexpr std::uint64_t kEscapableByteWeight = 8;

bool KeptAsItIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::uint64_t Weight(const std::string& text) {
    std::uint64_t weight = 0;
    for (char c : text) weight += KeptAsItIs(c) ? 1 : kEscapableByteWeight;
    return weight;
}

// Room for the fixed text of one line, its numbers (at most 11 characters each) and its line
// break, which the code window's form may double.
constexpr std::uint64_t kFixedTextPerSprite = 2 * 128;
constexpr std::uint64_t kFixedTextPerSheet = 2 * 512;

std::uint64_t Count(const SheetDocument& document) {
    return static_cast<std::uint64_t>(document.SpriteCount());
}

std::uint64_t NamesWeight(const SheetDocument& document) {
    std::uint64_t weight = 0;
    for (const SpriteLayer& sprite : document.Sprites()) weight += Weight(sprite.Name);
    return weight;
}

void CheckSize(std::uint64_t bound, const SheetDocument& document, const char* text) {
    if (bound <= kMaxGeneratedTextBytes) return;
    constexpr std::uint64_t kMiB = 1024 * 1024;
    throw Error(
        std::string("the ") + text + " of these " + std::to_string(document.SpriteCount()) +
        " sprites could take up to " + std::to_string((bound + kMiB - 1) / kMiB) +
        " MiB, beyond the limit of " + std::to_string(kMaxGeneratedTextBytes / kMiB) +
        " MiB for a generated text: the class prefix, the sprite names or the extra code are too long");
}

}  // namespace

// Each sprite has a selector line (prefix and name) and a rule line (prefix, name, extra code).
std::uint64_t StylesheetSizeBound(const SheetDocument& document) {
    return kFixedTextPerSheet + Count(document) * kFixedTextPerSprite +
           Count(document) * (2 * Weight(document.Class) + Weight(document.CSS)) + 2 * NamesWeight(document);
}

// Each sprite has one block with the extra code.
std::uint64_t PageSizeBound(const SheetDocument& document) {
    return kFixedTextPerSheet + Count(document) * (kFixedTextPerSprite + Weight(document.CSS));
}

void CheckStylesheetSize(const SheetDocument& document) {
    CheckSize(StylesheetSizeBound(document), document, "stylesheet");
}

void CheckPageSize(const SheetDocument& document) { CheckSize(PageSizeBound(document), document, "page"); }

}  // namespace tl
