// The sheet view's mouse, keys and zoom inside the main window, with real Qt events: clicks
// select, drags move at every zoom, keys nudge and delete, and the zoomed picture is the 1:1
// picture with its pixels repeated.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "gui/sheet_viewport.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

using Position = std::pair<int, int>;

class ViewGesturesTest : public MainFormTest {
protected:
    // A 200 x 150 sheet: red 40 x 30 at (0, 0), green 40 x 30 at (20, 10) over it, blue
    // 10 x 10 at (100, 100); the green one is selected.
    void BuildSheet() {
        StartNewSheet({.width = 200, .height = 150});
        AddFiles({WriteImage("red.png", 40, 30, {255, 0, 0, 255}),
                  WriteImage("green.png", 40, 30, {0, 255, 0, 255}),
                  WriteImage("blue.png", 10, 10, {0, 0, 255, 255})});
        doc().MoveSprite(1, 20, 10);
        doc().MoveSprite(2, 100, 100);
        SelectRow(1);
    }

    Position At(int index) { return {doc().Sprite(index).X, doc().Sprite(index).Y}; }

    // The middle of the view pixels that show sheet pixel (x, y).
    QPoint ViewPoint(int x, int y) { return form->Zone->ViewRectOf({x, y, 1, 1}).center(); }

    void Press(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(form->Zone, Qt::LeftButton, modifiers, p);
    }
    void Release(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseRelease(form->Zone, Qt::LeftButton, modifiers, p);
    }
    // A move with the left button held (QTest's own moves carry no modifiers).
    void DragTo(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), form->Zone->mapToGlobal(QPointF(p)), Qt::NoButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(form->Zone, &event);
    }
    void Click(QPoint p) {
        Press(p);
        Release(p);
    }

    void SetZoom(int exponent) {
        form->ActualSizeItem->trigger();
        for (int i = 0; i < exponent; ++i) form->ZoomInItem->trigger();
        for (int i = 0; i > exponent; --i) form->ZoomOutItem->trigger();
        ASSERT_EQ(form->Zone->Zoom().Exponent(), exponent);
    }
};

TEST_F(ViewGesturesTest, ClickSelectsTheTopmostSpriteAndEmptySheetClears) {
    BuildSheet();
    for (int exponent : {0, 2}) {
        SCOPED_TRACE(exponent);
        SetZoom(exponent);
        Click(ViewPoint(5, 5));
        EXPECT_EQ(doc().SelectedIndex(), 0) << "only the red one lies there";
        EXPECT_EQ(form->LayerList->currentRow(), 0);
        Click(ViewPoint(30, 20));
        EXPECT_EQ(doc().SelectedIndex(), 1) << "green lies over red";
        Click(ViewPoint(105, 109));
        EXPECT_EQ(doc().SelectedIndex(), 2);
        Click(ViewPoint(150, 20));
        EXPECT_EQ(doc().SelectedIndex(), std::nullopt);
        EXPECT_TRUE(form->SpritePanel->isHidden());
    }

    // A press with Ctrl never selects; a press that moves away before its release is no click.
    SelectRow(2);
    Press(ViewPoint(5, 5), Qt::ControlModifier);
    Release(ViewPoint(5, 5), Qt::ControlModifier);
    EXPECT_EQ(doc().SelectedIndex(), 2);
    Press(ViewPoint(5, 5));
    DragTo(ViewPoint(60, 60));
    Release(ViewPoint(5, 5));
    EXPECT_EQ(doc().SelectedIndex(), 2);
    EXPECT_EQ(At(2), Position(100, 100)) << "a plain drag off the selected sprite moves nothing";
    EXPECT_EQ(At(0), Position(0, 0));
    // A hand that trembles a little on the selected sprite clicks; it does not move it.
    SetZoom(2);
    SelectRow(0);
    Press(ViewPoint(5, 5));
    DragTo(ViewPoint(5, 5) + QPoint(3, 2));
    Release(ViewPoint(5, 5) + QPoint(3, 2));
    EXPECT_EQ(At(0), Position(0, 0));
    EXPECT_EQ(doc().SelectedIndex(), 0);
    EXPECT_FALSE(form->UndoItem->isEnabled() && form->UndoItem->text() == "Undo Move");
}

