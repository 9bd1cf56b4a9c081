/*
 * Checks the pictures SheetView draws against ones built the slow way, layer after layer, from the
 * checkerboard, grid and blend functions. The view is constructed on a SheetDocument and follows
 * edits made there: the tests change the document, call Redraw with the grid settings, then read
 * ChangedRects for what that redraw altered. The freeze tests cover the caches held below and
 * above one frozen sprite, which keep repeated moves of it cheap, and the edits that must drop
 * them. The highlight needs its own order of calls: select a sprite, size the highlight with
 * UpdateSelectionHighlight, then redraw.
 */
#include "render/sheet_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>

#include "render/blend.h"
#include "render/checkerboard.h"
#include "test_pictures.h"

namespace tl {
namespace {

using testing::Describe;
using testing::Picture;
using testing::RandomSprite;

// Must match the colour the view itself uses. Its alpha of 100 lets the sprite show through, so
// expected pixels have to be blended rather than replaced.
constexpr Rgba kHighlight{0, 148, 255, 100};

GridSettings Background(Rgba colour) {
    GridSettings g;
    g.NoBackground = false;
    g.BackRGBA = colour;
    return g;
}

// Blends the w x h rectangle at (left, top) of source, or colour where there is no source,
// over image pixel by pixel, inside the image only.
void BlendPixelByPixel(RgbaImage& image, long long left, long long top, int w, int h, const RgbaImage* source,
                       Rgba colour = {}) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Added up in long long, so that a sprite placed far off the sheet cannot overflow;
            // the result is narrowed to int only after the bounds test.
            const long long px = left + x, py = top + y;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height())
                image.at(int(px), int(py)) =
                    LinearBlend(image.at(int(px), int(py)), source ? source->at(x, y) : colour);
        }
}

// The view's picture built step by step from the separately tested pieces: background,
// grid, every sprite blended pixel by pixel, then the highlight of the given size over the
// current sprite.
RgbaImage ReferenceView(const SheetDocument& doc, const GridSettings& g, int highlightW, int highlightH) {
    // Starts from a new image on each call and keeps nothing, so no earlier edit can leak into the
    // expected picture.
    RgbaImage image(doc.ZoneW(), doc.ZoneH());
    if (g.NoBackground) {
        DrawCheckerboard(image, 0, 0, image.width(), image.height());
    } else {
        image.fill(g.BackRGBA);
    }
    // The grid goes under the sprites: partly transparent sprite pixels must blend over its lines.
    if (g.ShowGrid)
        GridCoverage(image.width(), image.height(), g)
            .Draw(image, PixelRect{0, 0, image.width(), image.height()});
    // Index order is layer order, with sprite 0 at the bottom. Blending depends on that order, so
    // the loop must run upwards.
    for (int i = 0; i < doc.SpriteCount(); ++i) {
        const SpriteLayer& s = doc.Sprite(i);
        BlendPixelByPixel(image, s.X, s.Y, s.width(), s.height(), &s.Image);
    }
    if (const auto selected = doc.SelectedIndex()) {
        const SpriteLayer& s = doc.Sprite(*selected);
        // The size comes from the caller, not from the selected sprite, because the view keeps the
        // size of its last UpdateSelectionHighlight. A size of 0 x 0 draws nothing.
        BlendPixelByPixel(image, s.X, s.Y, highlightW, highlightH, nullptr, kHighlight);
    }
    return image;
}

