// The export dialog's and Save Image's smaller forms: optimised and palette PNG, WebP, their
// progress window and its Cancel.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "gui/code_form.h"
#include "gui/dialog_test_support.h"
#include "gui/eximages_form.h"
#include "gui/image_form_options.h"
#include "gui/scripted_interaction.h"
#include "imageio/image_decoder.h"
#include "model/sheet_document.h"
#include "platform/file_io.h"
#include "render/compose.h"

namespace tl {
namespace {

using dialog_test::ReadWholeFile;
using dialog_test::ScratchFolder;

// Exports a small sheet through the scripted export dialog and through Save Image, then reads the
// files back with PIL, and some also with the program's own loader, to compare pixels. A test
// queues a path in ui.saveAnswers before it clicks, because the click asks for the file name and
// the export has ended when the click returns. Errors then stand in ui.errors and the last message
// in status. The PIL helpers run a Python process that leaves its answer in a second file beside
// the picture. Tests that need PIL skip themselves when it cannot be imported.
bool HavePil() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

// The pixels as PIL reads them, straight RGBA row by row; nothing when PIL cannot read the file.
std::optional<std::string> PilPixels(const std::string& path) {
    const std::string out = path + ".rgba";
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" '" +
        path + "' '" + out + "' 2>/dev/null";
    // A picture that PIL cannot read raises an exception in Python, which ends with a nonzero exit
    // status. The empty optional returned here equals no string, so a direct comparison with the
    // expected pixels fails as it should.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return ReadWholeFile(out);
}

// Fully transparent pixels as one colour: a palette keeps one transparent entry, whatever its colour.
std::string Visible(std::string rgba) {
    // Takes four bytes at a time with alpha last: 0,0,255,0 becomes 0,0,0,0, while 0,0,255,128
    // stays as it is.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    }
    return rgba;
}

// On failure the result is a text that no PIL mode equals, so a comparison fails and shows the
// reason.
std::string PilMode(const std::string& path) {
    const std::string out = path + ".mode";
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; open(sys.argv[2], "
        "'w').write(Image.open(sys.argv[1]).mode)\" '" +
        path + "' '" + out + "'";
    return std::system(command.c_str()) == 0 ? ReadWholeFile(out) : "<unreadable>";
}

// Copies the pixel memory as it lies, so Rgba must stay four bytes in the order red, green, blue,
// alpha to match PIL's output. A 48 x 40 sheet gives 7680 bytes.
std::string PixelBytes(const RgbaImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.pixelCount() * sizeof(Rgba));
}

// Random colours, so that optimising takes long enough to be cancelled.
RgbaImage Noise(int width, int height, unsigned seed) {
    RgbaImage image(width, height);
    // The standard fixes the sequence of mt19937 for a given seed, so each run works on the same
    // noise.
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < image.pixelCount(); ++i) {
        // One 32-bit draw fills a whole pixel from its low byte up: 0x11223344 gives red 0x44,
        // green 0x33, blue 0x22 and alpha 0x11.
        const std::uint32_t v = random();
        image.data()[i] =
            Rgba{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    }
    return image;
}

// A Qt button counts a click only when a release follows a press inside it, so both events go to
// the centre, in this order. The events pass through the widget's own handling, where a disabled
// widget ignores them.
void Click(QWidget* widget) {
    const QPointF centre = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class SmallerExportTest : public ::testing::Test {
protected:
    SmallerExportTest() {
        document.ResizeSheet(48, 40);
        // Opaque, half-transparent and uncovered parts, with few colours: a palette holds them exactly.
        document.AddSprite(RgbaImage(20, 12, Rgba{255, 0, 0, 255}), "red.png", "red");
        const int half = document.AddSprite(RgbaImage(16, 16, Rgba{0, 0, 255, 128}), "blue.png", "blue");
        // The move lays part of the blue sprite over the red one. The blend there is the fourth
        // colour, beside red, half-transparent blue and the uncovered ground.
        document.MoveSprite(half, 10, 8);
        // Without a delay the progress window shows even for a short job; the cancel test waits
        // for it to become visible.
        box.SetProgressDelay(0);
    }

    // Members are built in this order and destroyed in reverse. Qt needs its application object
    // before the first widget, and box receives document, ui and a callback that writes status, so
    // these must be declared before it and outlive it.
    dialog_test::ApplicationReady application;
    SheetDocument document;
    apptest::ScriptedInteraction ui;
    std::string status = "before";
    TSpritesBox box{document, ui, [this](const std::string& text) { status = text; }, nullptr};
    ScratchFolder folder;
};

TEST_F(SmallerExportTest, LosslessFormsReadBackWithTheSheetsPixels) {
    if (!HavePil()) GTEST_SKIP() << "PIL is not installed";
    const std::string expected = PixelBytes(ComposeSheet(document));
    struct Case {
        const char* name;
        bool optimise;
        bool webp;
    };
    for (const Case& c : {Case{"optimised.png", true, false}, Case{"lossless.webp", false, true}}) {
        SCOPED_TRACE(c.name);
        box.FormOptions->Optimise->setChecked(c.optimise);
        EXPECT_EQ(box.PngLevelCombo->isEnabled(), !c.optimise)
            << "the 16-bit level has no say in an optimised PNG";
        const std::string path = folder.File(c.name);
        ui.saveAnswers.push_back(path);
        Click(c.webp ? box.ExportWebpButton : box.ExportPngButton);
        ASSERT_TRUE(ui.errors.empty()) << ui.errors.back();
        EXPECT_EQ(status, std::string("Spritesheet:") + c.name);
        EXPECT_TRUE(PilPixels(path) == expected) << "PIL reads other pixels";
        if (!c.webp) {
            EXPECT_TRUE(PixelBytes(LoadImageFile(path)) == expected) << "libpng reads other pixels";
            // The signature takes 8 bytes, the chunk length and type 4 each, width and height 4
            // each; so byte 24 is the bit depth in the header.
            EXPECT_LE(ReadWholeFile(path)[24], 8) << "at most 8 bits, unlike the 16-bit export";
        }
    }
    EXPECT_EQ(ui.saveRequests.back().filter, "WebP Images|*.webp");
}

TEST_F(SmallerExportTest, PaletteAndLossyWebpWriteReadableFilesAndATooStrictPaletteWritesNothing) {
    if (!HavePil()) GTEST_SKIP() << "PIL is not installed";
    box.FormOptions->Palette->setChecked(true);
    EXPECT_FALSE(box.FormOptions->Optimise->isEnabled()) << "a palette image is always optimised";
    const std::string palette = folder.File("palette.png");
    ui.saveAnswers.push_back(palette);
    Click(box.ExportPngButton);
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.back();
    EXPECT_EQ(PilMode(palette), "P");
    // Four colours fit a palette exactly, whatever the quality range.
    EXPECT_TRUE(Visible(PilPixels(palette).value_or("")) == Visible(PixelBytes(ComposeSheet(document))))
        << "PIL reads other pixels";

    box.FormOptions->Palette->setChecked(false);
    box.FormOptions->WebpLossy->setChecked(true);
    box.FormOptions->WebpQuality->setValue(50);
    const std::string lossy = folder.File("lossy.webp");
    ui.saveAnswers.push_back(lossy);
    Click(box.ExportWebpButton);
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.back();
    // Lossy colours differ from the sheet's, so only the amount is compared: 48 x 40 x 4 = 7680
    // bytes. An unreadable file counts as 0 and fails.
    EXPECT_EQ(PilPixels(lossy).value_or("").size(), ComposeSheet(document).pixelCount() * 4);

    // Noise cannot reach a quality of 99 in 256 colours: the error names the file, which keeps
    // its bytes.
    const int noisy = document.AddSprite(Noise(48, 40, 3), "noise.png", "noise");
    document.MoveSprite(noisy, 0, 0);
    box.FormOptions->Palette->setChecked(true);
    // With the maximum at 100 first, the minimum of 99 fits below it, whatever the range was
    // before.
    box.FormOptions->MaxQuality->setValue(100);
    box.FormOptions->MinQuality->setValue(99);
    // The path still holds the good palette image from above, so the failed export has something
    // it could damage.
    const std::string before = ReadWholeFile(palette);
    ui.saveAnswers.push_back(palette);
    Click(box.ExportPngButton);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find(palette + ": "), std::string::npos) << ui.errors[0];
    EXPECT_NE(ui.errors[0].find("quality"), std::string::npos) << ui.errors[0];
    EXPECT_EQ(ReadWholeFile(palette), before);
}

TEST_F(SmallerExportTest, CancelInTheProgressWindowLeavesTheOldFileByteForByte) {
    const int noisy = document.AddSprite(Noise(1600, 1600, 7), "noise.png", "noise");
    document.MoveSprite(noisy, 0, 0);
    document.ResizeSheet(1600, 1600);
    const std::string path = folder.File("sheet.png");
    const std::string old = "the old file, not a PNG at all";
    WriteFileAtomically(path, Bytes(old.begin(), old.end()));

    // The user presses Cancel as soon as the progress window shows.
    bool sawProgress = false;
    QTimer watcher;
    // The timer can fire only while the export, running inside the Click below, lets Qt handle
    // events.
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The window is missing before the job starts and after it ends, hence the null check. The
        // flag is set before any click, so a later tick cannot run the body a second time.
        auto* progress = box.findChild<QProgressDialog*>("ProgressBox");
        if (!progress || !progress->isVisible() || sawProgress) return;
        sawProgress = true;
        EXPECT_EQ(progress->windowTitle(), "Writing sheet.png");
        // The dialog behind takes no clicks meanwhile: a second export would ask for a file.
        Click(box.ExportPngButton);
        // QProgressDialog has no getter for its cancel button, so it is found by its text.
        for (QPushButton* button : progress->findChildren<QPushButton*>()) {
            if (button->text() == "Cancel") Click(button);
        }
    });
    watcher.start();
    box.FormOptions->Optimise->setChecked(true);
    ui.saveAnswers.push_back(path);
    Click(box.ExportPngButton);
    watcher.stop();

    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_EQ(status, "Export cancelled: nothing was written to sheet.png");
    EXPECT_FALSE(box.findChild<QProgressDialog*>("ProgressBox")) << "the window went with the job";
    // rfind with position 0 can match only at the start of the name, which makes this a prefix
    // test.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".tessaloom-", 0), std::string::npos)
            << "no temporary file is left";
    }
}

