/*
 * Runs edit steps against a small sheet document and checks that undo and redo restore it exactly.
 * A parameterised round trip takes each listed step through do, undo and redo and compares
 * whole-document snapshots; the single tests after it cover folding of moves, the saved mark,
 * reset, pins and whether pixels are moved or copied. The usual setup fills a document first and
 * then builds a history on it, which from then on changes that document itself. Move, rename,
 * resize and settings steps carry the old values beside the new ones, so each must be made from
 * the state the document is in when the step runs.
 */
#include "model/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/placement.h"
#include "model/sheet_document.h"
#include "model/sheet_edits.h"
#include "model/stylesheet_edit.h"

namespace tl {
namespace {

// Everything undo must bring back, compared as a whole.
struct Snapshot {
    // Holds copies, since the document goes on changing after the snapshot is taken. The modified
    // flag is left out on purpose of the comparison: after an undo it depends on where the saved
    // step lies, so the tests check it separately.
    explicit Snapshot(const SheetDocument& d)
        : w(d.ZoneW()),
          h(d.ZoneH()),
          settings(d.Settings()),
          sprites(d.Sprites()),
          selected(d.SelectedIndex()),
          stylesheet(d.Stylesheet()) {}
    // The list sizes are compared before the loop, which keeps the index into o.sprites in range.
    // A field added to SpriteLayer must be added here as well, or an undo that loses it goes
    // unnoticed.
    bool operator==(const Snapshot& o) const {
        if (w != o.w || h != o.h || !(settings == o.settings) || selected != o.selected) return false;
        if (!(stylesheet == o.stylesheet)) return false;
        if (sprites.size() != o.sprites.size()) return false;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const SpriteLayer &a = sprites[i], &b = o.sprites[i];
            if (a.Name != b.Name || a.ImageName != b.ImageName || a.X != b.X || a.Y != b.Y ||
                a.Pinned != b.Pinned || !(a.Image == b.Image))
                return false;
        }
        return true;
    }
    std::int32_t w, h;
    SheetSettings settings;
    std::vector<SpriteLayer> sprites;
    std::optional<int> selected;
    StylesheetSettings stylesheet;
};

// Three sprites of different sizes and colours, placed by the automatic placement.
void FillSheet(SheetDocument& doc) {
    // Gives images of 4 x 3, 5 x 5 and 6 x 7 with red values 0, 40 and 80, named s0 to s2, so a
    // sprite that comes back at the wrong index or with another's pixels fails the comparison.
    for (int i = 0; i < 3; ++i) {
        doc.AddSprite(RgbaImage(4 + i, 3 + 2 * i, Rgba{std::uint8_t(40 * i), 9, 200, 255}),
                      "f" + std::to_string(i) + ".png", "s" + std::to_string(i));
        PlaceNewSprite(doc);
    }
    // Selecting the middle sprite lets the tests remove the selected sprite as well as one before
    // it.
    doc.SelectSprite(1);
}

// Adds two sprites the way Add Sprite Layer does, and returns the step that records them.
std::unique_ptr<EditCommand> AddTwo(SheetDocument& doc) {
    // Size and count have to be read before the loop: adding grows the sheet, and the first new
    // index equals the old count, 3 after FillSheet.
    const SheetSize before{doc.ZoneW(), doc.ZoneH()};
    const int first = doc.SpriteCount();
    for (int i = 0; i < 2; ++i) {
        // Two of these need 600 pixels side by side or 800 stacked, more than the 512 the sheet
        // starts with, so the step also has to undo and redo a change of sheet size.
        doc.AddSprite(RgbaImage(300, 400, Rgba{1, 2, 3, 255}), "big.png", "big");
        PlaceNewSprite(doc);
    }
    return std::make_unique<AddSpritesEdit>(first, 2, before, SheetSize{doc.ZoneW(), doc.ZoneH()});
}

// One row of the round-trip table. The label becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique; name is the text the history is expected to
// show for undo and redo.
struct EditCase {
    const char* label;
    // Makes the step; a step that was already applied (Add) is recorded instead of done.
    std::function<std::unique_ptr<EditCommand>(SheetDocument&)> make;
    bool alreadyApplied;
    std::string name;
};

class EditRoundTrip : public ::testing::TestWithParam<EditCase> {};

// The snapshot before the step is taken ahead of make, because making the add step already changes
// the document.
TEST_P(EditRoundTrip, UndoAndRedoRestoreTheWholeDocument) {
    const EditCase& c = GetParam();
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    doc.SetModified(false);
    // Filling the sheet left the document modified. Marking the starting point as saved is what
    // lets the undo below expect an unmodified document.
    history.MarkSaved();
    const Snapshot before(doc);

    auto step = c.make(doc);
    if (c.alreadyApplied) {
        // The 1 is the selection FillSheet left, and the snapshot compared after Undo must show it
        // again.
        history.Record(std::move(step), 1);
    } else {
        history.Do(std::move(step));
    }
    const Snapshot after(doc);
    // A step without effect would pass all the comparisons below, so the test stops here in that
    // case.
    ASSERT_FALSE(after == before) << "the step changes the document";
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(history.UndoName(), c.name);

    history.Undo();
    EXPECT_TRUE(Snapshot(doc) == before);
    EXPECT_FALSE(doc.Modified) << "back at the saved step";
    EXPECT_EQ(history.RedoName(), c.name);
    EXPECT_FALSE(history.CanUndo());

    history.Redo();
    EXPECT_TRUE(Snapshot(doc) == after);
    EXPECT_TRUE(doc.Modified);
    // A step may hand its data to the document when undone and take it back when redone. The
    // second round finds one that manages this only once.
    history.Undo();
    history.Redo();
    EXPECT_TRUE(Snapshot(doc) == after) << "a second round trip changes nothing either";
}

// The old positions are read before any of the steps runs. That is valid because each sprite is
// moved by only one of them: sprite 0 goes to (50, 0) and sprite 2 to (32, 120), before the sheet
// shrinks to 64 x 96.
std::vector<std::unique_ptr<EditCommand>> ArrangeSteps(const SheetDocument& d) {
    std::vector<std::unique_ptr<EditCommand>> steps;
    for (int i : {0, 2}) {
        const SpriteLayer& s = d.Sprite(i);
        steps.push_back(
            std::make_unique<MoveSpriteEdit>(i, s.X, s.Y, 50 - 9 * i, 60 * i, MoveGesture::Fields));
    }
    steps.push_back(std::make_unique<ResizeSheetEdit>(SheetSize{512, 512}, SheetSize{64, 96}));
    return steps;
}

// The old values written out here, such as the name s2 and the 512 x 512 sheet, must match what
// FillSheet leaves. Removing sprite 1 takes the selected one and removing sprite 0 takes one
// before it; undo has to give back selection 1 in both cases.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, EditRoundTrip,
    ::testing::Values(
        EditCase{"add", AddTwo, true, "Add 2 Sprites"},
        EditCase{"remove_selected", [](SheetDocument&) { return std::make_unique<RemoveSpriteEdit>(1); },
                 false, "Remove Sprite"},
        EditCase{"remove_first", [](SheetDocument&) { return std::make_unique<RemoveSpriteEdit>(0); }, false,
                 "Remove Sprite"},
        EditCase{"rename", [](SheetDocument&) { return std::make_unique<RenameSpriteEdit>(2, "s2", "star"); },
                 false, "Rename"},
        EditCase{"move",
                 [](SheetDocument& d) {
                     // The target lies outside the 512 x 512 sheet on both axes, so a position
                     // that was clamped on redo would differ from the one first reached only if
                     // the step treated the two differently.
                     return std::make_unique<MoveSpriteEdit>(1, d.Sprite(1).X, d.Sprite(1).Y, -30, 4000,
                                                             MoveGesture::Drag);
                 },
                 false, "Move"},
        EditCase{"resize",
                 [](SheetDocument&) {
                     return std::make_unique<ResizeSheetEdit>(SheetSize{512, 512}, SheetSize{3000, 8});
                 },
                 false, "Resize Sheet"},
        EditCase{"properties",
                 [](SheetDocument& d) {
                     // Changes the size and the settings in one step, so a single undo has to
                     // reverse both.
                     return std::make_unique<SheetPropertiesEdit>(SheetSize{512, 512}, d.Settings(),
                                                                  SheetSize{100, 200},
                                                                  SheetSettings{-4, "k-", "a:b;", false});
                 },
                 false, "Project Properties"},
        EditCase{"stylesheet",
                 [](SheetDocument& d) {
                     // Starts from default options and changes several of them, nested ones
                     // included, so that undo must restore the whole settings object and not just
                     // one member.
                     StylesheetSettings after;
                     after.stateRules = after.retina = true;
                     after.imageAddress = "/img/s.png";
                     after.cacheBust = CacheBust::Name;
                     after.packageData.json = true;
                     after.packageImage = PackageImage::Webp;
                     return std::make_unique<StylesheetSettingsEdit>(d.Stylesheet(), after);
                 },
                 false, "Stylesheet Options"},
        EditCase{"batch",
                 [](SheetDocument& d) { return std::make_unique<EditBatch>("Arrange", ArrangeSteps(d)); },
                 false, "Arrange"}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.label); });

