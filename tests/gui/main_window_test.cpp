// The main window as a whole: its state at start-up, the enabling rules, closing with the
// unsaved-changes prompt, the small commands and the general error report.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "gui/about_form.h"
#include "gui/code_form.h"
#include "gui/eximages_form.h"
#include "gui/grid_form.h"
#include "gui/load_form.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

// One expected menu entry. For a separator only the kind is compared, and its other fields are
// ignored apart from the caption, which labels the trace.
struct EntryRow {
    const char* name;  // "-" for a separator
    const char* caption;
    const char* shortcut;
    bool enabled;
};

void ExpectMenu(QMenu* menu, const std::vector<EntryRow>& rows) {
    const QList<QAction*> actions = menu->actions();
    // Must stop here on a mismatch, since the loop uses one index for both lists. The ASSERT
    // leaves only this helper; the calling test goes on to its next menu.
    ASSERT_EQ(actions.size(), qsizetype(rows.size())) << menu->title().toStdString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QAction* action = actions[qsizetype(i)];
        SCOPED_TRACE(rows[i].caption);
        if (std::string(rows[i].name) == "-") {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->objectName().toStdString(), rows[i].name);
        EXPECT_EQ(action->text().toStdString(), rows[i].caption);
        // shortcut() gives the primary key sequence alone, and an empty one reads as "". Further
        // sequences need a check of their own, as for RedoItem below.
        EXPECT_EQ(action->shortcut().toString().toStdString(), rows[i].shortcut);
        EXPECT_EQ(action->isEnabled(), rows[i].enabled);
        EXPECT_FALSE(action->icon().isNull());
    }
}

// Checks the window as SetUp leaves it: no sheet started, no answers queued, never shown.
TEST_F(MainFormTest, StartsWithItsCommandTableHiddenPanelsAndUntitledStatus) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Tessaloom Demo v1.1");
    EXPECT_EQ(form->size(), QSize(702, 506));
    EXPECT_EQ(form->font().pixelSize(), 12);
    EXPECT_EQ(form->StatusText(), "Tessaloom v1.0 - Untitled CSS");
    EXPECT_EQ(form->FileMenu->title().toStdString(), "File");
    EXPECT_EQ(form->EditMenu->title().toStdString(), "Edit");
    EXPECT_EQ(form->HelpMenu->title().toStdString(), "Help");

    ExpectMenu(form->FileMenu, {{"MakeNew", "&New sprite sheet...", "Ctrl+N", true},
                                {"-", "", "", true},
                                {"SavePrj", "Save Project", "", false},
                                {"LoadPrj", "Open Project", "", true},
                                {"RecentProjects", "Recent Projects", "", false},
                                {"-", "", "", true},
                                {"ExportCSSCode", "Export &CSS/HTML Code", "Ctrl+H", false},
                                {"ExportZIPPack", "Export &ZIP Archive", "Ctrl+Z", false},
                                {"ExportImage", "&Export sprite sheet", "Ctrl+S", false},
                                {"-", "", "", true},
                                {"CloseApp", "&Quit", "Ctrl+Q", true}});
    // Ctrl+Z belongs to ExportZIPPack in the File menu, so Undo has to answer to another key: Qt
    // treats a sequence shared by two enabled actions as ambiguous and triggers neither.
    ExpectMenu(form->EditMenu, {{"UndoItem", "Undo", "Alt+Backspace", false},
                                {"RedoItem", "Redo", "Ctrl+Shift+Z", false},
                                {"-", "", "", true},
                                {"InsertLayer", "&Add Sprite Layer", "Ctrl+I", false},
                                {"DelLayerItem", "&Remove Sprite Layer", "Ctrl+D", false},
                                {"-", "", "", true},
                                {"ConfigGrid", "Configure &Grid", "F4", true},
                                {"ProjectOptions", "&Project Properties", "F2", false},
                                {"ArrangeSprites", "Arrange Sprites...", "Ctrl+R", false},
                                {"StylesheetOptions", "&Stylesheet Options...", "", false},
                                {"-", "", "", true},
                                {"MenuItem3", "Open Calculator", "", true}});
    ExpectMenu(form->HelpMenu, {{"OpenHelp", "Show &Help...", "F1", true},
                                {"ShowAboutBox", "About...", "", true},
                                {"-", "", "", true},
                                {"OpenWWW", "Website", "", true},
                                {"OpenFB", "&Facebook", "", true}});

    // isHidden is asked rather than isVisible because the window itself is not shown: isVisible
    // would be false for every child, including panels that nobody hid.
    EXPECT_TRUE(form->SpritePanel->isHidden());
    EXPECT_TRUE(form->SheetPanel->isHidden());
    EXPECT_FALSE(form->AddLayer->isEnabled());
    EXPECT_FALSE(form->DelLayer->isEnabled());
    EXPECT_EQ(form->SpritePanel->width(), 192);
    EXPECT_EQ(form->SheetPanel->width(), 177);
    EXPECT_EQ(form->Zone->size(), QSize(512, 512));
    EXPECT_EQ(form->SheetScrollArea->widget(), form->Zone);
    EXPECT_EQ(form->Zone->pos(), QPoint(0, 0));
    EXPECT_EQ(form->SheetWidthField->minimum(), 32);
    EXPECT_EQ(form->SheetWidthField->maximum(), 2048);
    // Positions may be negative, as far as the largest sheet size in either direction, so a sprite
    // can lie partly or wholly off the sheet.
    EXPECT_EQ(form->PosX->minimum(), -2048);
    EXPECT_EQ(form->PosY->maximum(), 2048);
    EXPECT_FALSE(form->NameBox->toolTip().isEmpty());

    // The other windows exist from the start, created in this order after the main window.
    std::vector<std::string> windows;
    // children() lists direct children in the order they were attached, so keeping just the
    // dialogs gives their order of creation.
    for (QObject* child : form->children()) {
        if (auto* dialog = qobject_cast<QDialog*>(child))
            windows.push_back(dialog->objectName().toStdString());
    }
    // The first three names are read from the form itself, so for those the comparison checks the
    // place in the order and not the spelling.
    const std::vector<std::string> order = {form->GridBox->objectName().toStdString(),
                                            form->SpritesBox->objectName().toStdString(),
                                            form->CodeBox->objectName().toStdString(),
                                            "NewBox",
                                            "StylesheetBox",
                                            "LoadBox",
                                            "AboutBox"};
    EXPECT_EQ(windows, order);
    // The first sequence is the primary one, which ExpectMenu has already compared; this adds the
    // second, Ctrl+Y, and fixes their order.
    EXPECT_EQ(form->RedoItem->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                   QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    EXPECT_EQ(form->NewBox->windowTitle().toStdString(), "Project Properties");
    EXPECT_EQ(form->NewBox->size(), QSize(446, 381));
    EXPECT_EQ(form->LoadBox->windowTitle().toStdString(), "LoadBox");
    EXPECT_EQ(form->AboutBox->windowTitle().toStdString(), "About...");
    EXPECT_EQ(form->GridBox->windowTitle().toStdString(), "Configure Grid");

    // Disabled entries run nothing, shortcuts included.
    form->InsertLayer->trigger();
    form->ProjectOptions->trigger();
    form->ArrangeSprites->trigger();
    // Had one of the handlers run, it would have left a trace here, as a request for files or as a
    // modal dialog.
    EXPECT_TRUE(ui.openRequests.empty());
    EXPECT_TRUE(ui.modalDialogs.empty());
}