TEST_F(ViewGesturesTest, DragsMoveTheSelectedSpriteBySheetPixelsAtEveryZoomAsOneStep) {
    struct Case {
        const char* label;
        int exponent;
        Qt::KeyboardModifiers modifiers;
        QPoint grab;  // sheet pixel where the drag starts
    };
    const Case cases[] = {
        {"plain on the sprite, 1:1", 0, Qt::NoModifier, {25, 15}},
        {"plain on the sprite, 4x", 2, Qt::NoModifier, {25, 15}},
        {"Ctrl on the sprite, 1:1", 0, Qt::ControlModifier, {25, 15}},
        {"Ctrl far from the sprite, 4x", 2, Qt::ControlModifier, {150, 120}},
        {"Ctrl on another sprite, 4x", 2, Qt::ControlModifier, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeForm();
        BuildSheet();
        SetZoom(c.exponent);
        const int scale = 1 << c.exponent;
        const QPoint start = ViewPoint(c.grab.x(), c.grab.y());
        Press(start, c.modifiers);
        // Several moves, in view pixels; the sprite ends 13 right and 7 down in sheet pixels.
        for (QPoint step : {QPoint(6, 0), QPoint(13, 2), QPoint(13, 7)})
            DragTo(start + step * scale, c.modifiers);
        Release(start + QPoint(13, 7) * scale, c.modifiers);
        EXPECT_EQ(At(1), Position(33, 17));
        EXPECT_EQ(At(0), Position(0, 0));
        EXPECT_EQ(At(2), Position(100, 100));
        EXPECT_EQ(doc().SelectedIndex(), 1) << "a drag never changes the selection";
        EXPECT_EQ(form->PosX->value(), 33);
        form->UndoItem->trigger();
        EXPECT_EQ(At(1), Position(20, 10)) << "the whole drag is one step";
    }
}

TEST_F(ViewGesturesTest, ArrowKeysNudgeTheSelectedSpriteAndDeleteRemovesIt) {
    BuildSheet();
    form->Zone->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Position expected;
    };
    // The arrow buttons' step is a grid cell, 32 pixels by default.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {52, 10}},    {Qt::Key_Down, Qt::NoModifier, {20, 42}},
        {Qt::Key_Left, Qt::NoModifier, {-12, 10}},    {Qt::Key_Up, Qt::NoModifier, {20, -22}},
        {Qt::Key_Right, Qt::ShiftModifier, {21, 10}}, {Qt::Key_Up, Qt::ShiftModifier, {20, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(form->Zone, c.key, c.modifiers);
        EXPECT_EQ(At(1), c.expected);
        EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Move");
        form->UndoItem->trigger();
        EXPECT_EQ(At(1), Position(20, 10));
    }

    // Delete takes the selected sprite away as one step; undo brings it back, selected.
    QTest::keyClick(form->Zone, Qt::Key_Delete);
    ASSERT_EQ(doc().SpriteCount(), 2);
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(doc().SelectedIndex(), std::nullopt);
    // Without a selected sprite the keys move and remove nothing.
    QTest::keyClick(form->Zone, Qt::Key_Delete);
    QTest::keyClick(form->Zone, Qt::Key_Right);
    EXPECT_EQ(doc().SpriteCount(), 2);
    EXPECT_EQ(At(1), Position(100, 100));
    form->UndoItem->trigger();
    ASSERT_EQ(doc().SpriteCount(), 3);
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(doc().SelectedIndex(), 1);
    EXPECT_EQ(At(1), Position(20, 10));
}

TEST_F(ViewGesturesTest, ZoomedPictureIsTheOneToOnePictureWithEveryPixelRepeatedOrSkipped) {
    BuildSheet();
    GridSettings grid = form->Grid();
    grid.ShowGrid = true;
    grid.CellW = grid.CellH = 16;
    form->Editor().SetGrid(grid);
    for (int exponent : {1, 3, -1}) {
        SCOPED_TRACE(exponent);
        SetZoom(exponent);
        // A move after the zoom changes only a part of the picture.
        form->MoveRight->click();
        const QImage shown = form->Zone->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
        const RgbaImage& picture = form->Editor().View().Image();
        const ViewZoom zoom(exponent);
        ASSERT_EQ(shown.width(), zoom.ViewLength(picture.width()));
        ASSERT_EQ(shown.height(), zoom.ViewLength(picture.height()));
        int differences = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const Rgba p = picture.at(int(zoom.SheetCoordinate(x)), int(zoom.SheetCoordinate(y)));
                const QColor c = shown.pixelColor(x, y);
                if (c.red() != p.r || c.green() != p.g || c.blue() != p.b) ++differences;
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST_F(ViewGesturesTest, CtrlWheelZoomsAroundThePointerAndTheKeysKeepTheSelectionInView) {
    form->resize(900, 700);
    form->show();
    StartNewSheet({.width = 1000, .height = 1000});
    AddFiles({WriteImage("far.png", 20, 20)});
    doc().MoveSprite(0, 900, 900);
    form->LayerList->clearSelection();
    QScrollArea* area = form->SheetScrollArea;
    QWidget* viewport = area->viewport();
    area->horizontalScrollBar()->setValue(300);
    area->verticalScrollBar()->setValue(200);

    // The sheet pixel under a viewport point, as the view shows it now.
    auto sheetUnder = [&](QPoint p) { return form->Zone->SheetPointAt(form->Zone->mapFrom(viewport, p)); };
    // Sent to the widget under the pointer; a wheel without Ctrl goes on to the scroll area's
    // viewport, as Qt passes on a wheel turn that a widget leaves.
    auto wheel = [&](QPoint p, int notches, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget* target = modifiers & Qt::ControlModifier ? static_cast<QWidget*>(form->Zone) : viewport;
        const QPoint local = target->mapFrom(viewport, p);
        QWheelEvent event(QPointF(local), target->mapToGlobal(QPointF(local)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const QPoint pointer(150, 110);
    const QPoint under = sheetUnder(pointer);
    // The scrolled view: the panel splitter's handle shifts the sheet a few pixels sideways.
    EXPECT_NEAR(under.x(), 450, 8);
    EXPECT_EQ(under.y(), 310);
    wheel(pointer, 1);
    EXPECT_EQ(form->Zone->Zoom().Exponent(), 1);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "200%");
    EXPECT_EQ(sheetUnder(pointer), under);
    wheel(pointer, 2);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "800%");
    EXPECT_EQ(sheetUnder(pointer), under);
    wheel(pointer, -3);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "100%");
    EXPECT_EQ(sheetUnder(pointer), under);

    // A wheel without Ctrl scrolls and keeps the zoom.
    SetZoom(0);
    const int before = area->verticalScrollBar()->value();
    wheel(QPoint(10, 10), -1, Qt::NoModifier);
    EXPECT_GT(area->verticalScrollBar()->value(), before);
    EXPECT_EQ(form->Zone->Zoom().Exponent(), 0);

    // Without a selection the keyboard's zoom keeps the view's top-left sheet pixel.
    const QPoint corner = sheetUnder(QPoint(0, 0));
    form->ZoomInItem->trigger();
    EXPECT_EQ(sheetUnder(QPoint(0, 0)), corner);
    form->ZoomInItem->trigger();
    EXPECT_EQ(sheetUnder(QPoint(0, 0)), corner);

    // With one it keeps the selected sprite in view, which selecting scrolled to.
    SelectRow(0);
    auto spriteShown = [&] {
        const QRect sprite = form->Zone->ViewRectOf({900, 900, 20, 20});
        return QRect(form->Zone->mapTo(viewport, sprite.topLeft()), sprite.size());
    };
    // All of it, or its top-left part when it is larger than the visible area.
    auto inView = [&] {
        const QRect shown = spriteShown();
        if (shown.width() <= viewport->width() && shown.height() <= viewport->height()) {
            return viewport->rect().contains(shown);
        }
        return viewport->rect().contains(shown.topLeft());
    };
    EXPECT_TRUE(inView());
    for (int i = 0; i < 3; ++i) {
        form->ZoomInItem->trigger();
        EXPECT_TRUE(inView()) << form->ZoomLabel->text().toStdString();
    }
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "3200%");
    form->ZoomInItem->trigger();
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "3200%") << "the largest level";
    form->ZoomOutItem->trigger();
    EXPECT_TRUE(inView());

    // Fit shows the whole sheet; Actual Size goes back to 1:1.
    form->FitItem->trigger();
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "50%");
    EXPECT_TRUE(viewport->rect().contains(QRect(form->Zone->pos(), form->Zone->size())));
    form->ActualSizeItem->trigger();
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "100%");
    EXPECT_TRUE(inView());
}

