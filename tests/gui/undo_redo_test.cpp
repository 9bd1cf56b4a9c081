// Undo and redo through the main window: every command a user can take on a sheet, applied,
// undone and redone, with the whole document, the sprite list, the fields and the view picture
// compared; and the mends that came with the edit history.

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

// Drives the main window through its menu items, buttons, fields and mouse events, and checks that
// undo and redo restore both the document and what the window shows. BuildSheet gives a known
// sheet whose latest step is one add of three sprites, Capture takes a snapshot, and Differences
// names the parts in which two snapshots disagree. A table of commands runs through one
// parameterized test, in the order snapshot, command, snapshot, undo, redo. The separate tests
// below cover how moves group into steps, the modified flag, the reset of the history, the
// properties dialog and the keyboard focus.
struct SpriteState {
    std::string imageName, name;
    int x, y;
    RgbaImage image;
    friend bool operator==(const SpriteState&, const SpriteState&) = default;
};

// Everything a user sees of the sheet.
struct SheetState {
    std::vector<SpriteState> sprites;
    int width, height;
    SheetSettings settings;
    std::optional<int> selected;
    std::vector<std::string> rows;
    std::string nameField;
    int fieldX, fieldY, fieldW, fieldH;
    RgbaImage view;
    // Used just to prove that a command changed something. The undo and redo checks go through
    // Differences instead, so a new member must be added there too or those checks would ignore
    // it.
    friend bool operator==(const SheetState&, const SheetState&) = default;
};

// The parts in which two states differ, for a readable failure.
std::string Differences(const SheetState& a, const SheetState& b) {
    // Stays empty when the states agree, and the tests take that empty string as success.
    std::string out;
    auto note = [&out](bool same, const char* what) {
        if (!same) out += std::string(out.empty() ? "" : ", ") + what;
    };
    note(a.sprites == b.sprites, "sprites");
    note(a.width == b.width && a.height == b.height, "size");
    note(a.settings == b.settings, "settings");
    note(a.selected == b.selected, "selection");
    note(a.rows == b.rows, "list rows");
    note(a.nameField == b.nameField && a.fieldX == b.fieldX && a.fieldY == b.fieldY, "sprite fields");
    note(a.fieldW == b.fieldW && a.fieldH == b.fieldH, "size fields");
    note(a.view == b.view, "view picture");
    return out;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
    // Qt reports no causing button for a move; the buttons held during it travel in the separate
    // buttons argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), target->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    // Delivered synchronously, so the event can live on the stack and its effect is complete when
    // this returns.
    QApplication::sendEvent(target, &event);
}

// The table's lambdas are not members and get the fixture by reference, so what they call has to
// be public here.
class UndoRedoTest : public MainFormTest {
public:
    // What the table of commands below reaches.
    using MainFormTest::AddFiles;
    using MainFormTest::Fill;
    using MainFormTest::form;
    using MainFormTest::SelectRow;
    using MainFormTest::ui;
    using MainFormTest::WriteImage;

    SheetState Capture() {
        // Filled by position, so the values must stay in the order in which SheetState declares
        // its members. The sprites start empty and are copied in below.
        SheetState state{{},
                         doc().ZoneW(),
                         doc().ZoneH(),
                         doc().Settings(),
                         doc().SelectedIndex(),
                         ListCaptions(),
                         form->NameBox->text().toStdString(),
                         form->PosX->value(),
                         form->PosY->value(),
                         form->SheetWidthField->value(),
                         form->SheetHeightField->value(),
                         form->Editor().View().Image()};
        for (const SpriteLayer& s : doc().Sprites())
            state.sprites.push_back({s.ImageName, s.Name, s.X, s.Y, s.Image});
        return state;
    }