TEST_F(MainFormTest, ExportsFollowTheSpritesAndSaveProjectStaysOnceThereWereAny) {
    // Emitted by hand in place of a user opening the menu. Doing it on the empty window first
    // makes sure that a state settled at that moment does not stick once sprites arrive.
    emit form->FileMenu->aboutToShow();
    EXPECT_FALSE(form->ExportCSSCode->isEnabled());
    EXPECT_FALSE(form->ExportZIPPack->isEnabled());
    EXPECT_FALSE(form->ExportImage->isEnabled());
    EXPECT_FALSE(form->SavePrj->isEnabled());

    StartNewSheet();
    EXPECT_TRUE(form->InsertLayer->isEnabled());
    EXPECT_TRUE(form->AddLayer->isEnabled());
    EXPECT_TRUE(form->ProjectOptions->isEnabled());
    EXPECT_FALSE(form->SheetPanel->isHidden());
    EXPECT_FALSE(form->ArrangeSprites->isEnabled()) << "nothing to arrange yet";
    AddFiles({WriteImage("a.png", 10, 10)});
    EXPECT_TRUE(form->ArrangeSprites->isEnabled());
    EXPECT_TRUE(form->DelLayerItem->isEnabled());
    EXPECT_TRUE(form->DelLayer->isEnabled());
    // The menu was opened on the empty sheet; the shortcuts work without opening it again.
    EXPECT_TRUE(form->ExportImage->isEnabled());
    EXPECT_TRUE(form->ExportCSSCode->isEnabled());
    EXPECT_TRUE(form->ExportZIPPack->isEnabled());
    EXPECT_TRUE(form->SavePrj->isEnabled());

    // Opening the menu again must agree with what adding the sprite has already enabled.
    emit form->FileMenu->aboutToShow();
    EXPECT_TRUE(form->ExportCSSCode->isEnabled());
    EXPECT_TRUE(form->ExportZIPPack->isEnabled());
    EXPECT_TRUE(form->ExportImage->isEnabled());
    EXPECT_TRUE(form->SavePrj->isEnabled());

    // Removes the only sprite. The commands that need one go back to disabled, while SavePrj and
    // InsertLayer keep their state.
    form->DelLayerItem->trigger();
    EXPECT_EQ(doc().SpriteCount(), 0);
    EXPECT_FALSE(form->ArrangeSprites->isEnabled());
    EXPECT_FALSE(form->DelLayerItem->isEnabled());
    EXPECT_FALSE(form->DelLayer->isEnabled());
    EXPECT_TRUE(form->SpritePanel->isHidden());
    EXPECT_FALSE(form->ExportZIPPack->isEnabled());
    EXPECT_TRUE(form->SavePrj->isEnabled()) << "once seen with sprites, Save Project stays";
    EXPECT_TRUE(form->InsertLayer->isEnabled());
}