// Each step starts where the last one ended and uses the same gesture, so all 40 fold into one: a
// single Undo returns to the start and leaves nothing more to undo.
TEST(EditHistory, ADragOfManyStepsIsUndoneInOne) {
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    const Snapshot before(doc);
    for (int step = 1; step <= 40; ++step) {
        const SpriteLayer& s = doc.Sprite(1);
        history.Do(std::make_unique<MoveSpriteEdit>(1, s.X, s.Y, s.X + 3, s.Y - 1, MoveGesture::Drag));
    }
    // 40 moves of 3 pixels from x 0, where the automatic placement put the sprite.
    EXPECT_EQ(doc.Sprite(1).X, 120);
    history.Undo();
    EXPECT_TRUE(Snapshot(doc) == before);
    EXPECT_FALSE(history.CanUndo());
}

// Five moves leave four steps: the two arrow moves of sprite 0 fold, then a change of sprite, a
// change of gesture and EndMerging each start a new one.
TEST(EditHistory, OnlyMovesOfOneSpriteMadeTheSameWayAndUnbrokenFoldTogether) {
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    // Reads the position anew on each call, so consecutive moves join end to end and only sprite,
    // gesture or EndMerging can keep them apart.
    auto move = [&](int i, MoveGesture g) {
        const SpriteLayer& s = doc.Sprite(i);
        history.Do(std::make_unique<MoveSpriteEdit>(i, s.X, s.Y, s.X + 1, s.Y, g));
    };
    move(0, MoveGesture::Arrows);
    move(0, MoveGesture::Arrows);  // folds
    move(1, MoveGesture::Arrows);  // another sprite
    move(1, MoveGesture::Drag);    // another gesture
    history.EndMerging();          // the drag ended
    move(1, MoveGesture::Drag);    // a second drag
    int steps = 0;
    while (history.CanUndo()) {
        history.Undo();
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(doc.Sprite(0).X, 0);
}

// The saved mark belongs to one place in the list of steps. Modified is false only while the
// document stands at that place, whether it was reached by undo or by redo.
TEST(EditHistory, ModifiedFollowsTheSavedStep) {
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    EXPECT_TRUE(doc.Modified) << "filling the sheet was a change that no file holds";
    EXPECT_FALSE(history.CanUndo()) << "a fresh history";

    history.Do(std::make_unique<RenameSpriteEdit>(0, "s0", "a"));
    history.MarkSaved();
    EXPECT_FALSE(doc.Modified);
    // Renames the same sprite straight after the save. If this folded into the saved step, the
    // saved name "a" could no longer be reached by one undo.
    history.Do(std::make_unique<RenameSpriteEdit>(0, "a", "ab"));
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.Sprite(0).Name, "ab");
    history.Undo();
    EXPECT_FALSE(doc.Modified) << "a rename after the save did not fold into the saved step";
    EXPECT_EQ(doc.Sprite(0).Name, "a");
    history.Undo();
    EXPECT_TRUE(doc.Modified);
    history.Redo();
    EXPECT_FALSE(doc.Modified);

    // Undoing past the save and doing something else makes the saved state unreachable.
    history.Undo();
    // A new step after an undo drops the steps that could have been redone, the saved one among
    // them. Going back to the start therefore still leaves the document modified.
    history.Do(std::make_unique<RenameSpriteEdit>(0, "s0", "other"));
    history.Undo();
    EXPECT_TRUE(doc.Modified);
    EXPECT_FALSE(history.CanRedo() && history.RedoName() != "Rename");
}