TEST(SheetView, DrawsBackgroundGridSpritesAndHighlightInThatOrder) {
    std::mt19937 rng(5);
    SheetDocument doc;
    doc.ResizeSheet(90, 70);
    SheetView view(doc);
    for (int i = 0; i < 12; ++i) {
        const int index = doc.AddSprite(RandomSprite(rng, 5, 30), "s.png", "s");
        // Places run from -10 to 89 across and -10 to 69 down on a 90 x 70 sheet, so sprites can
        // be cut by any edge, and a small one at -10 can lie wholly outside.
        doc.MoveSprite(index, int(rng() % 100) - 10, int(rng() % 80) - 10);
    }
    // Seven layers lie above sprite 4, so where they overlap it a highlight drawn along with its
    // sprite would differ from one drawn last.
    doc.SelectSprite(4);
    view.UpdateSelectionHighlight();
    GridSettings dashedGrid;
    dashedGrid.ShowGrid = true;
    dashedGrid.SolidLines = false;
    dashedGrid.CellW = 7;
    dashedGrid.CellH = 9;
    dashedGrid.LineWidth = 1.3f;
    GridSettings colouredGrid = Background(Rgba{40, 40, 40, 255});
    colouredGrid.ShowGrid = true;
    // One view draws all four settings in turn, so anything it keeps from the previous background
    // or grid must not show in the next picture.
    for (const GridSettings& g :
         {GridSettings{}, Background(Rgba{40, 40, 40, 255}), dashedGrid, colouredGrid}) {
        const int w = doc.Sprite(4).width(), h = doc.Sprite(4).height();
        EXPECT_EQ(view.Redraw(g), ReferenceView(doc, g, w, h));
    }
}

TEST(SheetView, HighlightCoversTheCurrentSpritesWholeRectangleOnlyWhileOneIsCurrent) {
    constexpr Rgba kGrey{40, 40, 40, 255}, kRed{255, 0, 0, 255};
    // Legend colours for highlighted pixels, computed with the same blend as the reference. A
    // transparent sprite pixel leaves the grey below unchanged, so under the highlight it reads as
    // 'o', not '*'.
    const Rgba greyLit = LinearBlend(kGrey, kHighlight), redLit = LinearBlend(kRed, kHighlight);
    const std::vector<std::pair<char, Rgba>> legend{{'.', kGrey}, {'R', kRed}, {'o', greyLit}, {'*', redLit}};
    SheetDocument doc;
    doc.ResizeSheet(7, 5);
    SheetView view(doc);
    const GridSettings g = Background(kGrey);
    // The 3 x 3 sprite will cover columns and rows 1 to 3. Its transparent pixels carry a colour
    // of their own, which must not reach the sheet.
    doc.AddSprite(Picture({"R.R", "...", "RRR"}, {{'R', kRed}, {'.', Rgba{9, 9, 9, 0}}}), "a.png", "a");
    doc.MoveSprite(0, 1, 1);
    doc.AddSprite(RgbaImage(2, 2, kRed), "b.png", "b");
    // On a 7 x 5 sheet only the sprite's top left pixel, at (6, 4), remains visible.
    doc.MoveSprite(1, 6, 4);  // mostly off the sheet

    EXPECT_EQ(Describe(view.Redraw(g), legend),
              (std::vector<std::string>{".......", ".R.R...", ".......", ".RRR...", "......R"}))
        << "no sprite is current: no highlight";
    doc.SelectSprite(0);
    EXPECT_EQ(Describe(view.Redraw(g), legend),
              (std::vector<std::string>{".......", ".R.R...", ".......", ".RRR...", "......R"}))
        << "a highlight shows only after it was sized for the current sprite";
    view.UpdateSelectionHighlight();
    EXPECT_EQ(Describe(view.Redraw(g), legend),
              (std::vector<std::string>{".......", ".*o*...", ".ooo...", ".***...", "......R"}))
        << "transparent pixels are covered too";
    doc.SelectSprite(1);
    EXPECT_EQ(Describe(view.Redraw(g), legend),
              (std::vector<std::string>{".......", ".R.R...", ".......", ".RRR...", "......*"}))
        << "the highlight keeps its size (3 x 3) until it is updated, and is cut by the edges";
    // Deselecting hides the highlight even though a size was set earlier.
    doc.SelectSprite(std::nullopt);
    EXPECT_EQ(Describe(view.Redraw(g), legend),
              (std::vector<std::string>{".......", ".R.R...", ".......", ".RRR...", "......R"}));
}

TEST(SheetView, EmptySheetShowsBackgroundAndGridOnly) {
    SheetDocument doc;
    doc.ResizeSheet(40, 33);
    SheetView view(doc);
    GridSettings g;
    g.ShowGrid = true;
    RgbaImage want(40, 33);
    DrawCheckerboard(want, 0, 0, 40, 33);
    GridCoverage(40, 33, g).Draw(want, PixelRect{0, 0, 40, 33});
    EXPECT_EQ(view.Redraw(g), want);
    // A sheet without width has no pixels, so the picture is empty and no rectangle is reported.
    doc.ResizeSheet(0, 10);
    EXPECT_TRUE(view.Redraw(g).empty());
    EXPECT_TRUE(view.ChangedRects().empty());
}

