/*
 * Drives a sheet document through its public calls and checks both the state it ends in and what
 * it tells its observers. Observers defined in the tests turn callbacks into log entries, so a
 * single vector comparison covers which callbacks came, with what index and in what order. Some
 * callbacks read the document while they run, which also pins down whether a change is already
 * visible at that moment. Where an observer dies before its document, the test unregisters it
 * first.
 */
#include "model/sheet_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tl {
namespace {

// Callbacks that read doc record the state at the time of the call: "renamed 1 bee" can only
// appear if the new name is stored before observers are told. The document is held by reference,
// so it must outlive the recorder. Callbacks not overridden here, such as those for pins and
// settings, leave no trace in the log.
class Recorder : public DocumentObserver {
public:
    explicit Recorder(const SheetDocument& d) : doc(d) {}
    void SpriteAdded(int i) override { log.push_back("added " + std::to_string(i)); }
    void SpriteRemoved(int i) override { log.push_back("removed " + std::to_string(i)); }
    void SpriteRenamed(int i) override {
        log.push_back("renamed " + std::to_string(i) + " " + doc.Sprite(i).Name);
    }
    void SpriteMoved(int i) override { log.push_back("moved " + std::to_string(i)); }
    void SpritesCleared() override { log.push_back("cleared"); }
    void SheetResized() override { log.push_back("resized"); }
    void SelectionChanged() override {
        auto s = doc.SelectedIndex();
        log.push_back("selected " + (s ? std::to_string(*s) : std::string("none")));
    }
    const SheetDocument& doc;
    std::vector<std::string> log;
};

TEST(SheetDocument, StartsEmptyWithTheDefaultSettings) {
    SheetDocument doc;
    EXPECT_EQ(doc.ZoneW(), 512);
    EXPECT_EQ(doc.ZoneH(), 512);
    EXPECT_EQ(doc.Pad, 0);
    EXPECT_TRUE(doc.Class.empty());
    EXPECT_TRUE(doc.CSS.empty());
    EXPECT_TRUE(doc.Vertical);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(doc.SpriteCount(), 0);
    EXPECT_FALSE(doc.SelectedIndex());
}

TEST(SheetDocument, TellsObserversEveryChangeInOrder) {
    SheetDocument doc;
    Recorder rec(doc);
    doc.AddObserver(&rec);
    doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
    doc.AddSprite(RgbaImage(2, 2), "b.png", "b");
    doc.SelectSprite(1);
    doc.RenameSprite(1, "bee");
    doc.MoveSprite(0, -5, 7);
    doc.ResizeSheet(100, 50);
    doc.RemoveSprite(0);
    doc.SelectSprite(0);
    doc.ClearSprites();
    // Removing sprite 0 while sprite 1 is selected still drops the selection, and "selected none"
    // comes before "removed 0". The later "selected 0" is the former sprite 1, which moved down
    // one index. Clearing follows the same order: the selection goes first, then the sprites.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"added 0", "added 1", "selected 1", "renamed 1 bee",
                                                 "moved 0", "resized", "selected none", "removed 0",
                                                 "selected 0", "selected none", "cleared"}));
    EXPECT_EQ(doc.ZoneW(), 100);
    EXPECT_EQ(doc.ZoneH(), 50);
    // rec was declared after doc and so is destroyed first; unregistering it keeps the document
    // from holding a dangling pointer.
    doc.RemoveObserver(&rec);
}

// A new sheet must not inherit the sharing of the sprites it replaces.
TEST(SheetDocument, ClearingTheSpritesEndsSharingOfIdenticalPictures) {
    SheetDocument doc;
    doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
    doc.ShareIdenticalPictures = true;
    doc.ClearSprites();
    EXPECT_FALSE(doc.ShareIdenticalPictures);
}

TEST(SheetDocument, RemovingKeepsTheOthersPositionsAndOrder) {
    SheetDocument doc;
    for (int i = 0; i < 4; ++i) {
        int idx = doc.AddSprite(RgbaImage(1, 1), "f" + std::to_string(i), "n" + std::to_string(i));
        // Each position encodes the original index, so a sprite can be recognised after the
        // indices shift: sprite 2 sits at (20, -2) and sprite 3 at (30, -3).
        doc.MoveSprite(idx, i * 10, -i);
    }
    doc.SelectSprite(1);
    doc.RemoveSprite(1);
    EXPECT_FALSE(doc.SelectedIndex());
    ASSERT_EQ(doc.SpriteCount(), 3);
    // With index 1 gone, the old sprites 2 and 3 are now 1 and 2, and they bring along their own X
    // of 20 and Y of -3.
    EXPECT_EQ(doc.Sprite(1).Name, "n2");
    EXPECT_EQ(doc.Sprite(1).X, 20);
    EXPECT_EQ(doc.Sprite(2).Y, -3);
    doc.RemoveSprite(7);  // outside the list: ignored
    EXPECT_EQ(doc.SpriteCount(), 3);
    doc.ResizeSheet(40, 40);
    EXPECT_EQ(doc.Sprite(2).X, 30);  // resizing never moves a sprite
}

