/*
 * Checks the edit that arranges a document's sprites, mostly by running it through an undo
 * history. Each test builds a small document, sets pack options and passes both to
 * MakeArrangeEdit. The outcomes covered are an edit that is undone and redone as one step, a null
 * result when nothing would change, and an exception that leaves the document as it was.
 */
#include "model/arrange_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "model/edit_history.h"
#include "model/placement.h"
#include "model/sheet_packing.h"

namespace tl {
namespace {

struct Spot {
    std::int32_t x, y;
    bool pinned;
    friend bool operator==(const Spot&, const Spot&) = default;
};

std::vector<Spot> Spots(const SheetDocument& doc) {
    std::vector<Spot> spots;
    for (const SpriteLayer& s : doc.Sprites()) spots.push_back({s.X, s.Y, s.Pinned});
    return spots;
}

// Nine sprites in a column, as adding places them; the fourth pinned off the column.
SheetDocument ColumnOfNine() {
    SheetDocument doc;
    for (int i = 0; i < 9; ++i) {
        // Widths grow from 10 to 34 while heights shrink from 30 to 14, and each shade differs, so
        // no two pictures are alike.
        doc.AddSprite(RgbaImage(10 + 3 * i, 30 - 2 * i, Rgba{std::uint8_t(20 * i), 0, 0, 255}),
                      "s" + std::to_string(i) + ".png", "s" + std::to_string(i));
        PlaceNewSprite(doc);
    }
    doc.MoveSprite(3, 61, 7);
    doc.SetSpritePinned(3, true);
    // Building the document must not count as a change, so that Modified later shows only what the
    // edit did.
    doc.SetModified(false);
    return doc;
}

TEST(ArrangeEdit, OneStepGivesThePackingKeepsPinsAndUndoBringsEverythingBack) {
    SheetDocument doc = ColumnOfNine();
    const std::vector<Spot> before = Spots(doc);
    const SheetSize sizeBefore{doc.ZoneW(), doc.ZoneH()};
    PackOptions options;
    options.layout = PackLayout::MaxRects;
    options.order = PackOrder::Area;
    // Computed before the edit runs, since PackInputOf reads the document that the edit is about
    // to change.
    const PackResult expected = ComputePacking(PackInputOf(doc, options), options);

    EditHistory history(doc);
    history.Do(MakeArrangeEdit(doc, options));
    EXPECT_EQ(history.UndoName(), "Arrange Sprites");
    for (int i = 0; i < doc.SpriteCount(); ++i) {
        EXPECT_EQ((PackPosition{doc.Sprite(i).X, doc.Sprite(i).Y}), expected.positions[std::size_t(i)]) << i;
        EXPECT_EQ(doc.Sprite(i).Pinned, i == 3) << "arranging pins nothing and releases nothing";
    }
    EXPECT_EQ(doc.Sprite(3).X, 61);
    EXPECT_EQ(doc.Sprite(3).Y, 7);
    EXPECT_EQ(doc.ZoneW(), expected.sheetWidth);
    EXPECT_EQ(doc.ZoneH(), expected.sheetHeight);
    EXPECT_TRUE(doc.Modified);

    history.Undo();
    EXPECT_EQ(Spots(doc), before);
    EXPECT_EQ((SheetSize{doc.ZoneW(), doc.ZoneH()}), sizeBefore);
    EXPECT_FALSE(doc.Modified);
    EXPECT_FALSE(history.CanUndo()) << "the whole arrangement was one step";
    history.Redo();
    EXPECT_EQ(doc.ZoneW(), expected.sheetWidth);
    EXPECT_EQ(doc.Sprite(8).X, expected.positions[8].x);
}

TEST(ArrangeEdit, SharingIsPartOfTheStepAndNothingToChangeIsNoStep) {
    SheetDocument doc;
    for (int i = 0; i < 2; ++i) doc.AddSprite(RgbaImage(8, 8, Rgba{1, 2, 3, 255}), "same.png", "same");
    PackOptions options;
    options.layout = PackLayout::Shelf;
    options.shareIdentical = true;
    EditHistory history(doc);
    history.Do(MakeArrangeEdit(doc, options));
    EXPECT_TRUE(doc.ShareIdenticalPictures);
    // Positions and the sharing flag already match the options, so the result is null rather than
    // an empty edit.
    EXPECT_EQ(MakeArrangeEdit(doc, options), nullptr) << "arranged already";
    history.Undo();
    EXPECT_FALSE(doc.ShareIdenticalPictures);
}

TEST(ArrangeEdit, ASetThatCannotFitIsRefusedWithoutAnyChange) {
    SheetDocument doc = ColumnOfNine();
    const std::vector<Spot> before = Spots(doc);
    PackOptions options;
    options.layout = PackLayout::MaxRects;
    // The pinned sprite alone rules this out, as it starts at x 61, past a side of 40. The nine
    // pictures also cover 3996 pixels, where 40 by 40 holds 1600.
    options.maxSide = 40;
    EXPECT_THROW(MakeArrangeEdit(doc, options), Error);
    EXPECT_EQ(Spots(doc), before);
    EXPECT_FALSE(doc.Modified);
}

}  // namespace
}  // namespace tl
