// What the sheet view shows inside the main window, and when: the checkerboard or background,
// the sprites, the selection highlight, and the grid dialog's choices.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include "gui/grid_form.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

class SheetViewTest : public MainFormTest {
protected:
    // The main window as it appears on screen, read at sheet pixel (x, y).
    QColor ViewPixel(int x, int y) {
        const QImage window = form->grab().toImage();
        const QPoint origin = form->Zone->mapTo(form.get(), QPoint(0, 0));
        return window.pixelColor(origin + QPoint(x, y));
    }
    static std::tuple<int, int, int> Rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }
};

::testing::AssertionResult Near(const QColor& actual, std::tuple<int, int, int> expected, int tolerance = 1) {
    const auto [r, g, b] = expected;
    if (std::abs(actual.red() - r) <= tolerance && std::abs(actual.green() - g) <= tolerance &&
        std::abs(actual.blue() - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << actual.red() << ", " << actual.green() << ", " << actual.blue() << "), expected ("
           << r << ", " << g << ", " << b << ")";
}

TEST_F(SheetViewTest, MainWindowShowsCheckerboardSpritesAndTheHighlight) {
    form->show();
    StartNewSheet({.width = 100, .height = 100});
    // An empty sheet: white square at the corner, grey beside it, white again diagonally.
    EXPECT_EQ(Rgb(ViewPixel(0, 0)), std::make_tuple(255, 255, 255));
    EXPECT_EQ(Rgb(ViewPixel(8, 0)), std::make_tuple(220, 220, 220));
    EXPECT_EQ(Rgb(ViewPixel(9, 9)), std::make_tuple(255, 255, 255));
    EXPECT_EQ(Rgb(ViewPixel(99, 96)), std::make_tuple(255, 255, 255))
        << "the cut last square, column 12 row 12";

    AddFiles(
        {WriteImage("red.png", 20, 10, {255, 0, 0, 255}), WriteImage("clear.png", 10, 10, {0, 0, 0, 0})});
    SelectRow(0);
    // The current sprite under its light-blue highlight, the other one without.
    EXPECT_TRUE(Near(ViewPixel(5, 5), {155, 58, 100}));
    EXPECT_EQ(Rgb(ViewPixel(25, 5)), std::make_tuple(220, 220, 220)) << "beside the sprite";

    // The highlight covers the transparent sprite's pixels too.
    SelectRow(1);
    EXPECT_EQ(Rgb(ViewPixel(5, 5)), std::make_tuple(255, 0, 0));
    EXPECT_TRUE(Near(ViewPixel(2, 17), {155, 213, 255})) << "white under the highlight";
    EXPECT_TRUE(Near(ViewPixel(2, 12), {134, 192, 234})) << "grey under the highlight";

    // Deselecting takes the highlight away.
    form->LayerList->clearSelection();
    EXPECT_EQ(Rgb(ViewPixel(2, 17)), std::make_tuple(255, 255, 255));
    form->SheetWidthField->setValue(120);
    EXPECT_EQ(Rgb(ViewPixel(2, 12)), std::make_tuple(220, 220, 220));
    EXPECT_EQ(Rgb(ViewPixel(5, 5)), std::make_tuple(255, 0, 0));
    EXPECT_EQ(form->Zone->size(), QSize(120, 100));
}

TEST_F(SheetViewTest, GridDialogAppliesOnOkAndTheBackgroundChoiceAtOnce) {
    form->show();
    StartNewSheet({.width = 64, .height = 64});
    const GridSettings start = form->Grid();
    EXPECT_TRUE(start.NoBackground);

    // Picking a background colour turns the checkerboard off at once; Cancel keeps the
    // edited controls but applies nothing else, and the view changes only at the next redraw.
    ui.colourAnswers.push_back(0x00FF0000);  // blue, as 0x00BBGGRR
    ui.WhenModal([](QDialog& dialog) {
        auto& box = static_cast<TGridBox&>(dialog);
        box.BackColourButton->click();
        box.CellWidthField->setValue(16);
        box.VisibleCheck->setChecked(true);
        box.CancelButton->click();
        return box.result();
    });
    form->ConfigGrid->trigger();
    EXPECT_FALSE(form->Grid().NoBackground);
    EXPECT_EQ(form->Grid().BackRGBA, start.BackRGBA);
    EXPECT_EQ(form->Grid().CellW, 32);
    EXPECT_EQ(ui.colourRequests, std::vector<std::uint32_t>{0u}) << "the colour dialog first opens on black";
    EXPECT_EQ(Rgb(ViewPixel(0, 0)), std::make_tuple(255, 255, 255));
    form->SheetHeightField->setValue(70);
    EXPECT_EQ(Rgb(ViewPixel(3, 3)), std::make_tuple(40, 40, 40)) << "the previous background colour";

    // OK applies the kept controls; the line colour dialog opens on the colour picked last.
    ui.colourAnswers.push_back(0x0000FF00);
    ui.WhenModal([](QDialog& dialog) {
        auto& box = static_cast<TGridBox&>(dialog);
        EXPECT_EQ(box.CellWidthField->value(), 16);
        box.LineColourButton->click();
        box.LineWidthField->setValue(2.0);
        box.OkButton->click();
        return box.result();
    });
    form->ConfigGrid->trigger();
    EXPECT_EQ(ui.colourRequests, (std::vector<std::uint32_t>{0u, 0x00FF0000u}));
    const GridSettings& applied = form->Grid();
    EXPECT_EQ(applied.CellW, 16);
    EXPECT_TRUE(applied.ShowGrid);
    EXPECT_FLOAT_EQ(applied.LineWidth, 2.0f);
    EXPECT_EQ(applied.BackRGBA, (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(applied.LineRGBA, (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Rgb(ViewPixel(8, 8)), std::make_tuple(0, 0, 255)) << "background between grid lines";
    EXPECT_NE(Rgb(ViewPixel(0, 30)), std::make_tuple(0, 0, 255)) << "a grid line at x = 0";

    // The picture button brings the checkerboard back, again only from the next redraw on.
    ui.WhenModal([](QDialog& dialog) {
        static_cast<TGridBox&>(dialog).NoBackgroundButton->click();
        return int(QDialog::Rejected);
    });
    form->ConfigGrid->trigger();
    EXPECT_TRUE(form->Grid().NoBackground);
    EXPECT_EQ(Rgb(ViewPixel(8, 8)), std::make_tuple(0, 0, 255));
    form->SheetWidthField->setValue(65);
    EXPECT_EQ(Rgb(ViewPixel(8, 1)), std::make_tuple(220, 220, 220));
}

}  // namespace
}  // namespace tl::apptest
