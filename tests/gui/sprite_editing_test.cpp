// Adding, removing, selecting, naming and moving sprites through the main window, and the
// sheet size fields.

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <fstream>

#include "gui/grid_form.h"
#include "gui/load_form.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

using Position = std::pair<int, int>;

// Works the main window as a user would and checks that the document and the window's fields agree
// afterwards. A test starts a sheet with StartNewSheet, loads pictures with AddFiles, which
// answers the open dialog, and then uses the list, the fields, the arrows or mouse events on the
// zone. Scripts for modal dialogs must be registered before the action that opens them. Many
// checks rest on Modified: a test clears it by hand, takes one step and looks whether that step
// set it. MakeForm gives a fresh window and an empty error list within a test.
std::vector<Position> Positions(const SheetDocument& document) {
    std::vector<Position> positions;
    for (const SpriteLayer& s : document.Sprites()) positions.emplace_back(s.X, s.Y);
    return positions;
}

TEST_F(MainFormTest, NewThenThreeFilesArePlacedNamedListedAndTheLastSelected) {
    StartNewSheet({.pad = 2});
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1:  Untitled CSS");
    EXPECT_EQ(doc().Class, "sprite-");
    EXPECT_FALSE(doc().Modified) << "New leaves Modified alone";

    AddFiles({WriteImage("first.png", 100, 50), WriteImage("logo.big.png", 100, 50),
              WriteImage("3rd.png", 100, 50)});
    ASSERT_EQ(ui.openRequests.size(), 1u);
    const FileDialogRequest& request = ui.openRequests[0];
    // The filter is compared whole: each entry is a caption and its pattern list, joined by bars,
    // so a new picture type must be added both to the first entry and as an entry of its own.
    EXPECT_EQ(request.filter,
              "All Supported Graphics|*.bmp;*.png;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff;*.gif|Bitmaps "
              "(*.bmp)|*.bmp|"
              "Portable Network Graphic (*.png)|*.png|Joint Picture Expert Group (*.jpg;*.jpeg;*.jpe;*.jfif)|"
              "*.jpg;*.jpeg;*.jpe;*.jfif|Tagged Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
              "Graphics Interchange Format (*.gif)|*.gif");
    EXPECT_EQ(request.defaultExtension, ".png");
    EXPECT_TRUE(request.allowMultiple);
    EXPECT_TRUE(request.withImagePreview);

    // While the sheet tiles vertically, the next sprite goes below the last one by its height plus
    // the padding: 0 + 50 + 2 = 52, then 52 + 50 + 2 = 104.
    EXPECT_EQ(Positions(doc()), (std::vector<Position>{{0, 0}, {0, 52}, {0, 104}}));
    // Only the last extension is dropped, so logo.big.png keeps its inner dot. A name taken from a
    // file may start with a digit, although the name field refuses to have one typed there.
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"first", "logo.big", "3rd"}));
    EXPECT_EQ(doc().Sprite(1).ImageName, "logo.big.png");
    EXPECT_EQ(doc().SelectedIndex(), 2);
    EXPECT_EQ(form->LayerList->currentRow(), 2);
    EXPECT_FALSE(form->SpritePanel->isHidden());
    EXPECT_EQ(form->NameBox->text().toStdString(), "3rd");
    EXPECT_EQ(form->PosY->value(), 104);
    EXPECT_TRUE(doc().Modified);
    EXPECT_TRUE(form->LoadBox->isHidden());
    EXPECT_EQ(form->LoadBox->ProgressBar->value(), 100) << "the bar ends at the last file";

    // Unticking the tiling box and cancelling changes nothing; with OK the next sprite goes to
    // the side.
    ui.WhenModal([](QDialog& dialog) {
        // The cast is unchecked and relies on Project Options opening a TNewBox.
        static_cast<TNewBox&>(dialog).VerticalCheck->setChecked(false);
        return int(QDialog::Rejected);
    });
    form->ProjectOptions->trigger();
    EXPECT_TRUE(doc().Vertical);
    ui.WhenModal([](QDialog& dialog) {
        static_cast<TNewBox&>(dialog).VerticalCheck->setChecked(false);
        return int(QDialog::Accepted);
    });
    form->ProjectOptions->trigger();
    EXPECT_FALSE(doc().Vertical);
    AddFiles({WriteImage("side.png", 30, 10)});
    // The side is reckoned from the last sprite, 100 wide at (0, 104): 0 + 100 + 2 = 102 across,
    // with the same Y.
    EXPECT_EQ(doc().Sprite(3).X, 102);
    EXPECT_EQ(doc().Sprite(3).Y, 104);

    // Removing from the middle closes the gap in the list and keeps every position.
    SelectRow(1);
    form->DelSprite->click();
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"first", "3rd", "side"}));
    EXPECT_EQ(Positions(doc()), (std::vector<Position>{{0, 0}, {0, 104}, {102, 104}}));
    EXPECT_EQ(doc().SelectedIndex(), std::nullopt);
    EXPECT_TRUE(form->SpritePanel->isHidden());

    // Cancelling the open dialog changes nothing, Modified included.
    doc().Modified = false;
    ui.openAnswers.push_back(std::nullopt);
    form->AddLayer->click();
    EXPECT_EQ(doc().SpriteCount(), 3);
    EXPECT_FALSE(doc().Modified);
}

