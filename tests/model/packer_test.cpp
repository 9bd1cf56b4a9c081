/*
 * Tests sheet packing from the single algorithms up to the document. Shelf placement and the
 * MaxRects bin are first checked on small traced cases. ComputePacking then takes a PackInput with
 * options and returns positions and a sheet size, checked against hand-worked layouts, against
 * sprite-by-sprite placement and against rules that must hold for random sets. PackSheet, last in
 * the chain, applies such a result to a document or leaves it untouched when packing throws.
 * Positions are indexed like the input sprites, whatever order they were placed in.
 */
#include "model/packer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/max_rects_bin.h"
#include "model/pack_layouts.h"
#include "model/placement.h"
#include "model/sheet_packing.h"

namespace tl {
namespace {

// Names follow the index, s0, s1 and so on, and the refusal messages tested below quote both.
// Other members keep their defaults, so callers that need pins or a starting sheet size set them
// afterwards.
PackInput Sprites(const std::vector<std::pair<int, int>>& sizes, int pad = 0) {
    PackInput input;
    input.pad = pad;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        input.sprites.push_back({"s" + std::to_string(i), sizes[i].first, sizes[i].second});
    }
    return input;
}

// The standard fixes the engine's sequence but not the distribution's mapping, nor the order in
// which the two side calls below are evaluated. One seed can thus give other sizes in another
// build, so tests may rely on the range of sizes and on repeatability, not on particular values.
PackInput RandomSprites(unsigned seed, int count, int smallest, int largest, int pad) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(smallest, largest);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) sizes.emplace_back(side(random), side(random));
    return Sprites(sizes, pad);
}

PackOptions Layout(PackLayout layout) {
    PackOptions options;
    options.layout = layout;
    return options;
}

TEST(ShelfLayout, FillsShelvesFirstFitAndStepsAroundPinnedCells) {
    // Cells of 4x3, 4x2, 3x3, 2x1 and 6x2 on shelves 10 wide: the 2x1 goes back to the first
    // shelf, the 6x2 joins the second. A 2x2 pinned cell at (0, 3) pushes the second shelf's
    // first cell right, and the 6x2 no longer fits beside it.
    struct Case {
        std::vector<PackRect> pinned;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {{}, {{0, 0}, {4, 0}, {0, 3}, {8, 0}, {3, 3}}},
        {{{0, 3, 2, 2}}, {{0, 0}, {4, 0}, {2, 3}, {8, 0}, {0, 6}}},
    };
    for (const Case& c : cases) {
        PackPlan plan;
        // Only sizes matter for these five; their zero positions are filled in through spots.
        plan.cells = {{0, 0, 4, 3}, {0, 0, 4, 2}, {0, 0, 3, 3}, {0, 0, 2, 1}, {0, 0, 6, 2}};
        plan.order = {0, 1, 2, 3, 4};
        for (const PackRect& p : c.pinned) {
            // The index is taken before the push, so it is that of the cell about to be appended.
            // Pinned cells are listed in plan.pinned and stay out of plan.order, which names only
            // the cells to place.
            plan.pinned.push_back(int(plan.cells.size()));
            plan.cells.push_back(p);
        }
        std::vector<PackRect> spots(plan.cells.size());
        ASSERT_TRUE(PlaceOnShelves(plan, 10, 100, spots));
        // Runs over the expected list, which covers the five movable cells and not the pinned one
        // behind them.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(std::pair(int(spots[i].x), int(spots[i].y)), c.expected[i]) << "cell " << i;
        }
    }
}

TEST(MaxRectsBin, BottomLeftTakesTheTopmostThenLeftmostSpot) {
    MaxRectsBin bin(10, 10);
    const std::vector<std::pair<int, int>> sizes{{4, 3}, {5, 5}, {3, 3}, {6, 4}};
    // After the first two, only one column is free at the top, so the 3 x 3 drops to y 3 under the
    // 4 x 3. The 6 x 4 first finds enough width at y 5, where x 3 to 10 is open.
    const std::vector<std::pair<int, int>> expected{{0, 0}, {4, 0}, {0, 3}, {3, 5}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto spot = bin.Insert(sizes[i].first, sizes[i].second, FitRule::BottomLeft);
        ASSERT_TRUE(spot) << i;
        EXPECT_EQ(std::pair(int(spot->x), int(spot->y)), expected[i]) << i;
    }
    // Free space left: (9,0 1x10), (3,3 1x2) and (0,6 3x4), (9,5 1x5) inside others are pruned.
    EXPECT_FALSE(bin.Insert(4, 4, FitRule::BottomLeft));
    for (const PackRect& a : bin.FreeRects()) {
        for (const PackRect& b : bin.FreeRects()) {
            // Comparing addresses skips only a rectangle paired with itself; two equal entries at
            // different places are still compared.
            if (&a != &b) {
                EXPECT_FALSE(a.contains(b)) << "a free rectangle inside another is kept";
            }
        }
    }
}