TEST_F(ViewGesturesTest, ZoomKeysAndTheViewMenu) {
    const std::pair<QAction*, std::vector<const char*>> expected[] = {
        {form->ZoomInItem, {"Ctrl++", "Ctrl+="}},
        {form->ZoomOutItem, {"Ctrl+-"}},
        {form->ActualSizeItem, {"Ctrl+0"}},
        {form->FitItem, {}},
    };
    ASSERT_EQ(form->ViewMenu->actions().size(), 4);
    EXPECT_EQ(form->ViewMenu->title().toStdString(), "View");
    for (const auto& [action, keys] : expected) {
        SCOPED_TRACE(action->objectName().toStdString());
        std::vector<std::string> shortcuts;
        for (const QKeySequence& k : action->shortcuts()) shortcuts.push_back(k.toString().toStdString());
        EXPECT_EQ(shortcuts, std::vector<std::string>(keys.begin(), keys.end()));
        EXPECT_FALSE(action->icon().isNull());
    }
    // Typed into the window, the keys reach the actions.
    form->show();
    StartNewSheet();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Zone->setFocus();
    QTest::keyClick(form->Zone, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "200%");
    QTest::keyClick(form->Zone, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "400%");
    QTest::keyClick(form->Zone, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "200%");
    QTest::keyClick(form->Zone, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomLabel->text().toStdString(), "100%");
}