// Sprites are told apart by index alone: neither a repeated file and name nor an empty name makes
// the document refuse or merge them.
TEST(SheetDocument, KeepsDuplicateAndEmptyNames) {
    SheetDocument doc;
    doc.AddSprite(RgbaImage(1, 1), "same.png", "");
    doc.AddSprite(RgbaImage(1, 1), "same.png", "");
    EXPECT_EQ(doc.SpriteCount(), 2);
    EXPECT_EQ(doc.Sprite(0).Name, doc.Sprite(1).Name);
}

TEST(SheetDocument, PinningTellsObserversOnlyOfAChange) {
    class PinRecorder : public DocumentObserver {
    public:
        void SpritePinChanged(int i) override { log.push_back(i); }
        std::vector<int> log;
    } recorder;
    SheetDocument doc;
    doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
    doc.AddSprite(RgbaImage(2, 2), "b.png", "b");
    EXPECT_FALSE(doc.Sprite(1).Pinned);
    doc.AddObserver(&recorder);
    doc.SetSpritePinned(1, true);
    doc.SetSpritePinned(1, true);
    // Sprite 0 was never pinned, so this call changes nothing and must stay silent, like the
    // repeated pin above it. The log therefore holds just the pin and the unpin of sprite 1.
    doc.SetSpritePinned(0, false);
    EXPECT_TRUE(doc.Sprite(1).Pinned);
    EXPECT_FALSE(doc.Sprite(0).Pinned);
    doc.SetSpritePinned(1, false);
    EXPECT_EQ(recorder.log, (std::vector<int>{1, 1}));
    // Index 2 is one past the last sprite. Pinning throws here, whereas RemoveSprite ignores an
    // index outside the list.
    EXPECT_THROW(doc.SetSpritePinned(2, true), std::out_of_range);
    doc.RemoveObserver(&recorder);
}

}  // namespace
}  // namespace tl

namespace tl {
namespace {

// Which operations count as changes, and what the observers hear of the settings.
TEST(SheetDocument, ChangesMarkItModifiedAndASelectionDoesNot) {
    struct Step {
        const char* what;
        std::function<void(SheetDocument&)> run;
        bool modifies;
    };
    // The rows that expect false include calls that write back the present size or settings, so it
    // is a difference in value that marks the document, not the call itself. Selecting does alter
    // the selection, since adding a sprite does not select it, yet it still does not count as a
    // change.
    const std::vector<Step> steps = {
        {"select", [](SheetDocument& d) { d.SelectSprite(0); }, false},
        {"same size", [](SheetDocument& d) { d.ResizeSheet(d.ZoneW(), d.ZoneH()); }, false},
        {"same settings", [](SheetDocument& d) { d.SetSettings(d.Settings()); }, false},
        {"resize", [](SheetDocument& d) { d.ResizeSheet(40, 40); }, true},
        {"settings",
         [](SheetDocument& d) {
             d.SetSettings({3, "p-", "x:y;", false});
         },
         true},
        {"rename", [](SheetDocument& d) { d.RenameSprite(0, "b"); }, true},
        {"move", [](SheetDocument& d) { d.MoveSprite(0, 1, 2); }, true},
        {"take", [](SheetDocument& d) { d.TakeSprite(0); }, true},
        {"add", [](SheetDocument& d) { d.AddSprite(RgbaImage(1, 1), "c.png", "c"); }, true},
    };
    for (const Step& step : steps) {
        // A new document for each row keeps one step from influencing the next. Adding the sprite
        // marks it modified, as the "add" row shows, so the flag is reset before the step runs.
        SheetDocument doc;
        doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
        doc.SetModified(false);
        step.run(doc);
        EXPECT_EQ(doc.Modified, step.modifies) << step.what;
    }
}

TEST(SheetDocument, TellsOfSettingsAndOfAMoveBeforeAndAfterIt) {
    struct Log : DocumentObserver {
        explicit Log(const SheetDocument& d) : doc(d) {}
        // Runs while the sprite still has its old position, so an observer can use both ends of a
        // move: X reads 0 here and 7 in SpriteMoved.
        void SpriteMoving(int i) override {
            lines.push_back("moving from " + std::to_string(doc.Sprite(i).X));
        }
        void SpriteMoved(int i) override { lines.push_back("moved to " + std::to_string(doc.Sprite(i).X)); }
        void SettingsChanged() override { lines.push_back("settings " + doc.Class); }
        void ModifiedChanged() override { lines.push_back(doc.Modified ? "modified" : "saved"); }
        const SheetDocument& doc;
        std::vector<std::string> lines;
    };
    SheetDocument doc;
    doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
    doc.SetModified(false);
    Log log(doc);
    doc.AddObserver(&log);
    doc.MoveSprite(0, 7, 0);
    doc.SetSettings({0, "k-", "", true});
    doc.SetModified(false);
    // "modified" falls between the two move callbacks because the flag changes during the move.
    // The settings change adds no second "modified", as the flag is already set by then; "saved"
    // comes from the final reset.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"moving from 0", "modified", "moved to 7", "settings k-", "saved"}));
    doc.RemoveObserver(&log);
}

}  // namespace
}  // namespace tl