TEST_F(MainFormTest, AFailingFileStopsTheLoadKeepingTheSpritesBeforeIt) {
    StartNewSheet();
    const std::string broken = File("broken.png");
    std::ofstream(broken, std::ios::binary) << "this is no picture";
    doc().Modified = false;
    // The broken file stands in the middle: the one before it stays loaded, the one after it is
    // not tried.
    AddFiles({WriteImage("good.png", 20, 20), broken, WriteImage("never.png", 20, 20)});

    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("broken.png"), std::string::npos) << ui.errors[0];
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"good"});
    EXPECT_EQ(doc().SelectedIndex(), 0) << "the last loaded sprite is selected";
    EXPECT_FALSE(form->SpritePanel->isHidden());
    EXPECT_TRUE(doc().Modified);
    EXPECT_TRUE(form->LoadBox->isHidden());
    // A list whose updates stayed switched off after the failure would no longer repaint.
    EXPECT_TRUE(form->LayerList->updatesEnabled());

    // A failure at the very first file of an empty sheet still marks it modified.
    MakeForm();
    StartNewSheet();
    AddFiles({broken});
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(doc().SpriteCount(), 0);
    EXPECT_TRUE(doc().Modified);
    EXPECT_TRUE(form->SpritePanel->isHidden());
}

TEST_F(MainFormTest, SelectingWritesTheFieldsAndIsNoChange) {
    StartNewSheet();
    AddFiles({WriteImage("a.png", 10, 10), WriteImage("b.png", 10, 10)});
    doc().Modified = false;

    // Filling the fields changes their values just as typing does. If that were taken for an edit,
    // one sprite could receive the other's name or Y, and the sheet would be marked as modified.
    SelectRow(0);  // fields showed b at (0, 10)
    EXPECT_EQ(form->NameBox->text().toStdString(), "a");
    EXPECT_EQ(form->PosY->value(), 0);
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(Positions(doc()), (std::vector<Position>{{0, 0}, {0, 10}}));
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Add 2 Sprites") << "selecting is no step";

    form->LayerList->clearSelection();
    EXPECT_TRUE(form->SpritePanel->isHidden());
    EXPECT_EQ(doc().SelectedIndex(), std::nullopt);
    SelectRow(0);
    EXPECT_EQ(doc().SelectedIndex(), 0);
    EXPECT_FALSE(doc().Modified);
}

TEST_F(MainFormTest, NameFieldRefusesALeadingDigitAndRenamesAsTyped) {
    StartNewSheet();
    AddFiles({WriteImage("icon.png", 10, 10)});
    QLineEdit* box = form->NameBox;

    // The name follows each change of the text, so an emptied field gives an empty name at once.
    box->clear();
    EXPECT_EQ(doc().Sprite(0).Name, "");
    Type(box, Qt::Key_5, "5");
    EXPECT_EQ(box->text().toStdString(), "") << "no digit in first place";
    Type(box, Qt::Key_A, "a");
    Type(box, Qt::Key_5, "5");
    EXPECT_EQ(box->text().toStdString(), "a5");
    Type(box, Qt::Key_Home);
    Type(box, Qt::Key_Delete);
    EXPECT_EQ(box->text().toStdString(), "5") << "editing in front may leave a digit first";
    EXPECT_EQ(doc().Sprite(0).Name, "5");
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"5"});

    // Blanks count as empty: no digit, no Backspace; Delete still works.
    box->setText(QStringLiteral("  "));
    // setText leaves the cursor behind the last blank, so Backspace has something to delete here;
    // the text stays because the key is refused.
    Type(box, Qt::Key_7, "7");
    Type(box, Qt::Key_Backspace, "\b");
    EXPECT_EQ(box->text().toStdString(), "  ");
    Type(box, Qt::Key_Home);
    Type(box, Qt::Key_Delete);
    EXPECT_EQ(box->text().toStdString(), " ");

    // Anything else goes, kept exactly: spaces, punctuation, letters beyond ASCII.
    box->setText(QStringLiteral(" my sprite "));
    Type(box, Qt::Key_End);
    // The key code says nothing about the character; the event's text carries it.
    Type(box, Qt::Key_unknown, QString::fromUtf8("é"));
    Type(box, Qt::Key_4, "4");
    EXPECT_EQ(doc().Sprite(0).Name, " my sprite é4");
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{" my sprite é4"});
    EXPECT_TRUE(doc().Modified);
}

