// The image dialog hands its files over in the order they were picked with Ctrl+click.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "gui/qt_user_interaction.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

// A click on the row that shows name, with the modifiers held, as the mouse gives it.
void ClickRow(QListView* view, const QString& name, Qt::KeyboardModifiers modifiers) {
    // Stays invalid when no row shows the name, which the assertion below reports.
    QModelIndex row;
    for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i) {
        const QModelIndex index = view->model()->index(i, 0, view->rootIndex());
        if (index.data().toString() == name) row = index;
    }
    ASSERT_TRUE(row.isValid()) << name.toStdString();
    // visualRect uses viewport coordinates, and an item view takes its mouse input through the
    // viewport, so the events go there and not to the view.
    const QPointF at = view->visualRect(row).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &press);
    // The buttons argument is the state after the event, so a release has none held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(view->viewport(), &release);
}

TEST_F(MainFormTest, TheImageDialogGivesTheFilesInTheOrderTheyWerePicked) {
    for (const char* name : {"icon1.png", "icon2.png", "icon10.png"}) WriteImage(name, 2, 2);
    const QString folder = QString::fromStdString(File(""));
    QtUserInteraction dialogs;
    // ChooseFilesToOpen blocks in the dialog's own event loop, so the clicks are queued beforehand
    // and run once that loop is turning.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder);
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The folder is listed in the background; wait for its three files.
        for (int i = 0; i < 500 && view->model()->rowCount(view->rootIndex()) < 3; ++i) {
            // The number of passes is limited, so a folder that never lists its files ends in a
            // failed ClickRow, not in an endless wait.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // The plain click starts a new selection and the Ctrl clicks add to it. The order 10, 1, 2
        // is neither alphabetical (1, 10, 2) nor natural (1, 2, 10), so a sorted result would
        // fail.
        ClickRow(view, QStringLiteral("icon10.png"), Qt::NoModifier);
        ClickRow(view, QStringLiteral("icon1.png"), Qt::ControlModifier);
        ClickRow(view, QStringLiteral("icon2.png"), Qt::ControlModifier);
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    FileDialogRequest request;
    request.filter = "All Supported Graphics|*.png";
    request.allowMultiple = true;
    request.withImagePreview = true;
    const std::optional<std::vector<std::string>> chosen = dialogs.ChooseFilesToOpen(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<std::string>{File("icon10.png"), File("icon1.png"), File("icon2.png")}));
}

}  // namespace
}  // namespace tl::apptest