// Compares the address of the pixel buffer, not its contents: an equal address shows that the
// image was moved into the history and back again.
TEST(EditHistory, TheHistoryHoldsNoCopyOfAnImageTheDocumentHolds) {
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    const Rgba* pixels = doc.Sprite(1).Image.data();
    history.Do(std::make_unique<RemoveSpriteEdit>(1));
    history.Undo();
    EXPECT_EQ(doc.Sprite(1).Image.data(), pixels) << "the removed sprite's pixels came back, not a copy";
    EXPECT_EQ(doc.SelectedIndex(), 1);

    auto add = AddTwo(doc);
    history.Record(std::move(add), doc.SelectedIndex());
    // Three sprites were there before, so index 4 is the second of the two added. The address is
    // read before the undo takes the sprite out of the document.
    const Rgba* added = doc.Sprite(4).Image.data();
    history.Undo();
    history.Redo();
    EXPECT_EQ(doc.Sprite(4).Image.data(), added);
}

// The listener is told twice, once by Do and once by Reset. Changing the document's flag directly
// does not count.
TEST(EditHistory, ResetForgetsEverythingAndTellsItsListener) {
    SheetDocument doc;
    FillSheet(doc);
    EditHistory history(doc);
    int told = 0;
    history.SetOnChanged([&] { ++told; });
    history.Do(std::make_unique<RemoveSpriteEdit>(0));
    // Must come before Reset, which takes the document's current flag as the state of its new
    // starting point; the last check relies on this.
    doc.SetModified(false);
    history.Reset();
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoName(), "");
    history.Do(std::make_unique<RemoveSpriteEdit>(0));
    history.Undo();
    EXPECT_FALSE(doc.Modified) << "an unmodified document starts its fresh history saved";
}