// Insert chooses its spots from the free rectangles, so as long as none of them touches a placed
// one, later cells cannot collide with earlier ones.
TEST(MaxRectsBin, FreeRectanglesNeverOverlapPlacedOnes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 12);
    for (FitRule rule : kAllFitRules) {
        MaxRectsBin bin(64, 64);
        // A block taken in advance, as for a pinned sprite. It is entered in placed too, so the
        // free rectangles are checked against it.
        bin.Occupy({20, 20, 10, 10});
        std::vector<PackRect> placed{{20, 20, 10, 10}};
        for (int i = 0; i < 200; ++i) {
            const auto spot = bin.Insert(side(random), side(random), rule);
            // The bin runs full: 200 cells averaging about 42 pixels ask for some 8400 of its
            // 4096. An empty result is expected then and is skipped.
            if (spot) placed.push_back(*spot);
        }
        for (const PackRect& f : bin.FreeRects()) {
            for (const PackRect& p : placed) ASSERT_FALSE(f.overlaps(p));
        }
    }
}

// A table of small sets whose arrangement is plain to see.
TEST(ComputePacking, SmallSetsGiveTheSheetsWorkedOutByHand) {
    struct Case {
        const char* label;
        PackOptions options;
        std::vector<std::pair<int, int>> sizes;
        int pad;
        std::vector<PackPosition> positions;
        int sheetW, sheetH;
    };
    PackOptions rowByHeight = Layout(PackLayout::Row);
    rowByHeight.order = PackOrder::Height;
    PackOptions shelfSquare = Layout(PackLayout::Shelf);
    shelfSquare.square = true;
    PackOptions maxRectsPow2 = Layout(PackLayout::MaxRects);
    maxRectsPow2.powerOfTwo = true;
    // In the row case the heights 20, 20, 8 and 5 place sprites 1, 2, 3 and 0 at x 0, 11, 22 and
    // 33, with equal heights kept in listed order. Padding separates sprites but is not added at
    // the far edge: four 30s with padding 2 take 4 * 32 - 2 = 126. So 30 x 126 is 3780 pixels
    // against 3844 for 62 x 62, while without padding 30 x 120 and 60 x 60 tie at 3600.
    const Case cases[] = {
        {"column, as added",
         Layout(PackLayout::Column),
         {{100, 50}, {100, 50}, {100, 50}},
         2,
         {{0, 0}, {0, 52}, {0, 104}},
         512,
         512},
        {"row, tallest first",
         rowByHeight,
         {{10, 5}, {10, 20}, {10, 20}, {10, 8}},
         1,
         {{33, 0}, {0, 0}, {11, 0}, {22, 0}},
         512,
         512},
        // 30 x 126 has less area than 62 x 62.
        {"the smallest area wins",
         Layout(PackLayout::MaxRects),
         {{30, 30}, {30, 30}, {30, 30}, {30, 30}},
         2,
         {{0, 0}, {0, 32}, {0, 64}, {0, 96}},
         30,
         126},
        {"equal areas: the squarer",
         Layout(PackLayout::MaxRects),
         {{30, 30}, {30, 30}, {30, 30}, {30, 30}},
         0,
         {{0, 0}, {30, 0}, {0, 30}, {30, 30}},
         60,
         60},
        {"shelf rounded to a square", shelfSquare, {{40, 10}, {40, 10}}, 0, {{0, 0}, {0, 10}}, 40, 40},
        {"power of two", maxRectsPow2, {{33, 17}}, 0, {{0, 0}}, 64, 32},
    };
    for (const Case& c : cases) {
        PackInput input = Sprites(c.sizes, c.pad);
        // Column and Row start from this size and keep it when everything fits. Shelf and MaxRects
        // find their own, which is why their cases expect smaller sheets.
        input.sheetWidth = input.sheetHeight = 512;
        const PackResult r = ComputePacking(input, c.options);
        EXPECT_EQ(r.positions, c.positions) << c.label;
        EXPECT_EQ(r.sheetWidth, c.sheetW) << c.label;
        EXPECT_EQ(r.sheetHeight, c.sheetH) << c.label;
    }
}