    // Three sprites, the second one selected.
    void BuildSheet() {
        StartNewSheet({.width = 200, .height = 150, .pad = 2});
        // One call with three files makes one step, "Add 3 Sprites", which the tests expect to
        // find beneath their own.
        AddFiles({WriteImage("red.png", 30, 20, {255, 0, 0, 255}),
                  WriteImage("green.png", 20, 20, {0, 255, 0, 128}),
                  WriteImage("blue.png", 10, 40, {0, 0, 255, 255})});
        // Selecting a row adds no step to the history.
        SelectRow(1);
    }

    // A Ctrl-drag of the selected sprite, ended by a move without the gesture.
    void Drag(std::initializer_list<QPoint> points) {
        // Moves count from this point: a last drag point of (110, 110) shifts the sprite by 10 and
        // 10, whatever the points between.
        SendMouse(form->Zone, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::NoModifier);
        for (QPoint p : points)
            SendMouse(form->Zone, QEvent::MouseMove, p, Qt::LeftButton, Qt::ControlModifier);
        // Neither the release at (0, 0) nor the move after it may shift the sprite, or the exact
        // positions expected after a drag would be off.
        SendMouse(form->Zone, QEvent::MouseButtonRelease, {0, 0}, Qt::NoButton, Qt::ControlModifier);
        SendMouse(form->Zone, QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoModifier);
    }
};

struct CommandCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* label;
    std::function<void(UndoRedoTest&)> run;
    const char* step;  // its name in the Edit menu
    int selected = 1;  // the sprite selected before the command
};

class EveryCommand : public UndoRedoTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EveryCommand, IsOneStepThatUndoAndRedoTakeBackAndForthCompletely) {
    const CommandCase& c = GetParam();
    BuildSheet();
    SelectRow(c.selected);
    // Taken after the selection, because undo must bring back the selected sprite as well.
    const SheetState before = Capture();

    c.run(*this);
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
    const SheetState after = Capture();
    // Without this a command that does nothing would pass the comparisons below.
    ASSERT_FALSE(after == before);
    EXPECT_EQ(form->UndoItem->text().toStdString(), std::string("Undo ") + c.step);
    EXPECT_TRUE(form->UndoItem->isEnabled());
    // A new command leaves nothing to redo, and the menu text then names no step.
    EXPECT_FALSE(form->RedoItem->isEnabled());
    EXPECT_EQ(form->RedoItem->text().toStdString(), "Redo");

    form->UndoItem->trigger();
    EXPECT_EQ(Differences(Capture(), before), "")
        << "undo gives back the sheet, the list, the fields and the picture";
    EXPECT_EQ(form->RedoItem->text().toStdString(), std::string("Redo ") + c.step);
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Add 3 Sprites") << "the step before it";

