// Every row of the sprite list shows its sprite's own picture.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QToolButton>

#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

QColor RowPixel(QListWidget* list, int row, int x, int y) {
    const QSize box = list->iconSize();
    return list->item(row)->icon().pixmap(box).toImage().pixelColor(x, y);
}

TEST_F(MainFormTest, EachRowShowsItsSpriteScaledIntoTheIconBox) {
    StartNewSheet();
    AddFiles({WriteImage("wide.png", 40, 20, {255, 0, 0, 255}),
              WriteImage("tiny.png", 4, 4, {0, 0, 255, 255}),
              WriteImage("tall.png", 10, 80, {0, 160, 0, 255})});
    ASSERT_EQ(form->LayerList->iconSize(), QSize(16, 16));
    QListWidget* list = form->LayerList;

    // 40 x 20 fits as 16 x 8, centred: rows 4 to 11 are red, the rest clear.
    EXPECT_EQ(RowPixel(list, 0, 8, 8), QColor(255, 0, 0));
    EXPECT_EQ(RowPixel(list, 0, 0, 4), QColor(255, 0, 0));
    EXPECT_EQ(RowPixel(list, 0, 8, 2).alpha(), 0);
    EXPECT_EQ(RowPixel(list, 0, 8, 13).alpha(), 0);
    // 4 x 4 is enlarged four times to fill the box.
    EXPECT_EQ(RowPixel(list, 1, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(RowPixel(list, 1, 15, 15), QColor(0, 0, 255));
    // 10 x 80 fits as 2 x 16 in the middle columns.
    EXPECT_EQ(RowPixel(list, 2, 7, 0), QColor(0, 160, 0));
    EXPECT_EQ(RowPixel(list, 2, 3, 8).alpha(), 0);

    // A sprite put back by Undo gets its own picture again, not another row's.
    SelectRow(1);
    form->DelLayer->click();
    form->UndoItem->trigger();
    EXPECT_EQ(RowPixel(list, 1, 8, 8), QColor(0, 0, 255));
    EXPECT_EQ(RowPixel(list, 2, 7, 8), QColor(0, 160, 0));
}

}  // namespace
}  // namespace tl::apptest
