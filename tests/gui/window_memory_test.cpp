// What the window remembers between runs, kept in a settings file of the test's own (never the
// user's settings): its size, the grid's visibility, the folders of the file dialogs and the
// recent projects; and the project's name and state beside the status line.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <filesystem>

#include "gui/grid_form.h"
#include "gui/qt_user_interaction.h"
#include "gui/remembered_settings.h"
#include "gui/sheet_viewport.h"
#include "gui/sheet_zone.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

class WindowMemoryTest : public MainFormTest {
protected:
    // A window that keeps its memory in this test's settings file, as a new run would.
    void MakeRememberingForm() {
        form.reset();
        AppEnvironment environment;
        environment.settings =
            std::make_shared<RememberedSettings>(QString::fromStdString(File("settings.ini")));
        form = std::make_unique<TMainForm>(ui, environment);
    }

    std::vector<std::string> RecentCaptions() const {
        std::vector<std::string> captions;
        for (QAction* entry : form->RecentMenu->actions()) captions.push_back(entry->text().toStdString());
        return captions;
    }

    void SaveProjectAs(const std::string& path) {
        ui.saveAnswers.push_back(path);
        form->SavePrj->trigger();
    }
};

TEST_F(WindowMemoryTest, ASecondWindowComesBackWithTheSizeAndGridOfTheFirst) {
    MakeRememberingForm();
    EXPECT_EQ(form->size(), QSize(702, 506)) << "the first start keeps the program's own size";
    form->show();
    form->resize(900, 640);
    ui.WhenModal([](QDialog& dialog) {
        static_cast<TGridBox&>(dialog).VisibleCheck->setChecked(true);
        return int(QDialog::Accepted);
    });
    form->ConfigGrid->trigger();
    ASSERT_TRUE(form->Grid().ShowGrid);
    // The sprite list is widened for long names; the sprite panel is hidden meanwhile.
    StartNewSheet();
    QApplication::processEvents();
    const QList<int> sizes = form->PanelSplitter->sizes();
    form->PanelSplitter->setSizes({sizes[0], sizes[1] - 80, sizes[2] + 80});
    ASSERT_EQ(form->SheetPanel->width(), 177 + 80);
    form->Viewport->ZoomIn();
    form->Viewport->ZoomIn();
    EXPECT_TRUE(form->close());

    MakeRememberingForm();
    EXPECT_EQ(form->size(), QSize(900, 640));
    EXPECT_TRUE(form->Grid().ShowGrid);
    EXPECT_TRUE(form->GridBox->VisibleCheck->isChecked()) << "OK in the grid dialog keeps it visible";
    EXPECT_EQ(form->Zone->Zoom().Exponent(), 2);
    EXPECT_EQ(form->ZoomLabel->text(), QStringLiteral("400%"));
    form->show();
    StartNewSheet();
    AddFiles({WriteImage("a.png", 4, 4)});
    QApplication::processEvents();
    EXPECT_EQ(form->SheetPanel->width(), 177 + 80);
    EXPECT_EQ(form->SpritePanel->width(), 192);

    // A window without a settings file starts as always, whatever another remembered.
    MakeForm();
    EXPECT_EQ(form->size(), QSize(702, 506));
    EXPECT_FALSE(form->Grid().ShowGrid);
    EXPECT_EQ(form->Zone->Zoom().Exponent(), 0);
}

