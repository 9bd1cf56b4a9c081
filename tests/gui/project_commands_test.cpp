// Save Project, Open Project, the ZIP package and the unsaved-changes prompt of New and Open,
// run through the main window's menu entries.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <fstream>

#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

// Reads in binary mode so the signature checks see the bytes as stored. A file that can't be
// opened gives an empty string, so a missing output shows up as a failed comparison and not as an
// exception.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain copy of one sprite's comparable properties. The defaulted comparison goes member by
// member, and the expected values in the tests are positional, so the field order matters.
struct SpriteFacts {
    std::string imageName, name;
    int x, y, width, height;
    friend bool operator==(const SpriteFacts&, const SpriteFacts&) = default;
};

// Returns copies in the document's sprite order. A snapshot therefore outlives later edits or a
// rebuilt form, and comparing two of them also catches a changed order.
std::vector<SpriteFacts> Facts(const SheetDocument& document) {
    std::vector<SpriteFacts> facts;
    for (const SpriteLayer& s : document.Sprites())
        facts.push_back({s.ImageName, s.Name, s.X, s.Y, s.width(), s.height()});
    return facts;
}

// Everything a failed open must leave as it was.
struct VisibleState {
    // Capture() fills these members by position. A member added or moved here needs the same
    // change there, or neighbours of the same type swap unnoticed.
    std::vector<SpriteFacts> sprites;
    std::vector<std::string> rows;
    // The zone size comes from the document and the field size from the spin boxes. They are kept
    // apart because they may differ: a 3000 wide sheet shows 2048 in its field.
    int zoneW, zoneH, fieldW, fieldH, pad;
    std::string className, css, fileName, status, prefixField, codeField;
    bool vertical, modified, verticalField, addEnabled;
    int padField;
    // QImage compares by content, so equality here means the same picture, not the same image
    // object.
    QImage view;
    friend bool operator==(const VisibleState&, const VisibleState&) = default;
};

class ProjectCommandsTest : public MainFormTest {
protected:
    // "Save Project", reached through the File menu (opening it enables the entry).
    void SaveProjectAs(const std::string& path) {
        // A disabled QAction ignores trigger(), so without this signal the save might never run
        // and the queued answer would be left over.
        emit form->FileMenu->aboutToShow();
        // The save dialog is answered from inside trigger(), so its answer has to be queued first.
        // An empty queue counts as a test failure and acts like a cancelled dialog.
        ui.saveAnswers.push_back(path);
        form->SavePrj->trigger();
    }

    // Renders pending changes before anything is read, so that the grabbed picture belongs to the
    // same state as the values beside it. The braces follow the declaration order of VisibleState,
    // with the padding field and the picture last.
    VisibleState Capture() {
        form->Zone->RenderIfDirty();
        return {Facts(doc()),
                ListCaptions(),
                doc().ZoneW(),
                doc().ZoneH(),
                form->SheetWidthField->value(),
                form->SheetHeightField->value(),
                doc().Pad,
                doc().Class,
                doc().CSS,
                doc().FileName,
                form->StatusText(),
                form->NewBox->ClassPrefixEdit->text().toStdString(),
                form->NewBox->ExtraCodeEdit->text().toStdString(),
                doc().Vertical,
                doc().Modified,
                form->NewBox->VerticalCheck->isChecked(),
                form->InsertLayer->isEnabled(),
                form->NewBox->PaddingField->value(),
                form->Zone->grab().toImage()};
    }

    // A sheet with three sprites, one renamed and one moved off the sheet.
    void BuildSheet() {
        StartNewSheet({.width = 300,
                       .height = 200,
                       .pad = 3,
                       .vertical = false,
                       .prefix = "ic-",
                       .extra = "display:block;"});
        AddFiles({WriteImage("red.png", 40, 30, {255, 0, 0, 255}),
                  WriteImage("green.png", 20, 20, {0, 255, 0, 128}),
                  WriteImage("blue.png", 10, 50, {0, 0, 255, 255})});
        // The name and position fields act on the selected row, so each selection must come before
        // its edits. Row 1 is the green sprite and row 2 the blue one.
        SelectRow(1);
        form->NameBox->setText(QStringLiteral("hero one"));
        SelectRow(2);
        form->PosX->setValue(-5);
        form->PosY->setValue(700);
    }
};