TEST_F(ViewGesturesTest, ASheetGrownPast2048IsShownScrolledAndClickableWhole) {
    form->show();
    StartNewSheet({.width = 100, .height = 100});
    AddFiles({WriteImage("tall.png", 10, 1500), WriteImage("tall2.png", 10, 1500),
              WriteImage("last.png", 30, 30, {0, 0, 255, 255})});
    ASSERT_EQ(doc().ZoneH(), 3030);
    EXPECT_EQ(form->Zone->height(), 3030);
    // Adding selected the last sprite, and the view scrolled to it.
    const QRect last = form->Zone->ViewRectOf({0, 3000, 30, 30});
    QWidget* viewport = form->SheetScrollArea->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(form->Zone->mapTo(viewport, last.topLeft()), last.size())));
    SelectRow(0);
    Click(ViewPoint(5, 3010));
    EXPECT_EQ(doc().SelectedIndex(), 2);
    // Zoomed in, the far end is still there.
    SetZoom(3);
    EXPECT_EQ(form->Zone->height(), 3030 * 8);
    form->SheetScrollArea->verticalScrollBar()->setValue(
        form->SheetScrollArea->verticalScrollBar()->maximum());
    Click(ViewPoint(5, 3029));
    EXPECT_EQ(doc().SelectedIndex(), 2);
    Click(ViewPoint(5, 2990));
    EXPECT_EQ(doc().SelectedIndex(), 1);
}

}  // namespace
}  // namespace tl::apptest
