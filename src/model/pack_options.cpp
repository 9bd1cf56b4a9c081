/*
 * Two tables pair the layout and order values with their text names, and the same three templates
 * serve both for naming, parsing and listing the choices. A new value therefore needs only its
 * table entry here to work in all three. The sheet side's range check stands apart from the
 * tables.
 */
#include "model/pack_options.h"

#include <array>
#include <utility>

#include "base/error.h"

namespace tl {
namespace {

constexpr std::array<std::pair<PackLayout, std::string_view>, 4> kLayouts{{
    {PackLayout::Column, "column"},
    {PackLayout::Row, "row"},
    {PackLayout::Shelf, "shelf"},
    {PackLayout::MaxRects, "maxrects"},
}};

// Table order is also the order shown in help and error texts.
constexpr std::array<std::pair<PackOrder, std::string_view>, 6> kOrders{{
    {PackOrder::AsListed, "none"},
    {PackOrder::Name, "name"},
    {PackOrder::Height, "height"},
    {PackOrder::Width, "width"},
    {PackOrder::Area, "area"},
    {PackOrder::LongestSide, "side"},
}};

template <typename Table>
std::string Choices(const Table& table) {
    std::string text;
    for (const auto& [value, name] : table) {
        // Testing for empty text puts the separator between names only, with none in front.
        if (!text.empty()) text += '|';
        text += name;
    }
    return text;
}

// A value missing from the table yields an empty view. Otherwise the view refers to a string
// literal, so callers may keep it.
template <typename Table>
auto NameOf(const Table& table, decltype(table[0].first) value) {
    for (const auto& [v, name] : table) {
        if (v == value) return name;
    }
    return std::string_view{};
}

// The match is exact, including letter case: "Row" throws, and the message lists the valid names.
template <typename Table>
auto Parse(const Table& table, std::string_view name, const char* what) {
    for (const auto& [value, n] : table) {
        if (n == name) return value;
    }
    throw Error("unknown " + std::string(what) + " \"" + std::string(name) + "\" (expected one of " +
                Choices(table) + ")");
}

}  // namespace

std::string_view LayoutName(PackLayout layout) { return NameOf(kLayouts, layout); }
std::string_view OrderName(PackOrder order) { return NameOf(kOrders, order); }
PackLayout ParseLayout(std::string_view name) { return Parse(kLayouts, name, "layout"); }
PackOrder ParseOrder(std::string_view name) { return Parse(kOrders, name, "sort order"); }
std::string LayoutChoices() { return Choices(kLayouts); }
std::string OrderChoices() { return Choices(kOrders); }

void CheckMaxSide(std::int64_t side) {
    // Both limits are themselves allowed.
    if (side < 1 || side > kMaxComposedImageSide) {
        throw Error("the largest sheet side must be between 1 and " + std::to_string(kMaxComposedImageSide) +
                    ", not " + std::to_string(side));
    }
}

}  // namespace tl