TEST_F(ProjectCommandsTest, SaveThenOpenRestoresSpritesSettingsFieldsAndStatus) {
    BuildSheet();
    const std::vector<SpriteFacts> before = Facts(doc());
    // With padding 3 the second sprite starts right of the first at 0 + 40 + 3 = 43. The blue one
    // has the position typed in by BuildSheet, which lies outside the 300 x 200 sheet and must
    // still survive the round trip.
    ASSERT_EQ(before, (std::vector<SpriteFacts>{{"red.png", "red", 0, 0, 40, 30},
                                                {"green.png", "hero one", 43, 0, 20, 20},
                                                {"blue.png", "blue", -5, 700, 10, 50}}));
    emit form->FileMenu->aboutToShow();
    ASSERT_TRUE(form->SavePrj->isEnabled());

    // A save that fails keeps the changes marked and the status as it was.
    ui.saveAnswers.push_back(File("missing/dir/sheet.tlp"));
    form->SavePrj->trigger();
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(doc().Modified);
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1:  Untitled CSS");
    EXPECT_EQ(doc().FileName, "");

    const std::string path = File("sheet.tlp");
    ui.saveAnswers.push_back(path);
    form->SavePrj->trigger();
    // The failed attempt was recorded as well, so the successful save is the second request, index
    // 1.
    ASSERT_EQ(ui.saveRequests.size(), 2u);
    EXPECT_EQ(ui.saveRequests[1].filter, "Tessaloom Projects(*.tlp)|*.tlp");
    EXPECT_EQ(ui.saveRequests[1].defaultExtension, ".tlp");
    EXPECT_EQ(ui.saveRequests[1].initialName, "");
    EXPECT_TRUE(ui.saveRequests[1].confirmOverwrite);
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(doc().FileName, "sheet.tlp");
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: sheet.tlp");
    // Checks just the four leading bytes; the rest of the content is proved by opening the file
    // again below.
    EXPECT_EQ(ReadAll(path).substr(0, 4), "PACK");

    // Another sheet with other settings, then the saved one back.
    StartNewSheet({.width = 64, .height = 64, .pad = 9, .vertical = true, .prefix = "x-", .extra = ""});
    AddFiles({WriteImage("other.png", 5, 5)});
    // The added sprite leaves the new sheet modified, so Open asks first. No drops those changes
    // and goes on to the file dialog.
    ui.questionAnswers.push_back(Answer::No);
    ui.openAnswers.push_back(std::vector<std::string>{path});
    form->LoadPrj->trigger();
    // Adding files goes through the open dialog too: one request from BuildSheet, one for
    // other.png and then the project, which is index 2.
    ASSERT_EQ(ui.openRequests.size(), 3u);
    EXPECT_EQ(ui.openRequests[2].filter, "Tessaloom Project(*.tlp)|*.tlp");
    EXPECT_EQ(ui.openRequests[2].defaultExtension, ".tlp");
    EXPECT_FALSE(ui.openRequests[2].allowMultiple);

    EXPECT_EQ(Facts(doc()), before);
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"red", "hero one", "blue"}));
    // BuildSheet left row 2 selected before the save, yet an opened project starts with no
    // selection and a hidden sprite panel.
    EXPECT_EQ(doc().SelectedIndex(), std::nullopt);
    EXPECT_TRUE(form->SpritePanel->isHidden());
    EXPECT_EQ(doc().ZoneW(), 300);
    EXPECT_EQ(doc().ZoneH(), 200);
    EXPECT_EQ(form->SheetWidthField->value(), 300);
    EXPECT_EQ(form->Zone->size(), QSize(300, 200));
    EXPECT_EQ(doc().Pad, 3);
    EXPECT_EQ(doc().Class, "ic-");
    EXPECT_EQ(doc().CSS, "display:block;");
    EXPECT_FALSE(doc().Vertical);
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(doc().FileName, "sheet.tlp");
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: sheet.tlp");
    // The Project Properties dialog shows the opened settings, but still its own size.
    EXPECT_EQ(form->NewBox->PaddingField->value(), 3);
    EXPECT_EQ(form->NewBox->ClassPrefixEdit->text().toStdString(), "ic-");
    EXPECT_EQ(form->NewBox->ExtraCodeEdit->text().toStdString(), "display:block;");
    EXPECT_FALSE(form->NewBox->VerticalCheck->isChecked());
    EXPECT_EQ(form->NewBox->SheetWidthField->value(), 64);

    // Opening on a fresh start enables what New would.
    MakeForm();
    // No question answer is queued here, so a prompt on an untouched form would fail the test.
    ui.openAnswers.push_back(std::vector<std::string>{path});
    form->LoadPrj->trigger();
    EXPECT_EQ(Facts(doc()), before);
    EXPECT_TRUE(form->InsertLayer->isEnabled());
    EXPECT_TRUE(form->AddLayer->isEnabled());
    EXPECT_TRUE(form->ProjectOptions->isEnabled());
    EXPECT_FALSE(form->SheetPanel->isHidden());
}