TEST_F(MainFormTest, ClosingAsksOnlyAboutModifiedSpritesAndStaysOpenUnlessSavedOrDiscarded) {
    // One way of closing: the replies to the prompt and to the save dialog, then whether the
    // window closes and whether the document still counts as modified. An empty answers list also
    // means that no prompt may appear.
    struct Case {
        const char* what;
        bool withSprite;
        std::vector<Answer> answers;
        std::vector<std::optional<std::string>> saves;
        bool closes;
        bool modifiedAfter;
    };
    const std::string saved = File("closing.tlp");
    // Only a successful save clears the modified flag; discarding closes the window with the flag
    // still set. The failing save must stay last, because MakeForm replaces ui on each pass and
    // the error count after the loop sees the final case alone.
    const std::vector<Case> cases = {
        {"modified without sprites: no question", false, {}, {}, true, true},
        {"No discards", true, {Answer::No}, {}, true, true},
        {"Cancel stays", true, {Answer::Cancel}, {}, false, true},
        {"Yes, save cancelled, stays", true, {Answer::Yes}, {std::nullopt}, false, true},
        {"Yes, saved, closes", true, {Answer::Yes}, {saved}, true, false},
        {"Yes, save fails, stays", true, {Answer::Yes}, {File("missing/folder/x.tlp")}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window and new answers for each case, so the counts of questions below start from
        // zero. The scratch folder is kept, which is why the saved project can still be looked up
        // after the loop.
        MakeForm();
        StartNewSheet();
        if (c.withSprite) AddFiles({WriteImage("one.png", 8, 8)});
        // Set by hand so that the case without a sprite counts as modified too.
        doc().Modified = true;
        ui.questionAnswers.assign(c.answers.begin(), c.answers.end());
        ui.saveAnswers.assign(c.saves.begin(), c.saves.end());
        int closedSignals = 0;
        // Connected just before the command, so the count covers this one attempt to close.
        QObject::connect(form.get(), &TMainForm::closed, [&closedSignals] { ++closedSignals; });
        form->CloseApp->trigger();
        EXPECT_EQ(closedSignals, c.closes ? 1 : 0);
        // Closing does not destroy the form, which the fixture owns, so its document can still be
        // read here.
        EXPECT_EQ(doc().Modified, c.modifiedAfter);
        // Checked on every pass, since the next MakeForm would discard unused answers before
        // TearDown could notice them.
        EXPECT_TRUE(ui.AllAnswersUsed());
        if (!c.answers.empty()) {
            // Exactly one prompt, even when the save that follows it is cancelled or fails.
            ASSERT_EQ(ui.questions.size(), 1u);
            EXPECT_EQ(ui.questions[0].caption, "Modified project");
            EXPECT_EQ(ui.questions[0].text, "Your project has been modified.\rDo you want to save changes?");
        } else {
            EXPECT_TRUE(ui.questions.empty());
        }
    }
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(ui.errors.size(), 1u) << "the failed save is reported";
}

TEST_F(MainFormTest, SmallCommandsReachHelpAddressesCalculatorAboutAndHint) {
    // The scratch folder is the program folder and holds no guide yet, so the command can only
    // report that help is missing.
    form->OpenHelp->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "App component missing");
    EXPECT_EQ(ui.messages[0].text,
              "Missing help file! I can't find the \"tessaloom.chm\"\r"
              "Well it could be worse,but I guess you should reinstall program.");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(ui.openedDocuments.empty());

    // The guide as a build tree holds it, beside the program.
    std::filesystem::create_directories(File("guide"));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the command looks for it.
    std::ofstream(File("guide/index.html")) << "guide";
    form->OpenHelp->trigger();
    ASSERT_EQ(ui.openedDocuments.size(), 1u);
    EXPECT_EQ(ui.openedDocuments[0], File("guide/index.html"));
    // Still the one message from before: the second call found the guide, so the first failure was
    // not remembered.
    EXPECT_EQ(ui.messages.size(), 1u);

    form->OpenWebsite->trigger();
    form->OpenFacebook->trigger();
    form->OpenCalculator->trigger();
    EXPECT_EQ(ui.calculatorStarts, 1);

    // The About box's Website button opens the site and leaves the box open until OK.
    ui.WhenModal([](QDialog& dialog) {
        auto& about = static_cast<TAboutBox&>(dialog);
        about.WebsiteButton->click();
        // 0 is the result of a dialog that has not been finished with acceptance, so the Website
        // button must not have accepted the box.
        EXPECT_EQ(about.result(), 0);
        about.OkButton->click();
        return about.result();
    });
    form->ShowAboutBox->trigger();
    EXPECT_EQ(ui.modalDialogs, std::vector<std::string>{"AboutBox"});
    // The three come from the website command, the Facebook command and the About box, in that
    // order. The first and third must therefore agree and the second must differ, which is checked
    // without spelling out an address.
    ASSERT_EQ(ui.openedAddresses.size(), 3u);
    EXPECT_EQ(ui.openedAddresses[0], ui.openedAddresses[2]);
    EXPECT_NE(ui.openedAddresses[0], ui.openedAddresses[1]);

    form->MovingHintsButton->click();
    // The missing-help message is still at index 0, so the hint is the second one.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].caption, "Tessaloom Demo");
    EXPECT_EQ(ui.messages[1].text,
              "*You can move layers freely by holding CTRL and draging\r\rby holding mouse Left button.\r"
              "*When padding is set the grid is ignored when\rusing a movement arrows above.");
}