// ---- the freeze caches -------------------------------------------------------------------

struct Scene {
    // doc must stay declared before view: members are initialized in declaration order, and view
    // is built from doc.
    SheetDocument doc;
    SheetView view{doc};
    GridSettings grid;
    // Six overlapping sprites step down to the right. Sprite 2 is current, with two layers below
    // and three above, so both caches have sprites to hold when it is frozen. Nothing is drawn
    // yet; the first redraw is left to the test.
    Scene() {
        doc.ResizeSheet(64, 48);
        std::mt19937 rng(11);
        for (int i = 0; i < 6; ++i) {
            doc.AddSprite(RandomSprite(rng, 8, 20), "s.png", "s");
            doc.MoveSprite(i, i * 9, i * 5);
        }
        doc.SelectSprite(2);
        view.UpdateSelectionHighlight();
        grid.ShowGrid = true;
    }
    // Moves a sprite by a relative distance in the order freeze, move, redraw. Afterwards
    // ChangedRects describes this step alone.
    void step(int index, int dx, int dy) {
        view.FreezeAllBut(index);
        doc.MoveSprite(index, doc.Sprite(index).X + dx, doc.Sprite(index).Y + dy);
        view.Redraw(grid);
    }
};

TEST(SheetViewFreeze, CachesLiveThroughMovesOfTheFrozenSpriteAndGoWithTheirLayers) {
    Scene s;
    s.view.Redraw(s.grid);
    s.step(2, 1, 1);
    s.step(2, 1, 0);
    EXPECT_EQ(s.view.FrozenIndex(), 2);
    EXPECT_TRUE(s.view.HoldsLowerCache());
    EXPECT_TRUE(s.view.HoldsUpperCache());
    // A sprite is at most 20 x 20, so one pixel sideways touches at most 21 x 20 = 420 pixels.
    // Redrawing the whole sheet would report 3072 and miss the limit of 1536.
    EXPECT_LT(s.view.ChangedRects().at(0).area(), 64 * 48 / 2)
        << "a step redraws only where the sprite was and is";

    // Moving another sprite (an undo, say) freezes that one instead.
    s.doc.MoveSprite(0, 3, 3);
    // The view was not called in between: the document's move alone changed the frozen sprite and
    // dropped the old lower cache. The next redraw builds a new one, although no sprite lies below
    // sprite 0.
    EXPECT_EQ(s.view.FrozenIndex(), 0);
    EXPECT_FALSE(s.view.HoldsLowerCache());
    s.view.Redraw(s.grid);
    EXPECT_TRUE(s.view.HoldsLowerCache());
    s.doc.MoveSprite(0, 4, 3);
    s.view.Redraw(s.grid);
    EXPECT_LT(s.view.ChangedRects().at(0).area(), 64 * 48 / 2) << "its next move is a cheap one";

    s.step(2, -1, 0);
    s.view.Redraw(s.grid);
    EXPECT_TRUE(s.view.HoldsUpperCache());
    s.doc.AddSprite(RgbaImage(3, 3, Rgba{1, 2, 3, 255}), "n.png", "n");  // a new top layer
    EXPECT_FALSE(s.view.HoldsUpperCache());
    // Sprite 2 is still current and the highlight still has its size, so the reference can take
    // both sides from it. The new top layer must show, which a stale upper cache would hide.
    EXPECT_EQ(s.view.Redraw(s.grid),
              ReferenceView(s.doc, s.grid, s.doc.Sprite(2).width(), s.doc.Sprite(2).height()));

    s.view.ReleaseFreeze();  // the mouse moved without the gesture
    // The index is optional: an empty value means nothing is frozen, while 0 is a valid frozen
    // sprite, as above.
    EXPECT_FALSE(s.view.FrozenIndex());
    EXPECT_FALSE(s.view.HoldsLowerCache());
    EXPECT_FALSE(s.view.HoldsUpperCache());
}