    form->RedoItem->trigger();
    EXPECT_EQ(Differences(Capture(), after), "");
    EXPECT_FALSE(form->RedoItem->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryCommand,
    ::testing::Values(
        CommandCase{
            "add",
            [](UndoRedoTest& test) {
                // One picture is wider and the other higher than the 200 x 150 sheet, so this also
                // checks that undo restores the size if the add changed it.
                test.AddFiles({test.WriteImage("wide.png", 300, 10), test.WriteImage("tall.png", 5, 200)});
            },
            "Add 2 Sprites"},
        CommandCase{"remove", [](UndoRedoTest& test) { test.form->DelSprite->click(); }, "Remove Sprite"},
        CommandCase{"remove_first", [](UndoRedoTest& test) { test.form->DelLayerItem->trigger(); },
                    "Remove Sprite", 0},
        CommandCase{"rename", [](UndoRedoTest& test) { test.form->NameBox->setText(QStringLiteral("hero")); },
                    "Rename"},
        CommandCase{"position_fields",
                    [](UndoRedoTest& test) {
                        // Two fields change, yet a single undo must take back both: the test then
                        // expects the add on top of the history.
                        test.form->PosX->setValue(77);
                        test.form->PosY->setValue(-5);
                    },
                    "Move"},
        CommandCase{"arrows",
                    [](UndoRedoTest& test) {
                        // Four clicks in two directions merge into one step.
                        for (int i = 0; i < 3; ++i) test.form->MoveRight->click();
                        test.form->MoveDown->click();
                    },
                    "Move"},
        CommandCase{"drag",
                    [](UndoRedoTest& test) {
                        // The sprite wanders but ends 10 left and 5 up of its start, since 90 -
                        // 100 = -10 and 95 - 100 = -5. A path back to (100, 100) would change
                        // nothing and fail the test.
                        test.Drag({{103, 100}, {110, 96}, {140, 130}, {90, 95}});
                    },
                    "Move"},
        CommandCase{"size_fields",
                    [](UndoRedoTest& test) {
                        test.form->SheetWidthField->setValue(40);
                        test.form->SheetHeightField->setValue(60);
                    },
                    "Resize Sheet"},
        CommandCase{"project_properties",
                    [](UndoRedoTest& test) {
                        // Registered before the trigger below, which opens the dialog that this
                        // answers.
                        test.ui.WhenModal([](QDialog& dialog) {
                            // The cast is unchecked and relies on Project Properties opening a
                            // TNewBox.
                            UndoRedoTest::Fill(static_cast<TNewBox&>(dialog), {.width = 64,
                                                                               .height = 300,
                                                                               .pad = -4,
                                                                               .vertical = false,
                                                                               .prefix = "k-",
                                                                               .extra = "a:b;"});
                            return int(QDialog::Accepted);
                        });
                        test.form->ProjectOptions->trigger();
                    },
                    "Project Properties"}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return std::string(param.param.label); });

TEST_F(UndoRedoTest, TwoDragsAreTwoStepsAndAnArrowRunAfterThemAThird) {
    BuildSheet();
    const int x0 = doc().Sprite(1).X, y0 = doc().Sprite(1).Y;
    Drag({{101, 100}, {102, 101}, {110, 110}});
    Drag({{90, 100}});
    form->MoveLeft->click();
    form->MoveLeft->click();
    // The drags cancel out sideways, +10 and -10. Each arrow click then moves by a grid cell of 32
    // plus the padding of 2, so two clicks give -68.
    EXPECT_EQ(doc().Sprite(1).X, x0 + 10 - 10 - 2 * (32 + 2));

    form->UndoItem->trigger();
    // The arrow run goes as a whole and leaves the result of both drags, which is x0 again.
    EXPECT_EQ(doc().Sprite(1).X, x0);
    EXPECT_EQ(form->PosX->value(), x0) << "the field follows";
    form->UndoItem->trigger();
    // Without the second drag the first one's shift of 10 and 10 shows again.
    EXPECT_EQ(std::make_pair(doc().Sprite(1).X, doc().Sprite(1).Y), std::make_pair(x0 + 10, y0 + 10));
    form->UndoItem->trigger();
    EXPECT_EQ(std::make_pair(doc().Sprite(1).X, doc().Sprite(1).Y), std::make_pair(x0, y0));
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Add 3 Sprites");
}

// Modified depends on the distance from the saved step, in both directions, and not on whether a
// command ran last.
TEST_F(UndoRedoTest, UndoingBackToTheSavedStepClearsModifiedAndRedoSetsItAgain) {
    BuildSheet();
    ui.saveAnswers.push_back(File("sheet.tlp"));
    form->SavePrj->trigger();
    ASSERT_FALSE(doc().Modified);
    form->MoveDown->click();
    EXPECT_TRUE(doc().Modified);
    form->UndoItem->trigger();
    EXPECT_FALSE(doc().Modified);
    // Takes back the add itself, so the sheet no longer matches the file, which holds three
    // sprites.
    form->UndoItem->trigger();
    EXPECT_TRUE(doc().Modified) << "before the save";
    form->RedoItem->trigger();
    EXPECT_FALSE(doc().Modified);
    form->RedoItem->trigger();
    EXPECT_TRUE(doc().Modified);

    // The ZIP package marks the saved step too.
    ui.saveAnswers.push_back(File("pack.zip"));
    // Moves the saved mark to the step after the arrow click, so undoing that click now sets the
    // flag that it cleared before.
    form->ExportZIPPack->trigger();
    EXPECT_FALSE(doc().Modified);
    form->UndoItem->trigger();
    EXPECT_TRUE(doc().Modified);
    form->RedoItem->trigger();
    EXPECT_FALSE(doc().Modified);
}

TEST_F(UndoRedoTest, NewAndOpenStartAFreshHistory) {
    BuildSheet();
    ui.saveAnswers.push_back(File("three.tlp"));
    form->SavePrj->trigger();
    form->MoveUp->click();
    ASSERT_TRUE(form->UndoItem->isEnabled());
    // The move left unsaved changes, so opening asks first; No goes on without saving them.
    ui.questionAnswers.push_back(Answer::No);
    ui.openAnswers.push_back(std::vector<std::string>{File("three.tlp")});
    form->LoadPrj->trigger();
    EXPECT_FALSE(form->UndoItem->isEnabled());
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo");

    // The move needs a selected sprite, and it gives the new history a step that the new sheet
    // must drop.
    SelectRow(0);
    form->MoveUp->click();
    ui.questionAnswers.push_back(Answer::No);
    StartNewSheet();
    EXPECT_FALSE(form->UndoItem->isEnabled());
    EXPECT_FALSE(form->RedoItem->isEnabled());
}

TEST_F(UndoRedoTest, ProjectPropertiesShowsTheRealSizeAndKeepsItWhenTheFieldsAreNotTouched) {
    StartNewSheet({.width = 100, .height = 100, .pad = 0, .vertical = false});
    AddFiles({WriteImage("wide.png", 1500, 10), WriteImage("wide2.png", 1500, 10)});
    // Two pictures of 1500 side by side with no padding, which is past the 2048 that the dialog's
    // field can show.
    ASSERT_EQ(doc().ZoneW(), 3000);
    form->SheetHeightField->setValue(700);

    ui.WhenModal([](QDialog& dialog) {
        auto& box = static_cast<TNewBox&>(dialog);
        EXPECT_EQ(box.SheetWidthField->value(), 2048) << "as far as the field reaches";
        EXPECT_EQ(box.SheetHeightField->value(), 700);
        box.PaddingField->setValue(5);
        return int(QDialog::Accepted);
    });
    form->ProjectOptions->trigger();
    // Taking the untouched field at its word would shrink the sheet to 2048 and lose 952 columns.
    EXPECT_EQ(doc().ZoneW(), 3000) << "no sprite is cut off";
    EXPECT_EQ(doc().ZoneH(), 700);
    EXPECT_EQ(doc().Pad, 5);
    EXPECT_TRUE(doc().Modified);

    // A size typed into the dialog counts.
    ui.WhenModal([](QDialog& dialog) {
        // Differs from the 2048 shown, so it is applied even though the sprites reach to 3000.
        static_cast<TNewBox&>(dialog).SheetWidthField->setValue(1000);
        return int(QDialog::Accepted);
    });
    form->ProjectOptions->trigger();
    EXPECT_EQ(doc().ZoneW(), 1000);
}

TEST_F(UndoRedoTest, AfterRemovingASpriteTheFocusIsOnTheSpriteList) {
    // A widget gets the keyboard focus only in a visible, active window, hence this and the
    // activation below.
    form->show();
    BuildSheet();
    QApplication::setActiveWindow(form.get());
    form->DelSprite->setFocus();
    ASSERT_TRUE(form->DelSprite->hasFocus());
    form->DelSprite->click();
    EXPECT_TRUE(form->LayerList->hasFocus());
    // Keys typed after a removal would otherwise edit the sheet's width.
    EXPECT_FALSE(form->SheetWidthField->hasFocus());
}

}  // namespace
}  // namespace tl::apptest
