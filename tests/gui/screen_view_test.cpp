// What a real X server shows of the zoomed sheet view. Runs only on the xcb platform (the
// test command starts it under Xvfb through tests/gui/check-view-on-screen); elsewhere it is
// skipped.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

class ScreenViewTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    }

    // Counts the screen pixels of the visible part of the view that differ from the 1:1
    // picture enlarged by nearest neighbour.
    int DifferencesOnScreen() {
        // Let every pending paint reach the server before reading it back.
        QApplication::processEvents();
        QTest::qWait(200);
        QWidget* viewport = form->SheetScrollArea->viewport();
        const QRect visible = QRect(QPoint(0, 0), form->Zone->size()) &
                              QRect(form->Zone->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        const QPoint onScreen = form->Zone->mapToGlobal(visible.topLeft());
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, onScreen.x(), onScreen.y(), visible.width(), visible.height())
                                .toImage();
        EXPECT_EQ(shot.size(), visible.size());
        const RgbaImage& picture = form->Editor().View().Image();
        const ViewZoom zoom = form->Zone->Zoom();
        int differences = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const Rgba p = picture.at(int(zoom.SheetCoordinate(visible.x() + x)),
                                          int(zoom.SheetCoordinate(visible.y() + y)));
                if (shot.pixel(x, y) != qRgb(p.r, p.g, p.b)) ++differences;
            }
        }
        return differences;
    }
};

TEST_F(ScreenViewTest, ZoomedViewOnScreenIsThePictureEnlarged) {
    form->move(0, 0);
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    StartNewSheet({.width = 300, .height = 200});
    AddFiles(
        {WriteImage("red.png", 40, 30, {255, 0, 0, 255}), WriteImage("half.png", 25, 25, {0, 0, 255, 128})});
    GridSettings grid = form->Grid();
    grid.ShowGrid = true;
    grid.CellW = grid.CellH = 16;
    form->Editor().SetGrid(grid);

    form->ZoomInItem->trigger();
    form->ZoomInItem->trigger();
    ASSERT_EQ(form->Zone->Zoom().Exponent(), 2);
    EXPECT_EQ(DifferencesOnScreen(), 0);

    // A Ctrl-drag repaints only the rectangles it changed, enlarged.
    const QPoint grab = form->Zone->ViewRectOf({10, 40, 1, 1}).center();
    QTest::mousePress(form->Zone, Qt::LeftButton, Qt::ControlModifier, grab);
    for (int step = 1; step <= 5; ++step) {
        const QPoint p = grab + QPoint(step * 9, step * 5);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), form->Zone->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(form->Zone, &move);
        QApplication::processEvents();
    }
    QTest::mouseRelease(form->Zone, Qt::LeftButton, Qt::ControlModifier, grab + QPoint(45, 25));
    EXPECT_EQ(doc().Sprite(1).X, 11);
    EXPECT_EQ(DifferencesOnScreen(), 0);

    form->ZoomOutItem->trigger();
    form->ZoomOutItem->trigger();
    form->ZoomOutItem->trigger();
    ASSERT_EQ(form->Zone->Zoom().Exponent(), -1);
    EXPECT_EQ(DifferencesOnScreen(), 0);
}

}  // namespace
}  // namespace tl::apptest
