/*
 * Prepares the input for the layouts: it decides which sprites share a place, pads each size into
 * a cell, and splits the sprites into those that stay and those to be placed. Sharing is settled
 * first, because a sprite that takes another's place must not enter the order. Only the list of
 * sprites to place is then sorted; everything else stays indexed by sprite number.
 */
#include "model/pack_plan.h"

#include <algorithm>

#include "model/natural_order.h"

namespace tl {
namespace {

// Adds in 64 bits so that a large side plus padding cannot overflow. A side of 10 with padding -12
// gives 1, not -2.
int CellSide(int side, int pad) { return int(std::max<std::int64_t>(1, std::int64_t(side) + pad)); }

// Every sprite's place: with sharing, the members of a set of identical pictures that are not
// pinned go where the first pinned member is, or else where the first member goes.
std::vector<int> PlacesOf(const PackInput& input, bool share) {
    const int n = int(input.sprites.size());
    std::vector<int> placeOf(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) placeOf[std::size_t(i)] = i;
    if (!share) return placeOf;
    std::vector<int> group(static_cast<std::size_t>(n));
    std::vector<int> anchor(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int same = input.sprites[std::size_t(i)].identicalTo;
        // Links point backwards, so the first member of a set has been seen already.
        group[std::size_t(i)] = same >= 0 && same < i ? group[std::size_t(same)] : i;
        int& a = anchor[std::size_t(group[std::size_t(i)])];
        // The anchor moves at most once, from an unpinned first member to the first pinned one. If
        // sprites 0, 1 and 2 are identical and only 2 is pinned, it goes from 0 to 2, and all
        // three take the place of 2.
        if (a < 0 || (input.sprites[std::size_t(i)].pinned && !input.sprites[std::size_t(a)].pinned)) a = i;
    }
    for (int i = 0; i < n; ++i) {
        // Pinned members keep their own place even when they are not the anchor. An anchor always
        // maps to itself, so one lookup finds the final place.
        if (!input.sprites[std::size_t(i)].pinned) {
            placeOf[std::size_t(i)] = anchor[std::size_t(group[std::size_t(i)])];
        }
    }
    return placeOf;
}

void SortOrder(std::vector<int>& order, const PackInput& input, PackOrder how) {
    const auto& s = input.sprites;
    // The strict comparison leaves equal keys as ties, which the stable sort keeps in listed
    // order.
    auto byLargest = [&](auto key) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return key(s[std::size_t(a)]) > key(s[std::size_t(b)]); });
    };
    switch (how) {
        case PackOrder::AsListed:
            return;
        case PackOrder::Name:
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return NaturalLess(s[std::size_t(a)].name, s[std::size_t(b)].name);
            });
            return;
        case PackOrder::Height:
            return byLargest([](const PackSprite& p) { return std::int64_t(p.height); });
        case PackOrder::Width:
            return byLargest([](const PackSprite& p) { return std::int64_t(p.width); });
        case PackOrder::Area:
            // Widening the first factor makes the product 64-bit.
            return byLargest([](const PackSprite& p) { return std::int64_t(p.width) * p.height; });
        case PackOrder::LongestSide:
            return byLargest([](const PackSprite& p) { return std::int64_t(std::max(p.width, p.height)); });
    }
}

}  // namespace

PackPlan MakePackPlan(const PackInput& input, const PackOptions& options) {
    PackPlan plan;
    plan.placeOf = PlacesOf(input, options.shareIdentical);
    const int n = int(input.sprites.size());
    for (int i = 0; i < n; ++i) {
        const PackSprite& s = input.sprites[std::size_t(i)];
        plan.cells.push_back({s.x, s.y, CellSide(s.width, input.pad), CellSide(s.height, input.pad)});
        // A pinned sprite is also its own place, so this test must come first to keep it out of
        // the order. An unpinned sprite using another's place enters neither list, though it still
        // gets a cell so that the indices line up.
        if (s.pinned) {
            plan.pinned.push_back(i);
        } else if (plan.placeOf[std::size_t(i)] == i) {
            plan.order.push_back(i);
        }
    }
    SortOrder(plan.order, input, options.order);
    return plan;
}

}  // namespace tl