// A sheet that grew past the fields' range opens whole; the fields show what they can.
TEST_F(ProjectCommandsTest, OpenedSizeIsKeptBeyondTheFieldsRange) {
    // With no padding, two sprites of 1500 side by side need 1500 + 0 + 1500 = 3000, which makes
    // the 100 wide sheet grow.
    StartNewSheet({.width = 100, .height = 100, .pad = 0, .vertical = false, .prefix = "s-", .extra = ""});
    AddFiles({WriteImage("wide.png", 1500, 10), WriteImage("wide2.png", 1500, 10)});
    ASSERT_EQ(doc().ZoneW(), 3000);
    const std::string path = File("wide.tlp");
    SaveProjectAs(path);
    // The streamed text is evaluated only when the assertion fails, so errors[0] is not read while
    // the list is empty.
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];

    MakeForm();
    ui.openAnswers.push_back(std::vector<std::string>{path});
    form->LoadPrj->trigger();
    EXPECT_EQ(doc().ZoneW(), 3000);
    EXPECT_EQ(doc().ZoneH(), 100);
    // The spin box stops at its maximum of 2048, and that clipped value must not find its way back
    // into the document, which keeps 3000.
    EXPECT_EQ(form->SheetWidthField->value(), 2048);
    EXPECT_EQ(doc().Sprite(1).X, 1500);
}

TEST_F(ProjectCommandsTest, AFailedOpenLeavesEverythingAsItWas) {
    BuildSheet();
    SaveProjectAs(File("kept.tlp"));
    SelectRow(0);
    // Makes the sheet differ from anything saved, as does the selection above, so an open that
    // resets part of the state before failing is noticed.
    form->SheetHeightField->setValue(250);
    // Cleared by hand so that Open goes straight to its file dialog; no answer for a question is
    // queued.
    doc().Modified = false;
    const VisibleState before = Capture();

    const std::string notPack = File("not_a_project.tlp");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the open reads it.
    std::ofstream(notPack, std::ios::binary) << "Definitely not a project archive, just text.";
    for (const std::string& path : {notPack, File("no_such_file.tlp")}) {
        SCOPED_TRACE(path);
        ui.openAnswers.push_back(std::vector<std::string>{path});
        form->LoadPrj->trigger();
        ASSERT_FALSE(ui.errors.empty());
        // The message must name the file of this round. As the two paths differ, an error left
        // from the first round can't satisfy the second.
        EXPECT_NE(ui.errors.back().find(path), std::string::npos) << ui.errors.back();
        EXPECT_TRUE(Capture() == before);
    }
    EXPECT_EQ(doc().SelectedIndex(), 0);
}

TEST_F(ProjectCommandsTest, OpeningAnEmptyFileResetsTheSheetFromTheDialogOnly) {
    BuildSheet();
    SaveProjectAs(File("named.tlp"));
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
    const std::string empty = File("empty.tlp");
    // Opening the stream is what creates the file; nothing is written, so it has zero bytes.
    std::ofstream(empty, std::ios::binary).flush();
    // Fills in the dialog and then rejects it. The values stay in its fields without reaching the
    // document, so finding 7, "e-" and "z" after the open shows that they were taken from the
    // dialog.
    ui.WhenModal([](QDialog& dialog) {
        Fill(static_cast<TNewBox&>(dialog),
             {.width = 10, .height = 10, .pad = 7, .prefix = "e-", .extra = "z"});
        return int(QDialog::Rejected);
    });
    form->ProjectOptions->trigger();

    ui.openAnswers.push_back(std::vector<std::string>{empty});
    form->LoadPrj->trigger();
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(doc().SpriteCount(), 0);
    EXPECT_EQ(form->LayerList->count(), 0);
    EXPECT_EQ(doc().Pad, 7);
    EXPECT_EQ(doc().Class, "e-");
    EXPECT_EQ(doc().CSS, "z");
    EXPECT_EQ(doc().ZoneW(), 300) << "the sheet keeps its size";
    // The empty file succeeds without an error but doesn't become the current project: the name of
    // the last save stays.
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: named.tlp");
    EXPECT_EQ(doc().FileName, "named.tlp");
}