TEST_F(WindowMemoryTest, RecentProjectsListTheLastEightAndDropAMissingOne) {
    MakeRememberingForm();
    StartNewSheet();
    AddFiles({WriteImage("a.png", 4, 4)});
    EXPECT_FALSE(form->RecentMenu->menuAction()->isEnabled());
    for (int i = 1; i <= 9; ++i) SaveProjectAs(File("p" + std::to_string(i) + ".tlp"));
    EXPECT_EQ(RecentCaptions(),
              (std::vector<std::string>{"&1 p9.tlp", "&2 p8.tlp", "&3 p7.tlp", "&4 p6.tlp", "&5 p5.tlp",
                                        "&6 p4.tlp", "&7 p3.tlp", "&8 p2.tlp"}));
    // Saving one again brings it to the top, once.
    SaveProjectAs(File("p5.tlp"));
    EXPECT_EQ(RecentCaptions().front(), "&1 p5.tlp");
    EXPECT_EQ(RecentCaptions().size(), 8u);

    // The list outlives the window; a missing project is taken off it with a message.
    MakeRememberingForm();
    EXPECT_EQ(RecentCaptions().size(), 8u);
    std::filesystem::remove(File("p9.tlp"));
    form->RecentMenu->actions()[1]->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("p9.tlp"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(RecentCaptions().size(), 7u);
    EXPECT_EQ(RecentCaptions()[1], "&2 p8.tlp");

    // An entry opens its project, after the unsaved-changes prompt.
    StartNewSheet();
    AddFiles({WriteImage("b.png", 4, 4)});
    ui.questionAnswers.push_back(Answer::No);
    form->RecentMenu->actions()[0]->trigger();
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"a"});
    EXPECT_EQ(doc().FileName, "p5.tlp");
}

TEST_F(WindowMemoryTest, SaveProposesTheProjectsNameAndTheStatusBarShowsItsState) {
    EXPECT_EQ(form->ProjectState->text().toStdString(), "Untitled");
    StartNewSheet();
    AddFiles({WriteImage("a.png", 4, 4)});
    EXPECT_EQ(form->ProjectState->text().toStdString(), "Untitled (unsaved changes)");

    SaveProjectAs(File("first.tlp"));
    EXPECT_EQ(ui.saveRequests.back().initialName, "") << "nothing to propose yet";
    EXPECT_EQ(ui.saveRequests.back().kind, FileKind::Projects);
    EXPECT_EQ(form->ProjectState->text().toStdString(), "first.tlp");
    const std::string caption = form->windowTitle().toStdString();

    AddFiles({WriteImage("b.png", 4, 4)});
    EXPECT_EQ(form->ProjectState->text().toStdString(), "first.tlp (unsaved changes)");
    ui.saveAnswers.push_back(std::nullopt);
    form->SavePrj->trigger();
    EXPECT_EQ(ui.saveRequests.back().initialName, File("first.tlp"));
    EXPECT_EQ(form->windowTitle().toStdString(), caption) << "the caption stays as it is";

    // Each kind of file dialog says its kind, so that it opens where that kind was last chosen.
    EXPECT_EQ(ui.openRequests.back().kind, FileKind::Images);
    ui.saveAnswers.push_back(std::nullopt);
    form->ExportZIPPack->trigger();
    EXPECT_EQ(ui.saveRequests.back().kind, FileKind::Exports);
}

// The real file dialog opens in the folder last chosen for its kind, and only for that kind.
TEST_F(WindowMemoryTest, EachKindOfFileDialogOpensInItsOwnLastFolder) {
    std::filesystem::create_directories(File("exports"));
    auto settings = std::make_shared<RememberedSettings>(QString::fromStdString(File("settings.ini")));
    QtUserInteraction dialogs;
    dialogs.SetRememberedSettings(settings);
    const QString exports = QString::fromStdString(File("exports"));

    // Chooses a file in the exports folder the first time, then only looks where it opened.
    QStringList openedIn;
    auto answer = [&](const QString& choose) {
        QTimer::singleShot(0, [&openedIn, choose] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            openedIn << QDir(dialog->directory()).absolutePath();
            if (choose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(choose);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
    };
    FileDialogRequest request;
    request.filter = "ZIP Archives (*.zip)|*.zip";
    request.kind = FileKind::Exports;
    answer(exports + QStringLiteral("/out.zip"));
    EXPECT_EQ(dialogs.ChooseFileToSave(request), File("exports") + "/out.zip");

    answer(QString());
    EXPECT_EQ(dialogs.ChooseFileToSave(request), std::nullopt);
    request.kind = FileKind::Projects;
    answer(QString());
    dialogs.ChooseFileToSave(request);
    ASSERT_EQ(openedIn.size(), 3);
    EXPECT_EQ(openedIn[1], exports);
    EXPECT_NE(openedIn[2], exports) << "projects have a folder of their own";
}

}  // namespace
}  // namespace tl::apptest
