// Files dragged from a file manager onto the main window, delivered through the window as the
// platform delivers them, so that they reach whichever widget lies under the pointer.

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QUrl>
#include <QWindow>

#include "main_form_fixture.h"
#include "project/project_file.h"

namespace tl::apptest {
namespace {

class FileDropTest : public MainFormTest {
protected:
    // A point over the sheet view, in the window's coordinates.
    QPoint OverTheSheet() {
        form->show();
        return form->SheetScrollArea->viewport()->mapTo(form.get(), QPoint(20, 20));
    }

    static std::unique_ptr<QMimeData> Files(const std::vector<std::string>& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data->setUrls(urls);
        return data;
    }

    // Drags the files in and reports whether the window would take them.
    bool DragIn(const QMimeData& data) {
        QDragEnterEvent enter(OverTheSheet(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &enter);
        return enter.isAccepted();
    }

    // Drags the files in and lets go; the window does its work once the drop is over.
    bool Drop(const std::vector<std::string>& paths) {
        const std::unique_ptr<QMimeData> data = Files(paths);
        if (!DragIn(*data)) return false;
        QDropEvent drop(QPointF(OverTheSheet()), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }
};

TEST_F(FileDropTest, ImagesAreAddedInNaturalOrderOnceASheetIsStarted) {
    const std::vector<std::string> images = {WriteImage("icon10.png", 10, 10), WriteImage("icon2.png", 2, 2),
                                             WriteImage("icon1.png", 1, 1)};
    EXPECT_FALSE(DragIn(*Files(images))) << "no sheet to add them to yet";
    EXPECT_EQ(doc().SpriteCount(), 0);

    StartNewSheet();
    EXPECT_TRUE(Drop(images));
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"icon1", "icon2", "icon10"}));
    EXPECT_EQ(doc().Sprite(2).Y, 3);
    EXPECT_EQ(doc().SelectedIndex(), 2);
    EXPECT_TRUE(ui.openRequests.empty()) << "a drop needs no dialog";
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Add 3 Sprites");

    // A folder, or a project among images, is no drop.
    EXPECT_FALSE(DragIn(*Files({File("")})));
    EXPECT_FALSE(DragIn(*Files({images[0], File("other.tlp")})));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.org/icon.png"))});
    EXPECT_FALSE(DragIn(*web));
}

TEST_F(FileDropTest, ADroppedProjectOpensAfterTheUnsavedChangesPrompt) {
    StartNewSheet();
    AddFiles({WriteImage("saved.png", 8, 8)});
    const std::string project = File("kept.tlp");
    ui.saveAnswers.push_back(project);
    form->SavePrj->trigger();
    AddFiles({WriteImage("unsaved.png", 4, 4)});
    ASSERT_TRUE(doc().Modified);

    // Cancel keeps everything; No opens the dropped project.
    ui.questionAnswers.push_back(Answer::Cancel);
    EXPECT_TRUE(Drop({project}));
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"saved", "unsaved"}));
    ui.questionAnswers.push_back(Answer::No);
    EXPECT_TRUE(Drop({project}));
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"saved"});
    EXPECT_FALSE(doc().Modified);

    // A fresh window takes a project before any sheet is started.
    MakeForm();
    EXPECT_TRUE(Drop({project}));
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"saved"});
    EXPECT_TRUE(form->InsertLayer->isEnabled());
}

}  // namespace
}  // namespace tl::apptest