TEST_F(ProjectCommandsTest, PromptOfNewAndOpenStopsWhenTheChangesWereNotSaved) {
    struct Case {
        const char* what;
        bool viaOpen;
        Answer answer;
        std::optional<std::string> save;  // the save dialog's answer after Yes
        bool goesOn;                      // the New or open dialog is shown
    };
    const std::vector<Case> cases = {
        {"New: Cancel", false, Answer::Cancel, std::nullopt, false},
        {"New: Yes, save cancelled", false, Answer::Yes, std::nullopt, false},
        {"New: Yes, save fails", false, Answer::Yes, std::string("no/dir/x.tlp"), false},
        {"New: Yes, saved", false, Answer::Yes, std::string("saved.tlp"), true},
        {"New: No", false, Answer::No, std::nullopt, true},
        {"Open: Cancel", true, Answer::Cancel, std::nullopt, false},
        {"Open: Yes, save cancelled", true, Answer::Yes, std::nullopt, false},
        {"Open: Yes, saved", true, Answer::Yes, std::string("saved.tlp"), true},
        {"Open: No", true, Answer::No, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeForm();
        StartNewSheet();
        AddFiles({WriteImage("keep.png", 12, 12)});
        ASSERT_TRUE(doc().Modified);
        // Exactly the answers a case should consume are queued. One too few fails inside
        // ScriptedInteraction, one too many fails the AllAnswersUsed check, so together they pin
        // down which dialogs appear.
        ui.questionAnswers.push_back(c.answer);
        if (c.answer == Answer::Yes)
            ui.saveAnswers.push_back(c.save ? std::optional(File(*c.save)) : std::nullopt);
        // The dialog the command goes on to is cancelled: the sheet stays as the prompt left it.
        if (c.goesOn && c.viaOpen) ui.openAnswers.push_back(std::nullopt);
        if (c.goesOn && !c.viaOpen) ui.CloseNextModal(QDialog::Rejected);
        (c.viaOpen ? form->LoadPrj : form->MakeNew)->trigger();
        EXPECT_TRUE(ui.AllAnswersUsed());
        EXPECT_EQ(doc().SpriteCount(), 1);
        // Discarding only counts once something replaced the changes.
        const bool saved = c.answer == Answer::Yes && c.save && c.goesOn;
        // After No the mark is still set, because the dialog that followed was cancelled and
        // nothing replaced the sheet. For "New: Yes, save fails" saved is false, so Modified must
        // be true.
        EXPECT_EQ(doc().Modified, !saved);
        if (saved) {
            EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: saved.tlp");
        }
    }
}

TEST_F(ProjectCommandsTest, ZipExportWritesThePackageThenClearsModifiedAndNamesItInTheStatus) {
    StartNewSheet();
    AddFiles({WriteImage("a.png", 16, 16)});
    const std::string status = form->StatusText();

    ui.saveAnswers.push_back(std::nullopt);
    form->ExportZIPPack->trigger();
    EXPECT_TRUE(doc().Modified);
    EXPECT_EQ(form->StatusText(), status);

    const std::string notZip = File("taken.zip");
    // An existing file that isn't an archive makes the export fail. Its content, the modified mark
    // and the status must all stay as they were.
    std::ofstream(notZip, std::ios::binary) << "plain text, not an archive";
    ui.saveAnswers.push_back(notZip);
    form->ExportZIPPack->trigger();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "Unhandled Archive Type");
    EXPECT_EQ(ReadAll(notZip), "plain text, not an archive");
    EXPECT_TRUE(doc().Modified);
    EXPECT_EQ(form->StatusText(), status);

    const std::string path = File("pack.zip");
    ui.saveAnswers.push_back(path);
    form->ExportZIPPack->trigger();
    // The cancelled and the failed export each recorded a request, so the successful one is index
    // 2.
    ASSERT_EQ(ui.saveRequests.size(), 3u);
    EXPECT_EQ(ui.saveRequests[2].filter, "ZIP Archives (*.zip)|*.zip");
    EXPECT_EQ(ui.saveRequests[2].defaultExtension, ".zip");
    EXPECT_TRUE(ui.saveRequests[2].confirmOverwrite);
    EXPECT_EQ(ReadAll(path).substr(0, 2), "PK");
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: pack.zip/sprites.css");

    // No question on closing after the export.
    int closedSignals = 0;
    QObject::connect(form.get(), &TMainForm::closed, [&closedSignals] { ++closedSignals; });
    form->close();
    EXPECT_EQ(closedSignals, 1);
    // The list covers the whole test, so this also shows that none of the three exports asked a
    // question.
    EXPECT_TRUE(ui.questions.empty());
}

}  // namespace
}  // namespace tl::apptest