TEST_F(MainFormTest, ArrowsStepByCellPlusPadding) {
    struct Case {
        int pad;
        int cellW, cellH;
        const char* button;
        Position expected;  // from (100, 100)
    };
    // A step is the cell size plus the padding on that axis: 100 + 32 + 4 = 136 to the right, 100
    // - 32 = 68 to the left. With padding -12 a cell height of 10 gives a step of -2, so Up moves
    // down to 102, and a height of 12 gives 0.
    const std::vector<Case> cases = {
        {4, 32, 32, "MoveRight", {136, 100}}, {0, 32, 32, "MoveLeft", {68, 100}},
        {0, 32, 20, "MoveDown", {100, 120}},  {-12, 32, 10, "MoveUp", {100, 102}},
        {-12, 32, 12, "MoveUp", {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " pad " + std::to_string(c.pad));
        // Padding, grid and sprites must not carry over from the case before.
        MakeForm();
        StartNewSheet({.pad = c.pad});
        AddFiles({WriteImage("s.png", 10, 10)});
        ui.WhenModal([&c](QDialog& dialog) {
            auto& grid = static_cast<TGridBox&>(dialog);
            grid.CellWidthField->setValue(c.cellW);
            grid.CellHeightField->setValue(c.cellH);
            return int(QDialog::Accepted);
        });
        form->ConfigGrid->trigger();
        form->PosX->setValue(100);
        form->PosY->setValue(100);
        // Setting the position has marked the sheet as modified; clearing the flag leaves only the
        // arrow's effect to be seen.
        doc().Modified = false;
        form->findChild<QToolButton*>(c.button)->click();
        EXPECT_EQ(Positions(doc()), std::vector<Position>{c.expected});
        EXPECT_EQ(form->PosX->value(), c.expected.first);
        EXPECT_EQ(form->PosY->value(), c.expected.second);
        // A step that leaves the sprite where it was is no change.
        EXPECT_EQ(doc().Modified, c.expected != Position(100, 100));
    }
}

// The point is in the target's own coordinates, and the global one is derived from it so that the
// two agree. button is the one that changed, buttons those held down: a move has NoButton for the
// first and may still hold the left button in the second.
void SendMouse(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, QPointF(point), target->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(MainFormTest, CtrlDragMovesTheSelectedSpriteByTheMouseFromTheLastGesturePoint) {
    StartNewSheet();
    AddFiles({WriteImage("a.png", 40, 40), WriteImage("b.png", 40, 40)});
    SelectRow(0);
    doc().Modified = false;
    QWidget* zone = form->Zone;

    // Pressed far from the sprite; 50 pixels without Ctrl move nothing, then 1 more with Ctrl
    // moves it by all 51.
    SendMouse(zone, QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendMouse(zone, QEvent::MouseMove, {350, 300}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Positions(doc())[0], Position(0, 0));
    EXPECT_EQ(zone->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(doc().Modified);
    // The distance is taken from the press at 300, since the moves without Ctrl did not shift the
    // starting point: 351 - 300 = 51.
    SendMouse(zone, QEvent::MouseMove, {351, 300}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Positions(doc())[0], Position(51, 0));
    EXPECT_EQ(zone->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(form->PosX->value(), 51);
    EXPECT_TRUE(doc().Modified);
    // From here the last Ctrl move is the starting point: 341 - 351 = -10 and 310 - 300 = 10, so
    // (51, 0) becomes (41, 10).
    SendMouse(zone, QEvent::MouseMove, {341, 310}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Positions(doc())[0], Position(41, 10));
    EXPECT_EQ(form->PosY->value(), 10);
    EXPECT_EQ(Positions(doc())[1], Position(0, 40)) << "only the selected sprite moves";

    // Released, but the drag lasts until a move without the gesture: typed values are ignored.
    SendMouse(zone, QEvent::MouseButtonRelease, {341, 310}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    form->PosX->setValue(5);
    EXPECT_EQ(Positions(doc())[0], Position(41, 10));
    // This move holds neither button nor Ctrl. It ends the drag without moving the sprite, and
    // typed positions count again.
    SendMouse(zone, QEvent::MouseMove, {342, 310}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(zone->cursor().shape(), Qt::ArrowCursor);
    form->PosX->setValue(7);
    EXPECT_EQ(Positions(doc())[0], Position(7, 10));

    // Without a selected sprite the gesture moves nothing.
    form->LayerList->clearSelection();
    SendMouse(zone, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendMouse(zone, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Positions(doc()), (std::vector<Position>{{7, 10}, {0, 40}}));
}

TEST_F(MainFormTest, SizeFieldsResizeTheSheetAndShowAtMost2048AfterGrowth) {
    StartNewSheet({.width = 8, .height = 100});
    EXPECT_EQ(doc().ZoneW(), 32) << "the size fields hold at least 32";
    EXPECT_EQ(doc().ZoneH(), 100);
    EXPECT_EQ(form->Zone->size(), QSize(32, 100));

    form->SheetWidthField->setValue(300);
    EXPECT_EQ(doc().ZoneW(), 300);
    EXPECT_EQ(form->Zone->size(), QSize(300, 100));
    EXPECT_TRUE(doc().Modified) << "Quit would lose the new size";

    // Vertical growth past 2048: the sheet takes the full height, the field shows 2048.
    AddFiles({WriteImage("tall.png", 10, 1500), WriteImage("tall2.png", 10, 1500)});
    EXPECT_EQ(doc().ZoneH(), 3000);
    EXPECT_EQ(form->SheetHeightField->value(), 2048);
    EXPECT_EQ(form->Zone->size(), QSize(300, 3000));
    // The second sprite lies beyond what the Y field can show; selecting it does not move it.
    EXPECT_EQ(form->PosY->value(), 1500);
    EXPECT_EQ(Positions(doc())[1], Position(0, 1500));

    // The height field shows 2048 while the sheet is 3000 high. Taking both fields over on a
    // change of width would cut the sheet.
    form->SheetWidthField->setValue(400);
    EXPECT_EQ(doc().ZoneW(), 400);
    EXPECT_EQ(doc().ZoneH(), 3000) << "the height field was not touched";
    EXPECT_EQ(form->SheetHeightField->value(), 2048);
    form->SheetHeightField->setValue(2000);
    EXPECT_EQ(doc().ZoneH(), 2000);
    // The width went from 300 to 400 and the height from 3000 to 2000; one Undo takes both back,
    // so successive changes of size are merged in the history.
    form->UndoItem->trigger();
    EXPECT_EQ(doc().ZoneH(), 3000) << "both fields' changes were one step";
    EXPECT_EQ(doc().ZoneW(), 300);
    form->RedoItem->trigger();
    // The sheet is shorter again, yet the second sprite, which reaches from 1500 to 3000, is
    // neither moved nor removed.
    EXPECT_EQ(Positions(doc()), (std::vector<Position>{{0, 0}, {0, 1500}}));

    // A sprite placed beyond 2048 keeps its place when it becomes current or moves along.
    AddFiles({WriteImage("tall3.png", 10, 1500)});
    EXPECT_EQ(Positions(doc())[2], Position(0, 3000));
    EXPECT_EQ(form->PosY->value(), 2048);
    // The step starts from the sprite's real Y: 3000 + 32 = 3032. Starting from the field's 2048
    // would give 2080.
    form->MoveDown->click();
    EXPECT_EQ(Positions(doc())[2], Position(0, 3032));
    // Moving sideways must leave Y at 3032 although its field cannot show it; X may go below zero.
    form->MoveLeft->click();
    EXPECT_EQ(Positions(doc())[2], Position(-32, 3032));
    EXPECT_EQ(form->PosX->value(), -32);
}

}  // namespace
}  // namespace tl::apptest
