/*
 * Drives the code window through its buttons and methods and checks what reaches the clipboard,
 * the disk, the status line and the document's Modified flag. The fixture holds a small sheet, a
 * scripted user interaction that answers the save dialogs and records requests and errors, and the
 * window itself. A test queues its answers, runs its actions inside OpenAnd while the window is
 * open, and reads the records afterwards. Expected texts come from the same generators the program
 * uses, turned into the window's form with CR LF line breaks.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <string>

#include "base/error.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "gui/code_form.h"
#include "gui/dialog_test_support.h"
#include "gui/scripted_interaction.h"
#include "model/sheet_document.h"

namespace tl {
namespace {

using dialog_test::ReadWholeFile;
using dialog_test::ScratchFolder;

// Adding 16 to the window bits makes zlib expect a gzip header and trailer, so the checksum and
// length are verified as well. The loop empties the 4096-byte buffer until inflate returns
// something other than Z_OK. Only Z_STREAM_END counts as success: cut or damaged data yields the
// marker text, which cannot equal an expected stylesheet.
std::string Gunzip(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "<inflateInit2 failed>";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "<broken gzip>";
}

// True when every CR is followed by LF and every LF follows a CR.
bool OnlyCrLfBreaks(const std::string& text) {
    // The position is tested before the neighbour is read, so a CR at the very end or an LF at the
    // very start fails without reading outside the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

// Types at the end of a text box, the way a user adds a line.
void TypeAtEnd(QPlainTextEdit* box, const QString& text) {
    // textCursor returns a copy, so the moved cursor must be set back or the text would go in at
    // the old place.
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    box->insertPlainText(text);
}

// Drops the alpha byte. qRgb sets it to 255, so the expected colours are masked the same way
// before comparing.
QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00FFFFFF; }

constexpr Rgba kGreen{0, 160, 0, 255};

// The sheet is 40 x 30 with a green 8 x 8 sprite at the origin and a blue 4 x 4 one at (8, 8), so
// the two meet only at a corner and most of the sheet stays uncovered. Modified starts as true, so
// a command that clears it can be told from one that leaves it alone.
class CodeBoxTest : public ::testing::Test {
protected:
    CodeBoxTest() {
        document.Class = "sprite-";
        document.ResizeSheet(40, 30);
        document.AddSprite(RgbaImage(8, 8, kGreen), "home.png", "home");
        const int mail = document.AddSprite(RgbaImage(4, 4, Rgba{0, 0, 255, 255}), "mail.png", "mail");
        document.MoveSprite(mail, 8, 8);
        document.Modified = true;
    }

    // Generated from the document at each call, so a test that needs the text of a certain moment
    // must keep the result.
    std::string CssText() const { return ToCodeBoxText(LinesToText(GenerateCSS(document))); }
    std::string HtmlText() const { return ToCodeBoxText(LinesToText(GenerateHTML(document))); }

    // Opens the window and runs `whileOpen` inside it, as the user would.
    void OpenAnd(const std::function<void()>& whileOpen) {
        // The callback is queued first because Open runs it before returning. Rejected closes the
        // window again, so the next OpenAnd is a new opening of the same box.
        ui.WhenModal([&](QDialog&) {
            whileOpen();
            return int(QDialog::Rejected);
        });
        box.Open();
    }

    // Members are built in this order and destroyed in reverse. The application must exist before
    // the first widget, and the document, the interaction and the status text must exist before
    // the box, which is given references to them.
    dialog_test::ApplicationReady application;
    SheetDocument document;
    apptest::ScriptedInteraction ui;
    std::string status = "before";
    TCodeBox box{document, ui, [this](const std::string& text) { status = text; }, nullptr};
    ScratchFolder folder;
};

TEST_F(CodeBoxTest, ShowsItsTabsAndTheTextsInCodeWindowForm) {
    EXPECT_EQ(box.windowTitle(), "Code Box");
    ASSERT_EQ(box.Tabs->count(), 3);
    EXPECT_EQ(box.Tabs->tabText(0), "PNG Spritesheet");
    EXPECT_EQ(box.Tabs->tabText(1), "CSS Code");
    EXPECT_EQ(box.Tabs->tabText(2), "HTML Code");
    EXPECT_EQ(box.SaveImageButton->text(), "Save Image");
    EXPECT_EQ(box.SaveCssButton->text(), "Save CSS");
    EXPECT_EQ(box.SaveGzipCssButton->text(), "Save Compressed CSS");
    EXPECT_EQ(box.CopyCssButton->text(), "Copy To Clipboard");
    EXPECT_EQ(box.SaveHtmlButton->text(), "Save HTML");
    EXPECT_FALSE(box.CssEdit->isReadOnly());

    const std::string html = folder.File("page.html");
    ui.saveAnswers = {html};
    OpenAnd([&] {
        EXPECT_EQ(box.Tabs->currentWidget(), box.CssTab);
        box.CopyCss();
        box.SaveHtmlButton->click();
    });

    ASSERT_EQ(ui.clipboard.size(), 1u);
    const std::string& css = ui.clipboard[0];
    EXPECT_EQ(css, CssText());
    // Spans the join of the two parts: the shared rule's selector list ends with the last sprite,
    // mail, and the rules per sprite begin with the first, home.
    EXPECT_NE(css.find(".sprite-mail\r\n{ display: block; background: url('sprite.png') no-repeat; }\r\n\r\n"
                       ".sprite-home { background-position: 0px 0px; width:8px; height:8px; }\r\n"),
              std::string::npos)
        << css;
    EXPECT_TRUE(OnlyCrLfBreaks(css));
    EXPECT_EQ(css.substr(css.size() - 2), "\r\n");

    const std::string page = ReadWholeFile(html);
    EXPECT_EQ(page, HtmlText());
    EXPECT_TRUE(OnlyCrLfBreaks(page));
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
    // Copying and saving the page touch neither the status line nor Modified.
    EXPECT_EQ(status, "before");
    EXPECT_TRUE(document.Modified);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(CodeBoxTest, EachCommandTakesTheEditedTextAndFollowsItsStatusAndModifiedRules) {
    const std::string added = "/* n\xC3\xA4he */";  // UTF-8 survives the box
    // The tests type a plain line feed, and the commands must give it out as CR LF like the rest
    // of the text.
    const std::string editedCss = CssText() + added + "\r\n";
    const std::string editedHtml = HtmlText() + added + "\r\n";

    // One command with its expected save request and effects. `check` receives the chosen path and
    // runs after the window has closed; a command without a save dialog has null for filter,
    // extension and file, and gets an empty path.
    struct Case {
        const char* name;
        std::function<void()> click;
        const char* filter;  // nullptr: no save dialog
        const char* extension;
        const char* file;
        std::function<void(const std::string& path)> check;
        std::string status;  // "before": unchanged
        bool modified;
    };
    const Case cases[] = {
        {"Save CSS", [&] { box.SaveCssButton->click(); }, "CSS Files(*.css)|*.css", ".css", "out.css",
         [&](const std::string& path) { EXPECT_EQ(ReadWholeFile(path), editedCss); },
         "Tessaloom v1.0 : out.css", false},
        {"Save Compressed CSS", [&] { box.SaveGzipCssButton->click(); }, "GZipped CSS|*.css.gz", ".css.gz",
         "out.css.gz",
         [&](const std::string& path) {
             const std::string gz = ReadWholeFile(path);
             ASSERT_GT(gz.size(), 20u);
             // The explicit length is needed because the bytes contain zeros, at which a string
             // built from the bare literal would stop.
             EXPECT_EQ(gz.substr(0, 10), std::string("\x1F\x8B\x08\x08\x00\x00\x00\x00\x02\x00", 10));
             // The name stored inside is style.css with its ending zero, ten bytes, although the
             // file chosen here is out.css.gz.
             EXPECT_EQ(gz.substr(10, 10), std::string("style.css\0", 10));
             EXPECT_EQ(Gunzip(gz), editedCss);
         },
         "before", true},
        {"Copy To Clipboard", [&] { box.CopyCssButton->click(); }, nullptr, nullptr, nullptr,
         [&](const std::string&) { EXPECT_EQ(ui.clipboard, std::vector<std::string>{editedCss}); }, "before",
         true},
        {"Save HTML", [&] { box.SaveHtmlButton->click(); }, "HTML Files(*.html)|*.html;*.htm;", ".html",
         "out.html", [&](const std::string& path) { EXPECT_EQ(ReadWholeFile(path), editedHtml); }, "before",
         true},
        {"Save Image", [&] { box.SaveImageButton->click(); },
         "Portable Network Graphic (*.png)|*.png|WebP Image (*.webp)|*.webp", ".png", "out.png",
         [&](const std::string& path) {
             const std::string png = ReadWholeFile(path);
             ASSERT_GT(png.size(), 33u);
             EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
             EXPECT_EQ(png.substr(12, 4), "IHDR");
             // After the 8-byte signature come the chunk's length and type, 4 bytes each, so the
             // width fills bytes 16 to 19 and the height 20 to 23, highest byte first. A sheet of
             // 40 x 30 needs only the last byte of each.
             EXPECT_EQ(png[19], 40);
             EXPECT_EQ(png[23], 30);
             EXPECT_EQ(png[24], 8);  // the package's 8-bit form, not the export dialog's 16-bit one
         },
         "Sprite sheet: out.png", false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one box, document and interaction, so what an earlier command left
        // behind is reset before each.
        status = "before";
        document.Modified = true;
        ui.clipboard.clear();
        ui.saveRequests.clear();
        const std::string path = c.file ? folder.File(c.file) : "";
        if (c.file) ui.saveAnswers = {path};
        OpenAnd([&] {
            // Both texts are edited in every case, whichever command follows, and each opening
            // starts from freshly generated texts, so the additions do not pile up.
            TypeAtEnd(box.CssEdit, QString::fromStdString(added) + "\n");
            TypeAtEnd(box.HtmlEdit, QString::fromStdString(added) + "\n");
            c.click();
        });
        c.check(path);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(document.Modified, c.modified);
        if (c.filter) {
            ASSERT_EQ(ui.saveRequests.size(), 1u);
            EXPECT_EQ(ui.saveRequests[0].filter, c.filter);
            EXPECT_EQ(ui.saveRequests[0].defaultExtension, c.extension);
            // Save Image proposes the last name used, so this holds for it only because its case
            // saves an image for the first time.
            EXPECT_EQ(ui.saveRequests[0].initialName, "");
            EXPECT_TRUE(ui.saveRequests[0].confirmOverwrite);
        } else {
            EXPECT_TRUE(ui.saveRequests.empty());
        }

        // Cancelling the save dialog does nothing at all.
        if (c.file) {
            // The file from the save above has to go first, or its presence would look like a
            // write after the cancel.
            std::filesystem::remove(path);
            status = "before";
            document.Modified = true;
            // An empty answer stands for a cancelled dialog.
            ui.saveAnswers = {std::nullopt};
            OpenAnd([&] { c.click(); });
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_EQ(status, "before");
            EXPECT_TRUE(document.Modified);
        }
    }
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(CodeBoxTest, FailedSavesAreReportedAndLeaveStatusAndModified) {
    const std::string png = folder.File("sheet.bmp");
    // Answers are used up in the order of the calls below. The first four lie under a path that is
    // a file, so writing fails; the fifth is in a writable folder and can fail only for its .bmp
    // ending.
    ui.saveAnswers = {folder.Unwritable("out.css"), folder.Unwritable("out.css.gz"),
                      folder.Unwritable("out.html"), folder.Unwritable("out.png"), png};
    OpenAnd([&] {
        box.SaveCss();
        box.SaveGzipCss();
        box.SaveHtml();
        box.SaveImage();
        box.SaveImage();  // a name that promises another format
    });
    ASSERT_EQ(ui.errors.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(ui.errors[i].find(folder.Blocker()), std::string::npos) << ui.errors[i];
    EXPECT_NE(ui.errors[4].find("sheet.bmp"), std::string::npos) << ui.errors[4];
    // The wrong format must be refused without leaving a file behind.
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(status, "before");
    EXPECT_TRUE(document.Modified);
}

TEST_F(CodeBoxTest, RemembersTheTabAndTheImageNameButRefillsTheTexts) {
    const std::string first = folder.File("first.png");
    // The first save succeeds and sets the remembered name; the second is cancelled and must not
    // clear it.
    ui.saveAnswers = {first, std::nullopt};
    OpenAnd([&] {
        box.SaveImage();
        box.SaveImage();  // proposes the last name; cancelled
        box.CssEdit->setPlainText("edited away");
        box.Tabs->setCurrentWidget(box.HtmlTab);
    });
    ui.saveAnswers = {std::nullopt};
    OpenAnd([&] {
        EXPECT_EQ(box.Tabs->currentWidget(), box.HtmlTab);
        // Copying works while the HTML tab is in front, and the clipboard then shows whether the
        // edited text was replaced on opening.
        box.CopyCss();
        box.SaveImage();
    });
    ASSERT_EQ(ui.saveRequests.size(), 3u);
    EXPECT_EQ(ui.saveRequests[0].initialName, "");
    EXPECT_EQ(ui.saveRequests[1].initialName, first);
    EXPECT_EQ(ui.saveRequests[2].initialName, first);
    EXPECT_EQ(ui.clipboard, std::vector<std::string>{CssText()});
    EXPECT_EQ(ui.modalDialogs.size(), 2u);
}

// A prefix of 64 KiB over 5000 sprites would make a stylesheet of over 300 MiB: the window
// refuses before it generates anything and never opens.
TEST_F(CodeBoxTest, TextsThatWouldPassTheSizeBoundAreRefusedBeforeTheWindowOpens) {
    // With the fixture's two sprites this makes 5002. One copy of the prefix for each is already
    // about 312 MiB, past the limit of 256.
    for (int i = 0; i < 5000; ++i) document.AddSprite(RgbaImage(1, 1), "s.png", "s");
    document.Class = std::string(64 * 1024, 'p');
    EXPECT_THROW(box.Open(), Error);
    EXPECT_TRUE(ui.modalDialogs.empty());
    // The box has not been opened before in this test, so any text here would have been generated
    // by the refused call.
    EXPECT_TRUE(box.CssEdit->toPlainText().isEmpty());
}

TEST_F(CodeBoxTest, PreviewPaintsTheCheckerboardUnderTheSheetOfEachOpening) {
    // Opening alone must paint the preview, so nothing is done inside.
    OpenAnd([&] {});
    EXPECT_EQ(box.Preview->size(), QSize(40, 30));
    const QImage& first = box.Preview->Bitmap();
    ASSERT_EQ(first.size(), QSize(40, 30));
    EXPECT_EQ(PixelAt(first, 2, 2), qRgb(0, 160, 0) & 0x00FFFFFF);        // sprite
    EXPECT_EQ(PixelAt(first, 9, 9), qRgb(0, 0, 255) & 0x00FFFFFF);        // later sprite on top
    // Squares are 8 pixels wide, white where column plus row is even and grey where it is odd: x =
    // 17 lies in column 2, x = 25 in column 3, both in row 0. Row 3 covers y = 24 to 31, but the
    // sheet ends at 29, hence the cut square.
    EXPECT_EQ(PixelAt(first, 17, 2), qRgb(255, 255, 255) & 0x00FFFFFF);   // uncovered, square (2, 0)
    EXPECT_EQ(PixelAt(first, 25, 2), qRgb(220, 220, 220) & 0x00FFFFFF);   // uncovered, square (3, 0)
    EXPECT_EQ(PixelAt(first, 39, 29), qRgb(220, 220, 220) & 0x00FFFFFF);  // cut square (4, 3)

    // Same size, different sheet: the next opening still paints anew.
    document.MoveSprite(0, 24, 0);
    // The green sprite now covers x = 24 to 31, so (25, 2) turns from grey to green, and (2, 2),
    // no longer covered, shows the white square (0, 0).
    OpenAnd([&] {});
    EXPECT_EQ(box.PreviewImage().at(25, 2), kGreen);
    EXPECT_EQ(PixelAt(box.Preview->Bitmap(), 25, 2), qRgb(0, 160, 0) & 0x00FFFFFF);
    EXPECT_EQ(PixelAt(box.Preview->Bitmap(), 2, 2), qRgb(255, 255, 255) & 0x00FFFFFF);
}

TEST_F(CodeBoxTest, LargeSheetGetsScrollBarsAndACheckerboardOverItsWholeSurface) {
    document.ResizeSheet(2000, 1500);
    OpenAnd([&] {
        // Scroll ranges are set when the area is laid out, so the window is shown, the preview tab
        // brought to the front and the pending events processed before they are read.
        box.show();
        box.Tabs->setCurrentWidget(box.ImageTab);
        QApplication::processEvents();
        EXPECT_GT(box.PreviewScrollArea->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(box.PreviewScrollArea->verticalScrollBar()->maximum(), 0);
        box.hide();
    });
    const QImage& bitmap = box.Preview->Bitmap();
    ASSERT_EQ(bitmap.size(), QSize(2000, 1500));
    // 1999 / 8 is 249 and 1499 / 8 is 187, whose even sum gives white; one column to the left the
    // sum is odd and the square grey. Checking the far corner shows that the pattern does not end
    // at the visible part.
    EXPECT_EQ(PixelAt(bitmap, 1999, 1499), qRgb(255, 255, 255) & 0x00FFFFFF);  // square (249, 187)
    EXPECT_EQ(PixelAt(bitmap, 1991, 1499), qRgb(220, 220, 220) & 0x00FFFFFF);  // square (248, 187)
}

}  // namespace
}  // namespace tl