TEST(SheetViewFreeze, RemovalClearingAndResizeReleaseTheCaches) {
    // Each edit gets a new Scene. The removed sprite 5 is the top layer, not the frozen one, and
    // its removal must release the freeze all the same.
    const std::vector<std::pair<std::string, std::function<void(SheetDocument&)>>> releases{
        {"remove", [](SheetDocument& d) { d.RemoveSprite(5); }},
        {"clear", [](SheetDocument& d) { d.ClearSprites(); }},
        {"resize", [](SheetDocument& d) { d.ResizeSheet(70, 40); }},
    };
    for (const auto& [name, release] : releases) {
        Scene s;
        s.step(2, 2, 2);
        s.step(2, 2, 2);
        // Without this the checks below would also pass if no cache had ever been made.
        ASSERT_TRUE(s.view.HoldsLowerCache() && s.view.HoldsUpperCache()) << name;
        release(s.doc);
        EXPECT_FALSE(s.view.FrozenIndex()) << name;
        EXPECT_FALSE(s.view.HoldsLowerCache()) << name;
        EXPECT_FALSE(s.view.HoldsUpperCache()) << name;
        // The highlight keeps the size of sprite 2 (8 to 20 pixels a side) whatever is current.
        const int w = s.view.HighlightWidth(), h = s.view.HighlightHeight();
        EXPECT_EQ(s.view.Redraw(s.grid), ReferenceView(s.doc, s.grid, w, h)) << name;
    }
}

