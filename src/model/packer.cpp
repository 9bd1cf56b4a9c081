#include "model/packer.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "model/pack_layouts.h"
#include "model/pack_plan.h"
#include "platform/parallel.h"

namespace tl {
namespace {

struct SheetSize {
    std::int64_t w = 0, h = 0;
};

std::int64_t NextPowerOfTwo(std::int64_t v) {
    std::int64_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

SheetSize Rounded(SheetSize s, const PackOptions& options) {
    if (options.powerOfTwo) s = {NextPowerOfTwo(s.w), NextPowerOfTwo(s.h)};
    if (options.square) s.w = s.h = std::max(s.w, s.h);
    return s;
}

// The far edges of every sprite with a place of its own, pinned ones included.
SheetSize Bounds(const PackInput& input, const PackPlan& plan, const std::vector<PackRect>& spots) {
    SheetSize s{1, 1};
    auto reach = [&](int i, std::int64_t x, std::int64_t y) {
        s.w = std::max(s.w, x + input.sprites[std::size_t(i)].width);
        s.h = std::max(s.h, y + input.sprites[std::size_t(i)].height);
    };
    for (int i : plan.order) reach(i, spots[std::size_t(i)].x, spots[std::size_t(i)].y);
    for (int i : plan.pinned) reach(i, plan.cells[std::size_t(i)].x, plan.cells[std::size_t(i)].y);
    return s;
}

std::string SpriteLabel(const PackInput& input, int i) {
    const PackSprite& s = input.sprites[std::size_t(i)];
    return "sprite " + std::to_string(i) + (s.name.empty() ? "" : " \"" + s.name + "\"") + " (" +
           std::to_string(s.width) + " x " + std::to_string(s.height) + ")";
}

// Refuses what no arrangement within the largest side could hold, naming the sprite.
void CheckEachFits(const PackInput& input, const PackPlan& plan, std::int64_t maxSide) {
    for (int i : plan.order) {
        const PackSprite& s = input.sprites[std::size_t(i)];
        if (s.width > maxSide || s.height > maxSide) {
            throw Error(SpriteLabel(input, i) + " is larger than the largest sheet side, " +
                        std::to_string(maxSide) + " pixels");
        }
    }
    for (int i : plan.pinned) {
        const PackSprite& s = input.sprites[std::size_t(i)];
        if (std::int64_t(s.x) + s.width > maxSide || std::int64_t(s.y) + s.height > maxSide) {
            throw Error("pinned " + SpriteLabel(input, i) + " at " + std::to_string(s.x) + ", " +
                        std::to_string(s.y) + " reaches past the largest sheet side, " +
                        std::to_string(maxSide) + " pixels");
        }
    }
}

// Every cell with a place of its own, pinned ones included.
std::int64_t CellArea(const PackPlan& plan) {
    std::int64_t area = 0;
    for (int i : plan.order) area += plan.cells[std::size_t(i)].area();
    for (int i : plan.pinned) area += plan.cells[std::size_t(i)].area();
    return area;
}

struct Attempt {
    bool fits = false;
    std::int64_t width = 0;
    SheetSize sheet;
    std::vector<PackRect> spots;
};

// Smaller sheets first; of two equal areas, the squarer one.
std::pair<std::int64_t, std::int64_t> SizeKey(const Attempt& a) {
    return {a.sheet.w * a.sheet.h, std::max(a.sheet.w, a.sheet.h)};
}

// Sheet widths to try, around the side of a square that holds every cell. Narrow ones come
// first: the sheet grows downwards as far as it must, and slightly tall sheets often waste
// least. Rounded sheets also try the powers of two near that side.
std::vector<std::int64_t> CandidateWidths(const PackInput& input, const PackPlan& plan,
                                          const PackOptions& options) {
    std::int64_t narrowest = 1;
    for (int i : plan.order) {
        narrowest = std::max<std::int64_t>(narrowest, input.sprites[std::size_t(i)].width);
    }
    for (int i : plan.pinned) {
        narrowest = std::max(narrowest, plan.cells[std::size_t(i)].x + input.sprites[std::size_t(i)].width);
    }
    const std::int64_t area = CellArea(plan);
    std::vector<std::int64_t> widths;
    const double side = std::sqrt(double(area));
    // Square sheets waste least near the square's side.
    const auto factors =
        options.square ? std::vector{0.9, 0.95, 1.0, 1.05, 1.1} : std::vector{0.7, 0.76, 0.82, 0.9, 1.0};
    for (double f : factors) widths.push_back(std::int64_t(std::ceil(side * f)) - input.pad);
    if (options.powerOfTwo) {
        for (std::int64_t p = 1; p <= options.maxSide; p <<= 1) {
            if (p >= side / 2 && p <= side * 2) widths.push_back(p);
        }
    }
    for (std::int64_t& w : widths) w = std::clamp(w, narrowest, options.maxSide);
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    return widths;
}

Attempt TryWidth(const PackInput& input, const PackPlan& plan, const PackOptions& options, std::int64_t width,
                 std::int64_t height, std::optional<FitRule> rule) {
    Attempt a;
    a.width = width;
    a.spots.resize(input.sprites.size());
    const std::int64_t binW = width + input.pad, binH = height + input.pad;
    a.fits =
        rule ? PlaceMaxRects(plan, binW, binH, *rule, a.spots) : PlaceOnShelves(plan, binW, binH, a.spots);
    if (!a.fits) return a;
    a.sheet = Rounded(Bounds(input, plan, a.spots), options);
    a.fits = a.sheet.w <= options.maxSide && a.sheet.h <= options.maxSide;
    return a;
}

// Every rule at every width, on all cores; the attempts that fit, the best first (ties keep
// the order of the tries, so the choice never depends on which thread finished first).
std::vector<Attempt> Ranked(const PackInput& input, const PackPlan& plan, const PackOptions& options,
                            const std::vector<std::int64_t>& widths, std::int64_t height,
                            const std::vector<std::optional<FitRule>>& rules) {
    std::vector<Attempt> attempts(widths.size() * rules.size());
    ParallelFor(attempts.size(), [&](std::size_t k) {
        attempts[k] =
            TryWidth(input, plan, options, widths[k % widths.size()], height, rules[k / widths.size()]);
    });
    std::erase_if(attempts, [](const Attempt& a) { return !a.fits; });
    std::stable_sort(attempts.begin(), attempts.end(),
                     [](const Attempt& a, const Attempt& b) { return SizeKey(a) < SizeKey(b); });
    return attempts;
}

std::optional<Attempt> Best(const PackInput& input, const PackPlan& plan, const PackOptions& options,
                            const std::vector<std::int64_t>& widths, std::int64_t height,
                            const std::vector<std::optional<FitRule>>& rules) {
    std::vector<Attempt> ranked = Ranked(input, plan, options, widths, height, rules);
    if (ranked.empty()) return std::nullopt;
    return std::move(ranked.front());
}

std::optional<Attempt> Smaller(std::optional<Attempt> a, std::optional<Attempt> b) {
    if (!a) return b;
    if (!b) return a;
    return SizeKey(*b) < SizeKey(*a) ? b : a;
}

// The other rules fill a sheet of a given width downwards as far as they must. Contact point
// cannot: in an open-ended sheet, a spot below the last sprite along the left edge always
// touches most, so it builds one long column. It gets a closed sheet instead, the one where
// the other rules did best. The widest sheet is tried only when no other width holds the set:
// it decides whether the set fits at all.
Attempt SmallestSheet(const PackInput& input, const PackPlan& plan, const PackOptions& options,
                      const std::vector<std::optional<FitRule>>& rules) {
    CheckEachFits(input, plan, options.maxSide);
    std::vector<std::optional<FitRule>> open, closed;
    for (const auto& rule : rules) (rule == FitRule::ContactPoint ? closed : open).push_back(rule);

    // The first rule ranks the widths; the others try the two best of them only.
    const std::vector<std::int64_t> widths = CandidateWidths(input, plan, options);
    std::optional<Attempt> best;
    if (!open.empty()) {
        std::vector<Attempt> ranked = Ranked(input, plan, options, widths, options.maxSide, {open.front()});
        std::vector<std::int64_t> bestWidths;
        for (std::size_t k = 0; k < ranked.size() && k < 2; ++k) bestWidths.push_back(ranked[k].width);
        if (!ranked.empty()) best = std::move(ranked.front());
        open.erase(open.begin());
        if (!open.empty() && !bestWidths.empty()) {
            best = Smaller(std::move(best), Best(input, plan, options, bestWidths, options.maxSide, open));
        }
    }
    if (!closed.empty()) {
        if (best) {
            best = Smaller(std::move(best), Best(input, plan, options, {best->width}, best->sheet.h, closed));
        } else {
            // Alone, it gets sheets a little larger than the cells' area.
            for (std::int64_t width : widths) {
                const std::int64_t height = std::min(options.maxSide, CellArea(plan) * 6 / 5 / width + 1);
                best = Smaller(std::move(best), Best(input, plan, options, {width}, height, closed));
            }
        }
    }
    if (!best) best = Best(input, plan, options, {options.maxSide}, options.maxSide, rules);
    if (!best) {
        throw Error("the " + std::to_string(plan.order.size()) +
                    " sprites to arrange do not fit in a sheet of " + std::to_string(options.maxSide) +
                    " x " + std::to_string(options.maxSide) + " pixels; allow a larger sheet side");
    }
    return std::move(*best);
}

Attempt InLine(const PackInput& input, const PackPlan& plan, const PackOptions& options) {
    Attempt a;
    a.spots.resize(input.sprites.size());
    PlaceInLine(input, plan, options.layout == PackLayout::Column, a.spots);
    const SheetSize reach = Bounds(input, plan, a.spots);
    // The sheet only grows, as it does when sprites are added.
    a.sheet = Rounded({std::max<std::int64_t>(reach.w, input.sheetWidth),
                       std::max<std::int64_t>(reach.h, input.sheetHeight)},
                      options);
    const std::int64_t longest = std::max(a.sheet.w, a.sheet.h);
    if (longest > kMaxComposedImageSide) {
        throw Error("the sprites in a " + std::string(LayoutName(options.layout)) + " need a sheet side of " +
                    std::to_string(longest) + " pixels, more than the largest image, " +
                    std::to_string(kMaxComposedImageSide) + " pixels");
    }
    for (int i : plan.order) {
        const PackRect& s = a.spots[std::size_t(i)];
        if (s.x < INT32_MIN || s.y < INT32_MIN) {
            throw Error(SpriteLabel(input, i) + " would lie too far off the sheet");
        }
    }
    a.fits = true;
    return a;
}

double Fill(const PackPlan& plan, SheetSize sheet) {
    return double(CellArea(plan)) / (double(sheet.w) * double(sheet.h));
}

PackResult Pack(const PackInput& input, const PackOptions& options,
                const std::vector<std::optional<FitRule>>& rules) {
    CheckMaxSide(options.maxSide);
    if (std::abs(std::int64_t(input.pad)) > kMaxComposedImageSide) {
        throw Error("the padding " + std::to_string(input.pad) + " is beyond any sheet");
    }
    const PackPlan plan = MakePackPlan(input, options);
    PackResult result;
    if (input.sprites.empty()) {
        result.sheetWidth = input.sheetWidth;
        result.sheetHeight = input.sheetHeight;
        return result;
    }
    const bool inLine = options.layout == PackLayout::Column || options.layout == PackLayout::Row;
    const Attempt chosen = inLine ? InLine(input, plan, options) : SmallestSheet(input, plan, options, rules);

    result.positions.resize(input.sprites.size());
    for (std::size_t i = 0; i < input.sprites.size(); ++i) {
        result.positions[i] = {input.sprites[i].x, input.sprites[i].y};
    }
    for (int i : plan.order) {
        const PackRect& s = chosen.spots[std::size_t(i)];
        result.positions[std::size_t(i)] = {std::int32_t(s.x), std::int32_t(s.y)};
    }
    for (std::size_t i = 0; i < input.sprites.size(); ++i) {
        result.positions[i] = result.positions[std::size_t(plan.placeOf[i])];
    }
    result.sheetWidth = std::int32_t(chosen.sheet.w);
    result.sheetHeight = std::int32_t(chosen.sheet.h);
    result.fill = Fill(plan, chosen.sheet);
    return result;
}

}  // namespace

PackResult ComputePacking(const PackInput& input, const PackOptions& options) {
    std::vector<std::optional<FitRule>> rules{std::nullopt};
    if (options.layout == PackLayout::MaxRects) rules.assign(kAllFitRules.begin(), kAllFitRules.end());
    return Pack(input, options, rules);
}

PackResult ComputeMaxRectsPacking(const PackInput& input, const PackOptions& options,
                                  const std::vector<FitRule>& rules) {
    PackOptions maxRects = options;
    maxRects.layout = PackLayout::MaxRects;
    return Pack(input, maxRects, std::vector<std::optional<FitRule>>(rules.begin(), rules.end()));
}

}  // namespace tl