// Builds the same set twice, once by adding sprites to a document one at a time and once by
// packing, and expects equal positions and sheet growth. Both start from 300 x 200. The padding of
// -4 stays below the smallest side, 5, so each sprite still advances by at least a pixel.
TEST(ComputePacking, ColumnAndRowPlaceAsAddingDoes) {
    for (bool vertical : {true, false}) {
        for (int pad : {0, 3, -4}) {
            const PackInput input = RandomSprites(11, 40, 5, 90, pad);
            SheetDocument doc;
            doc.Vertical = vertical;
            doc.Pad = pad;
            doc.ResizeSheet(300, 200);
            for (const PackSprite& s : input.sprites) {
                doc.AddSprite(RgbaImage(s.width, s.height), "x.png", s.name);
                PlaceNewSprite(doc);
            }
            PackInput fromStart = input;
            fromStart.sheetWidth = 300;
            fromStart.sheetHeight = 200;
            const PackResult r =
                ComputePacking(fromStart, Layout(vertical ? PackLayout::Column : PackLayout::Row));
            for (int i = 0; i < doc.SpriteCount(); ++i) {
                EXPECT_EQ(r.positions[std::size_t(i)], (PackPosition{doc.Sprite(i).X, doc.Sprite(i).Y}));
            }
            EXPECT_EQ(r.sheetWidth, doc.ZoneW());
            EXPECT_EQ(r.sheetHeight, doc.ZoneH());
        }
    }
}

// A row of the random table: the layout, the padding, whether some sprites are pinned and whether
// some are marked as identical pictures.
struct RandomCase {
    PackLayout layout;
    int pad;
    bool pins;
    bool share;
};

class RandomSets : public ::testing::TestWithParam<RandomCase> {};

// Every sprite inside the sheet, no two cells overlapping (each sprite plus the padding, so
// sprites stay pad apart, or overlap by no more than a negative pad), pinned ones unmoved,
// identical pictures on one spot.
TEST_P(RandomSets, NothingOverlapsAndEverythingIsInside) {
    const RandomCase& c = GetParam();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        PackInput input = RandomSprites(seed, 150, 6, 70, c.pad);
        std::mt19937 random(seed * 31);
        if (c.pins) {
            // Pinned sprites that do not overlap one another, spread over the top left.
            for (std::size_t i = 0; i < input.sprites.size(); i += 10) {
                PackSprite& s = input.sprites[i];
                s.pinned = true;
                s.x = std::int32_t((i / 10) % 4 * 160);
                s.y = std::int32_t((i / 10) / 4 * 90);
            }
        }
        if (c.share) {
            // Pairs sprite 5 with 0, 12 with 7, 19 with 14 and so on. Later members leave
            // remainder 5 when divided by 7 and earlier ones 0, so no sprite is in two pairs.
            // Partners lie 5 apart and pins 10 apart, so at most one of a pair is pinned.
            for (std::size_t i = 5; i < input.sprites.size(); i += 7) {
                input.sprites[i].width = input.sprites[i - 5].width;
                input.sprites[i].height = input.sprites[i - 5].height;
                input.sprites[i].identicalTo = int(i - 5);
            }
        }
        PackOptions options = Layout(c.layout);
        options.shareIdentical = c.share;
        // Seeds 1 to 4 each select another sort order, since the rules must hold for whichever
        // order the sprites are placed in.
        options.order = PackOrder(seed % 6);
        const PackResult r = ComputePacking(input, options);
        ASSERT_EQ(r.positions.size(), input.sprites.size());

        // Links both members to each other. The earlier one needs the link too, as it has to
        // follow a later partner that is pinned: sprite 35 goes where pinned sprite 40 is.
        std::vector<int> partnerOf(input.sprites.size(), -1);
        for (std::size_t i = 0; i < input.sprites.size(); ++i) {
            const int earlier = input.sprites[i].identicalTo;
            if (earlier >= 0) {
                partnerOf[i] = earlier;
                partnerOf[std::size_t(earlier)] = int(i);
            }
        }
        std::vector<PackRect> cells;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < input.sprites.size(); ++i) {
            const PackSprite& s = input.sprites[i];
            const PackPosition p = r.positions[i];
            if (s.pinned) {
                EXPECT_EQ(p, (PackPosition{s.x, s.y}));
            }
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            // The sprite itself must be inside, not its cell: padding may reach past the right and
            // lower edges.
            EXPECT_LE(p.x + s.width, r.sheetWidth);
            EXPECT_LE(p.y + s.height, r.sheetHeight);
            // Pictures come in pairs here; of a pair, a sprite that is not pinned goes where its
            // pinned partner is, else the later goes where the earlier one is, adding no cell.
            const int partner = c.share ? partnerOf[i] : -1;
            if (partner >= 0 && !s.pinned) {
                const bool partnerPinned = input.sprites[std::size_t(partner)].pinned;
                if (partnerPinned || partner < int(i)) {
                    EXPECT_EQ(p, r.positions[std::size_t(partner)]) << "sprite " << i;
                    // No cell is recorded for a sprite that shares a place; it would overlap its
                    // partner's and fail the check below.
                    continue;
                }
            }
            // With padding -4 a sprite of 6 pixels has a cell of 2, so sprites may overlap by up
            // to 4 pixels but not more. The floor of 1 keeps a cell from vanishing should the
            // padding ever outweigh the sprite.
            cells.push_back({p.x, p.y, std::max(1, s.width + c.pad), std::max(1, s.height + c.pad)});
            owners.push_back(i);
        }
        // Compares each pair once. The first overlap ends the test, as one misplaced cell would
        // otherwise report many.
        for (std::size_t a = 0; a < cells.size(); ++a) {
            for (std::size_t b = a + 1; b < cells.size(); ++b) {
                ASSERT_FALSE(cells[a].overlaps(cells[b]))
                    << "sprites " << owners[a] << " and " << owners[b] << ", seed " << seed;
            }
        }
        // The side limit is asserted only for the layouts that choose the sheet's size themselves.
        if (c.layout == PackLayout::Shelf || c.layout == PackLayout::MaxRects) {
            EXPECT_LE(r.sheetWidth, options.maxSide);
            EXPECT_LE(r.sheetHeight, options.maxSide);
        }
        EXPECT_GT(r.fill, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RandomSets,
                         ::testing::Values(RandomCase{PackLayout::Column, 2, true, false},
                                           RandomCase{PackLayout::Row, -3, true, true},
                                           RandomCase{PackLayout::Shelf, 0, false, false},
                                           RandomCase{PackLayout::Shelf, 2, true, true},
                                           RandomCase{PackLayout::Shelf, -4, true, false},
                                           RandomCase{PackLayout::MaxRects, 0, false, false},
                                           RandomCase{PackLayout::MaxRects, 2, true, true},
                                           RandomCase{PackLayout::MaxRects, -4, true, false}));