TEST(EditHistory, AMoveByHandPinsTheSpriteAndUndoBringsBackThePinItFound) {
    for (const MoveGesture gesture : {MoveGesture::Drag, MoveGesture::Arrows, MoveGesture::Fields}) {
        for (const bool pinnedBefore : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "gesture " << int(gesture) << ", pinned before " << pinnedBefore);
            SheetDocument doc;
            FillSheet(doc);
            // Set on the document directly and before the history exists, so it is part of the
            // starting state and not a step to undo.
            doc.SetSpritePinned(1, pinnedBefore);
            EditHistory history(doc);
            const Snapshot before(doc);
            // A run of moves folds into one step; the pin it brings back is the one before the run.
            for (int step = 0; step < 3; ++step) {
                const SpriteLayer& s = doc.Sprite(1);
                history.Do(std::make_unique<MoveSpriteEdit>(1, s.X, s.Y, s.X + 2, s.Y + 1, gesture));
                EXPECT_TRUE(doc.Sprite(1).Pinned);
            }
            EXPECT_FALSE(doc.Sprite(0).Pinned) << "only the moved sprite is pinned";
            const Snapshot after(doc);
            // One Undo has to take back all three moves, 6 pixels across and 3 down, together with
            // the pin.
            history.Undo();
            EXPECT_TRUE(Snapshot(doc) == before);
            history.Redo();
            EXPECT_TRUE(Snapshot(doc) == after);
        }
    }
}

// Pinning and releasing the same sprite stay two steps, each with its own name, so the first Undo
// brings back the pin and the second the unpinned start.
TEST(EditHistory, KeepInPlaceIsAStepOfItsOwnThatUndoReverses) {
    SheetDocument doc;
    FillSheet(doc);
    doc.SetModified(false);
    EditHistory history(doc);
    history.Do(std::make_unique<PinSpriteEdit>(2, true));
    EXPECT_EQ(history.UndoName(), "Keep in Place");
    EXPECT_TRUE(doc.Sprite(2).Pinned);
    EXPECT_TRUE(doc.Modified);
    history.Do(std::make_unique<PinSpriteEdit>(2, false));
    EXPECT_EQ(history.UndoName(), "Release");
    EXPECT_FALSE(doc.Sprite(2).Pinned);
    history.Undo();
    EXPECT_TRUE(doc.Sprite(2).Pinned);
    history.Undo();
    EXPECT_FALSE(doc.Sprite(2).Pinned);
    EXPECT_FALSE(doc.Modified) << "back at the step the history started from";
    history.Redo();
    EXPECT_TRUE(doc.Sprite(2).Pinned);
}

}  // namespace
}  // namespace tl