// Random editing sessions: every redraw, whatever the caches hold, must equal the picture
// composed afresh, and every pixel that changed must lie in a reported rectangle.
TEST(SheetViewFreeze, RandomSessionsAlwaysShowTheFreshPicture) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        // Both ends are included, so uniform(0, 3) is nonzero three times in four.
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        SheetDocument doc;
        doc.ResizeSheet(uniform(150, 320), uniform(100, 240));
        SheetView view(doc);
        GridSettings grid;
        grid.ShowGrid = true;
        // Mirror the size the view holds for its highlight. They change only together with
        // UpdateSelectionHighlight.
        int highlightW = 0, highlightH = 0;
        auto addSprite = [&] {
            const int i = doc.AddSprite(RandomSprite(rng, 4, 60), "s.png", "s");
            doc.MoveSprite(i, uniform(-30, doc.ZoneW()), uniform(-30, doc.ZoneH()));
        };
        // With update false the current sprite changes but the highlight keeps its old size, in
        // the view and in the mirror alike.
        auto select = [&](std::optional<int> index, bool update) {
            doc.SelectSprite(index);
            if (update && index) {
                view.UpdateSelectionHighlight();
                highlightW = doc.Sprite(*index).width();
                highlightH = doc.Sprite(*index).height();
            }
        };
        for (int i = 0; i < 30; ++i) addSprite();
        RgbaImage previous = view.Redraw(grid);
        int dragging = -1;  // the sprite of the drag in progress
        bool clean = true;  // nothing but steps of that drag since the last redraw

        for (int op = 0; op < 400; ++op) {
            // Picks the edit by weight: 60 in 100 move the current sprite, for example. On a sheet
            // without sprites, edits that need one fall through to the next branch that does not:
            // 0 to 67 release the freeze, 74 to 78 add a sprite, and 88 to 93 change the grid.
            const int kind = uniform(0, 99);
            bool pureStep = false;
            const bool cleanBefore = clean;
            // Any edit counts as unclean unless the move branch below restores the flag.
            clean = false;
            const int count = doc.SpriteCount();
            if (kind < 60 && count > 0) {
                // A move step of the current sprite: a drag (move, then freeze) or the fields
                // and arrows (freeze, then move); usually short, sometimes a jump. Now and
                // then another sprite than the highlighted one moves.
                const bool hadCurrent = bool(doc.SelectedIndex());
                // Selecting here also changes the highlight, so hadCurrent keeps this step out of
                // the area check.
                if (!hadCurrent) select(uniform(0, count - 1), true);
                const int current = uniform(0, 3) ? *doc.SelectedIndex() : uniform(0, count - 1);
                // The area limit applies only if the last redraw was followed by nothing but moves
                // of this same sprite and the lower cache is held. Several such moves may pile up
                // before a redraw; they still leave just one old and one new place.
                pureStep = cleanBefore && hadCurrent && dragging == current && view.HoldsLowerCache();
                clean = cleanBefore && hadCurrent && dragging == current;
                const bool jump = uniform(0, 9) == 0;
                const int dx = jump ? uniform(-200, 200) : uniform(-4, 4),
                          dy = jump ? uniform(-200, 200) : uniform(-4, 4);
                const SpriteLayer& s = doc.Sprite(current);
                // Both orders must give the same picture.
                if (uniform(0, 1)) {
                    doc.MoveSprite(current, s.X + dx, s.Y + dy);
                    view.FreezeAllBut(current);
                } else {
                    view.FreezeAllBut(current);
                    doc.MoveSprite(current, s.X + dx, s.Y + dy);
                }
                dragging = current;
            } else if (kind < 68 && count > 0) {
                const int other = uniform(0, count - 1);
                doc.MoveSprite(other, doc.Sprite(other).X + uniform(-20, 20),
                               doc.Sprite(other).Y + uniform(-20, 20));
                dragging = other;  // every move freezes its sprite
            } else if (kind < 74) {
                view.ReleaseFreeze();
                dragging = -1;
            } else if (kind < 79 && count > 0) {
                doc.RemoveSprite(uniform(0, count - 1));
                dragging = -1;
            } else if (kind < 85) {
                addSprite();
                dragging = -1;
            } else if (kind < 88) {
                doc.ResizeSheet(uniform(100, 700), uniform(80, 500));  // sometimes large enough for bands
                dragging = -1;
            } else if (kind < 94 && count > 0) {
                // One time in four nothing becomes current; otherwise the highlight is left at its
                // old size one time in four.
                select(uniform(0, 3) ? std::optional<int>(uniform(0, count - 1)) : std::nullopt,
                       uniform(0, 3) != 0);
            } else if (kind < 97) {
                // The view learns of these changes only through the argument of the next Redraw,
                // so caches made with the old settings must not show there.
                grid.ShowGrid = uniform(0, 1);
                grid.NoBackground = uniform(0, 1);
                grid.CellW = uniform(1, 40);
                grid.SolidLines = uniform(0, 1);
            } else if (kind < 98) {
                doc.ClearSprites();
                for (int i = 0; i < 5; ++i) addSprite();
                dragging = -1;
            }
            if (uniform(0, 4) == 0) continue;  // several changes before the next redraw

            const RgbaImage& image = view.Redraw(grid);
            clean = true;
            ASSERT_EQ(image, ReferenceView(doc, grid, highlightW, highlightH))
                << "seed " << seed << " op " << op;
            if (previous.width() == image.width() && previous.height() == image.height()) {
                // Copies the reported rectangles from the new picture into the old one. If the
                // result is not the new picture, some pixel changed without being reported. This
                // needs equal sizes, hence the condition above.
                RgbaImage outside = previous;
                for (const PixelRect& r : view.ChangedRects())
                    for (int y = r.y; y < r.bottom(); ++y)
                        for (int x = r.x; x < r.right(); ++x) outside.at(x, y) = image.at(x, y);
                ASSERT_EQ(outside, image)
                    << "a changed pixel outside the reported rectangles, seed " << seed << " op " << op;
            }
            if (pureStep) {
                std::int64_t changed = 0;
                for (const PixelRect& r : view.ChangedRects()) changed += r.area();
                // Sprites and highlight are at most 60 pixels a side and share a corner, so the
                // old and new places together have at most 2 x 3600 = 7200 pixels. The limit of
                // 8704 leaves some room for rounding.
                ASSERT_LE(changed, 2 * 64 * 64 + 8 * 64)
                    << "a drag step redrew more than the sprite's old and new place";
            }
            // Updated only after a redraw, so skipped rounds are compared with the last picture
            // actually drawn.
            previous = image;
        }
    }
}

}  // namespace
}  // namespace tl