// Messages count sprites from 0, so "sprite 1" is the second. The crowded set cannot fit whatever
// the random sizes are: 30 sprites of at least 30 x 30 cover 27000 pixels, and a 100 x 100 sheet
// has 10000.
TEST(ComputePacking, SetsThatCannotFitAreRefusedWithTheReason) {
    struct Case {
        const char* label;
        PackInput input;
        PackOptions options;
        std::string message;
    };
    PackOptions small = Layout(PackLayout::MaxRects);
    small.maxSide = 100;
    PackOptions shelf100 = small;
    shelf100.layout = PackLayout::Shelf;
    PackInput pinnedFar = Sprites({{10, 10}, {10, 10}});
    pinnedFar.sprites[1].pinned = true;
    // The right edge would be at 95 + 10 = 105, past the limit of 100. A pinned sprite may not be
    // moved to make it fit.
    pinnedFar.sprites[1].x = 95;
    PackOptions pow2 = small;
    pow2.powerOfTwo = true;
    const Case cases[] = {
        {"one sprite too large", Sprites({{10, 10}, {101, 5}}), small,
         "sprite 1 \"s1\" (101 x 5) is larger than the largest sheet side, 100 pixels"},
        {"too many", RandomSprites(3, 30, 30, 40, 0), shelf100,
         "the 30 sprites to arrange do not fit in a sheet of 100 x 100 pixels; allow a larger sheet side"},
        {"a pinned one beyond", pinnedFar, small,
         "pinned sprite 1 \"s1\" (10 x 10) at 95, 0 reaches past the largest sheet side, 100 pixels"},
        {"rounding past the side", Sprites({{65, 65}, {65, 65}}), pow2,
         "the 2 sprites to arrange do not fit in a sheet of 100 x 100 pixels; allow a larger sheet side"},
    };
    for (const Case& c : cases) {
        try {
            ComputePacking(c.input, c.options);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.label << " was packed";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.label;
        }
    }
}