TEST_F(SmallerExportTest, SaveImageWritesWebpAndOptimisedPngOfThePreview) {
    if (!HavePil()) GTEST_SKIP() << "PIL is not installed";
    TCodeBox code{document, ui, [this](const std::string& text) { status = text; }, nullptr};
    code.SetProgressDelay(0);
    const std::string webp = folder.File("saved.webp");
    const std::string png = folder.File("saved.png");
    // The answers are used up in order: the first save takes the WebP path, the second the PNG
    // path with Optimise ticked.
    ui.saveAnswers.push_back(webp);
    ui.saveAnswers.push_back(png);
    // The script must be in place before Open, which returns only after the script has run and its
    // result has closed the dialog.
    ui.WhenModal([&](QDialog&) {
        code.SaveImageButton->click();
        code.FormOptions->Optimise->setChecked(true);
        code.SaveImageButton->click();
        return int(QDialog::Rejected);
    });
    code.Open();
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.back();
    EXPECT_EQ(ui.saveRequests[0].filter, "Portable Network Graphic (*.png)|*.png|WebP Image (*.webp)|*.webp");
    const std::string expected = PixelBytes(code.PreviewImage());
    EXPECT_TRUE(PilPixels(webp) == expected) << "PIL reads other pixels from the WebP";
    EXPECT_TRUE(PilPixels(png) == expected) << "PIL reads other pixels from the PNG";
    EXPECT_TRUE(PixelBytes(LoadImageFile(png)) == expected) << "libpng reads other pixels";
}

}  // namespace
}  // namespace tl
