// Pins from moves by hand, the "Keep in place" box, and Edit > Arrange Sprites, driven through
// the main window's widgets.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "gui/arrange_form.h"
#include "main_form_fixture.h"
#include "model/sheet_packing.h"

namespace tl::apptest {
namespace {

// Position and pin of one sprite. The defaulted comparison lets a whole sheet be compared before
// and after a step, so a change to a sprite that should have stayed put fails the test too.
struct Spot {
    std::int32_t x, y;
    bool pinned;
    friend bool operator==(const Spot&, const Spot&) = default;
};

// Copies the values out in list order, so the result stays a snapshot while the document goes on
// changing.
std::vector<Spot> Spots(const SheetDocument& document) {
    std::vector<Spot> spots;
    for (const SpriteLayer& s : document.Sprites()) spots.push_back({s.X, s.Y, s.Pinned});
    return spots;
}

// `button` is the one that caused the event and `buttons` are those still held after it, so a move
// passes NoButton as the first and a release leaves its own button out of the second. sendEvent
// delivers at once, so the effects can be checked as soon as this returns.
void SendMouse(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(point), target->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// A left click in the middle of a widget, as the mouse sends it.
void Click(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    SendMouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

class ArrangeAndPinTest : public MainFormTest {
protected:
    // Six sprites of different sizes in today's column, the last one selected.
    void SixSprites() {
        // The pad of 2 is the gap that the last check of the arrange test counts on.
        StartNewSheet({.pad = 2});
        std::vector<std::string> files;
        // Widths grow from 12 to 47 while heights shrink from 40 to 15, so no two sprites share a
        // size and sorting by height gives the reverse of sorting by width.
        for (int i = 0; i < 6; ++i) {
            files.push_back(WriteImage("s" + std::to_string(i) + ".png", 12 + 7 * i, 40 - 5 * i,
                                       Rgba{std::uint8_t(40 * i), 90, 10, 255}));
        }
        AddFiles(files);
    }
};

TEST_F(ArrangeAndPinTest, EveryMoveByHandPinsInTheSameStepAndUndoReleases) {
    SixSprites();
    // Three routes to a move by hand: a button, a position field and a drag in the zone. Each acts
    // on the row that the loop has selected.
    const std::vector<std::function<void()>> moves = {
        [&] { form->MoveRight->click(); },
        [&] { form->PosY->setValue(form->PosY->value() + 9); },
        [&] {
            QWidget* zone = form->Zone;
            SendMouse(zone, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
            SendMouse(zone, QEvent::MouseMove, {205, 203}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
            SendMouse(zone, QEvent::MouseButtonRelease, {205, 203}, Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
            SendMouse(zone, QEvent::MouseMove, {206, 203}, Qt::NoButton, Qt::NoButton);
        },
    };
    for (std::size_t m = 0; m < moves.size(); ++m) {
        SCOPED_TRACE(m);
        // Each move gets a row of its own, 1 to 3, which is still unpinned when its turn comes.
        const int row = int(m) + 1;
        SelectRow(row);
        ASSERT_FALSE(form->KeepInPlace->isChecked());
        const std::vector<Spot> before = Spots(doc());
        moves[m]();
        // Folds both coordinates into one number, so a change in either one shows. The moves are
        // far too small in y to cancel a step of 1000 in x.
        EXPECT_NE(doc().Sprite(row).X * 1000 + doc().Sprite(row).Y, before[row].x * 1000 + before[row].y);
        EXPECT_TRUE(doc().Sprite(row).Pinned);
        EXPECT_TRUE(form->KeepInPlace->isChecked()) << "the box follows the pin";
        form->UndoItem->trigger();
        // Compares all six sprites with their pins, so a move that took two steps, or left its pin
        // behind, would fail here.
        EXPECT_EQ(Spots(doc()), before) << "one undo takes back the move and its pin";
        EXPECT_FALSE(form->KeepInPlace->isChecked());
    }
}

TEST_F(ArrangeAndPinTest, KeepInPlaceTogglesThePinAsAStepAndIsOffWithoutASelection) {
    SixSprites();
    SelectRow(2);
    ASSERT_TRUE(form->KeepInPlace->isEnabled());
    Click(form->KeepInPlace);
    EXPECT_TRUE(doc().Sprite(2).Pinned);
    EXPECT_EQ(form->UndoItem->text(), "Undo Keep in Place");
    SelectRow(4);
    EXPECT_FALSE(form->KeepInPlace->isChecked()) << "shows the current sprite's pin";
    SelectRow(2);
    EXPECT_TRUE(form->KeepInPlace->isChecked());
    Click(form->KeepInPlace);
    EXPECT_FALSE(doc().Sprite(2).Pinned);
    form->UndoItem->trigger();
    EXPECT_TRUE(doc().Sprite(2).Pinned);
    EXPECT_TRUE(form->KeepInPlace->isChecked());
    // The first undo took back the second click and restored the pin; this one takes back the
    // first click.
    form->UndoItem->trigger();
    EXPECT_FALSE(doc().Sprite(2).Pinned);

    form->LayerList->clearSelection();
    EXPECT_FALSE(form->KeepInPlace->isEnabled());
}

TEST_F(ArrangeAndPinTest, ArrangeShowsThePackersNumbersAppliesThemAsOneStepAndKeepsPins) {
    SixSprites();
    SelectRow(1);
    form->PosX->setValue(300);  // pinned by hand, far from the column
    // Taken after the move, so it holds x = 300 and the pin that the move set. The arrangement
    // must leave exactly this spot.
    const Spot pinned = Spots(doc())[1];
    ASSERT_TRUE(pinned.pinned);
    const std::vector<Spot> before = Spots(doc());
    const SheetSize sizeBefore{doc().ZoneW(), doc().ZoneH()};

    PackResult shown;
    PackOptions chosen;
    // The callback has to be registered before the menu item is triggered, because it runs while
    // the dialog is open. It fills `shown` and `chosen`, which outlive the dialog for the checks
    // below.
    ui.WhenModal([&](QDialog& dialog) {
        auto& box = static_cast<TArrangeBox&>(dialog);
        EXPECT_EQ(box.windowTitle(), "Arrange Sprites");
        box.LayoutBox->setCurrentIndex(2);  // shelf
        box.OrderBox->setCurrentIndex(2);   // height
        // Called directly so that the preview and its label belong to the options just chosen when
        // they are read.
        box.UpdatePreview();
        chosen = box.Options();
        EXPECT_EQ(chosen.layout, PackLayout::Shelf);
        EXPECT_EQ(chosen.order, PackOrder::Height);
        // Not set by the test: 2048 is the side limit the box opens with.
        EXPECT_EQ(chosen.maxSide, 2048);
        // Packs the same document with the same options outside the dialog, so the test needs no
        // fixed positions and still proves that the dialog shows what the packer returns.
        const PackResult expected = ComputePacking(PackInputOf(doc(), chosen), chosen);
        EXPECT_TRUE(box.Preview() && *box.Preview() == expected);
        // fill is a fraction shown as a percentage with one decimal: 0.8312 would read 83.1.
        EXPECT_EQ(box.PreviewLabel->text(), QStringLiteral("Sheet: %1 × %2 pixels, %3 % filled")
                                                .arg(expected.sheetWidth)
                                                .arg(expected.sheetHeight)
                                                .arg(expected.fill * 100, 0, 'f', 1));
        shown = expected;
        Click(box.Buttons->button(QDialogButtonBox::Ok));
        // Hands back what the click on OK made of the dialog, so the test does not accept it by
        // itself.
        return box.result();
    });
    form->ArrangeSprites->trigger();
    ASSERT_EQ(ui.modalDialogs.back(), "ArrangeBox");
    // The packer's positions are indexed like the document's sprites, and the pinned one has its
    // entry too.
    for (int i = 0; i < doc().SpriteCount(); ++i) {
        EXPECT_EQ((PackPosition{doc().Sprite(i).X, doc().Sprite(i).Y}), shown.positions[std::size_t(i)]) << i;
    }
    EXPECT_EQ(Spots(doc())[1], pinned);
    EXPECT_EQ(doc().ZoneW(), shown.sheetWidth);
    EXPECT_EQ(form->PosX->value(), 300) << "the sprite fields follow";
    EXPECT_EQ(form->UndoItem->text(), "Undo Arrange Sprites");

    form->UndoItem->trigger();
    EXPECT_EQ(Spots(doc()), before) << "every position back in one undo";
    // The sheet size belongs to the same step as the positions.
    EXPECT_EQ((SheetSize{doc().ZoneW(), doc().ZoneH()}), sizeBefore);
    // With the arrangement undone, the next step back is the move to x = 300.
    EXPECT_EQ(form->UndoItem->text(), "Undo Move");

    // Added after an arrangement, a sprite is placed as adding always places it.
    form->RedoItem->trigger();
    AddFiles({WriteImage("late.png", 5, 5)});
    const SpriteLayer& previous = doc().Sprite(5);
    // Index 5 is the last sprite of the original six. The new one takes its left edge and starts 2
    // pixels, the pad, below its bottom, wherever the arrangement has put it.
    EXPECT_EQ(doc().Sprite(6).X, previous.X);
    EXPECT_EQ(doc().Sprite(6).Y, previous.Y + previous.height() + 2) << "after the last listed sprite";
}

TEST_F(ArrangeAndPinTest, ASetThatCannotFitSaysWhyAndOffersNoOk) {
    SixSprites();
    const std::vector<Spot> before = Spots(doc());
    ui.WhenModal([&](QDialog& dialog) {
        auto& box = static_cast<TArrangeBox&>(dialog);
        box.LayoutBox->setCurrentIndex(3);  // maxrects
        // No sheet of side 30 can hold this set: the first sprite is 40 high and the last 12 + 7 x
        // 5 = 47 wide.
        box.MaxSide->setValue(30);
        box.UpdatePreview();
        EXPECT_FALSE(box.Preview());
        EXPECT_TRUE(box.PreviewLabel->text().startsWith("Cannot arrange: "))
            << box.PreviewLabel->text().toStdString();
        EXPECT_FALSE(box.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        // Raising the limit in the same dialog must bring OK back, so a failed preview is not
        // final.
        box.MaxSide->setValue(2048);
        box.UpdatePreview();
        EXPECT_TRUE(box.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        Click(box.Buttons->button(QDialogButtonBox::Cancel));
        return box.result();
    });
    form->ArrangeSprites->trigger();
    // After Cancel neither the positions nor the edit history may show a trace of the previews.
    EXPECT_EQ(Spots(doc()), before);
    EXPECT_FALSE(form->UndoItem->text().contains("Arrange"));
}

}  // namespace
}  // namespace tl::apptest