TEST(PackSheet, ARefusalLeavesTheDocumentAsItWas) {
    SheetDocument doc;
    doc.AddSprite(RgbaImage(60, 60), "a.png", "a");
    doc.AddSprite(RgbaImage(60, 60), "b.png", "b");
    // A position no layout would choose by itself, so any partial change to the document shows up.
    doc.MoveSprite(1, 7, 9);
    PackOptions options = Layout(PackLayout::MaxRects);
    // Two sprites of 60 need 120 in one direction whichever way they are arranged. The limit of
    // 200 further down has room for that.
    options.maxSide = 100;
    EXPECT_THROW(PackSheet(doc, options), Error);
    EXPECT_EQ(doc.Sprite(1).X, 7);
    EXPECT_EQ(doc.Sprite(1).Y, 9);
    EXPECT_EQ(doc.ZoneW(), 512);

    options.maxSide = 200;
    const PackResult r = PackSheet(doc, options);
    EXPECT_EQ(doc.ZoneW(), r.sheetWidth);
    EXPECT_EQ(doc.ZoneH(), r.sheetHeight);
    EXPECT_EQ(doc.Sprite(1).X, r.positions[1].x);
}

TEST(PackSheet, IdenticalPicturesShareOnePlaceWhenAsked) {
    SheetDocument doc;
    const RgbaImage red(8, 8, Rgba{255, 0, 0, 128});
    doc.AddSprite(red, "a.png", "a");
    doc.AddSprite(RgbaImage(8, 8, Rgba{0, 0, 255, 255}), "b.png", "b");
    doc.AddSprite(red, "c.png", "c");
    doc.AddSprite(RgbaImage(8, 4, Rgba{255, 0, 0, 128}), "d.png", "d");
    // Each entry is the index of an earlier sprite with the same picture, or -1. The fourth sprite
    // has the first one's colour but half its height, so it does not count as identical.
    EXPECT_EQ(IdenticalPictures(doc), (std::vector<int>{-1, -1, 0, -1}));

    PackOptions options = Layout(PackLayout::MaxRects);
    // Calling ComputePacking on a PackInput leaves the document alone, so this layout serves as
    // the comparison and the sharing flag is still off three lines further on.
    const PackResult apart = ComputePacking(PackInputOf(doc, options), options);
    EXPECT_NE(apart.positions[0], apart.positions[2]);
    options.shareIdentical = true;
    EXPECT_FALSE(doc.ShareIdenticalPictures);
    const PackResult shared = PackSheet(doc, options);
    EXPECT_TRUE(doc.ShareIdenticalPictures) << "so the shared picture is composed once";
    EXPECT_EQ(shared.positions[0], shared.positions[2]);
    EXPECT_LT(std::int64_t(shared.sheetWidth) * shared.sheetHeight,
              std::int64_t(apart.sheetWidth) * apart.sheetHeight);

    // A pinned member holds the place for the others.
    doc.SetSpritePinned(2, true);
    doc.MoveSprite(2, 40, 40);
    const PackResult aroundPin = PackSheet(doc, options);
    EXPECT_EQ(aroundPin.positions[0], (PackPosition{40, 40}));
    // The document's flag follows the options on each PackSheet, so packing without sharing also
    // switches it off again.
    options.shareIdentical = false;
    PackSheet(doc, options);
    EXPECT_FALSE(doc.ShareIdenticalPictures);
}

TEST(ComputePacking, SameInputSameLayout) {
    PackInput input = RandomSprites(5, 400, 4, 100, 1);
    for (std::size_t i = 0; i < input.sprites.size(); i += 9) input.sprites[i].pinned = false;
    for (PackLayout layout : {PackLayout::Shelf, PackLayout::MaxRects}) {
        const PackResult first = ComputePacking(input, Layout(layout));
        // Compares whole results, positions and sheet size included, with the first run. A choice
        // that hung on anything but input and options could differ between runs.
        for (int run = 0; run < 3; ++run) EXPECT_EQ(ComputePacking(input, Layout(layout)), first);
    }
}

// The floor every build must hold: 300 random sprites of 8 to 128 pixels, padding 2, as listed.
TEST(ComputePacking, MaxRectsFillsAtLeastEightyFivePercent) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const PackResult r =
            ComputePacking(RandomSprites(seed, 300, 8, 128, 2), Layout(PackLayout::MaxRects));
        // The sheet size goes into the message because a fill just under the floor usually has to
        // be judged by the size that was chosen.
        EXPECT_GE(r.fill, 0.85) << "seed " << seed << ": " << r.sheetWidth << " x " << r.sheetHeight;
    }
}

}  // namespace
}  // namespace tl