TEST_F(MainFormTest, HelpFindsTheGuideWhereAnInstallPutsIt) {
    // The program sits in usr/bin and the guide in usr/share/doc/tessaloom/guide, so the search
    // has to go up one level from the program folder and down again.
    std::filesystem::create_directories(File("usr/bin"));
    std::filesystem::create_directories(File("usr/share/doc/tessaloom/guide"));
    std::ofstream(File("usr/share/doc/tessaloom/guide/index.html")) << "guide";
    AppEnvironment installed;
    installed.programFolder = File("usr/bin");
    // A second window is needed because the fixture's own was built with the scratch folder as its
    // program folder. Both share ui, so its records must still be empty at this point.
    TMainForm installedForm(ui, installed);
    installedForm.OpenHelp->trigger();
    EXPECT_TRUE(ui.messages.empty());
    // Compared as text, so the path has to arrive without a ".." step, even though such a path
    // would lead to the same file.
    EXPECT_EQ(ui.openedDocuments, std::vector<std::string>{File("usr/share/doc/tessaloom/guide/index.html")});
}

TEST_F(MainFormTest, ErrorReportGoesOnWithOkAndEndsTheProgramWithCancel) {
    StartNewSheet();
    AddFiles({WriteImage("a.png", 4, 4)});
    // The parent folders do not exist, so writing the archive fails after a name has been chosen.
    ui.saveAnswers.push_back(File("no/such/folder/pack.zip"));
    form->ExportZIPPack->trigger();
    ASSERT_EQ(ui.errors.size(), 1u);
    // The report has to name the file that could not be written.
    EXPECT_NE(ui.errors[0].find("pack.zip"), std::string::npos) << ui.errors[0];
    // OK went on: the window still works.
    form->MoveRight->click();
    EXPECT_EQ(doc().Sprite(0).X, 32);

    // The child process runs this test again from the start, and its SetUp empties the scratch
    // folder, whose name depends on the test name alone. Nothing after the death test may rely on
    // files written before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The answers are queued inside the statement, so only the child has them; queued outside,
    // they would stay unused in the parent and fail the check in TearDown. Exit code 0 differs
    // from EXIT_FAILURE, so an export that returned would fail the test.
    EXPECT_EXIT(
        {
            ui.errorAnswers.push_back(false);
            ui.saveAnswers.push_back(File("no/such/folder/pack.zip"));
            form->ExportZIPPack->trigger();
            std::exit(0);  // not reached when Cancel ends the program
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

}  // namespace
}  // namespace tl::apptest
