/*
 * Drives the export box through its widgets and public methods, then checks the bytes of the files
 * it writes. The fixture builds a 40x30 sheet with one red 10x10 sprite, scripted answers take the
 * place of the file, colour and error dialogs, and a callback copies the box's status text into
 * the fixture. An exporting test queues its answers first, then clicks or calls an export, then
 * looks at the file, the status or the recorded errors. The modal tests do their clicking inside a
 * callback that must be registered before Execute is called.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "gui/dialog_test_support.h"
#include "gui/eximages_form.h"
#include "gui/scripted_interaction.h"
#include "model/sheet_document.h"

namespace tl {
namespace {

using dialog_test::ReadWholeFile;
using dialog_test::ScratchFolder;

// Each byte goes through uint8_t first: where char is signed, a byte such as 0xFF would otherwise
// widen to 0xFFFFFFFF and spoil the higher bits. The bytes 00 00 00 28 give 40. There is no range
// check, so the caller must first make sure that at + 3 lies inside the string.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}
// Walks from the last byte to the first, so the last ends up highest: 36 00 00 00 gives 0x36,
// which is 54. A count above 4 would shift the upper bytes out of the result.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// The second byte of the zlib header of the first IDAT chunk, which records the level class.
int ZlibLevelFlags(const std::string& png) {
    const auto at = png.find("IDAT");
    // The four letters take up at to at + 3 and the two zlib header bytes follow, hence at + 6
    // bytes are needed. No byte value equals -1, so a missing or cut-off file fails the comparison
    // instead of matching by chance.
    if (at == std::string::npos || at + 6 > png.size()) return -1;
    return std::uint8_t(png[at + 5]);
}

class ExportDialogTest : public ::testing::Test {
protected:
    // The body runs after every member is built, so the box already exists when the sheet gets its
    // size and its sprite.
    ExportDialogTest() {
        document.ResizeSheet(40, 30);
        // An opaque red sprite in the top-left corner; the rest of the sheet stays uncovered.
        const int index = document.AddSprite(RgbaImage(10, 10, Rgba{255, 0, 0, 255}), "red.png", "red");
        document.MoveSprite(index, 0, 0);
    }

    // Member order matters: the box creates widgets, which need a QApplication, and its callback
    // writes to status, so these are declared before it and destroyed after it.
    dialog_test::ApplicationReady application;
    SheetDocument document;
    apptest::ScriptedInteraction ui;
    // A value that no export reports, so a test can tell an untouched status from a written one.
    std::string status = "before";
    TSpritesBox box{document, ui, [this](const std::string& text) { status = text; }, nullptr};
    ScratchFolder folder;
};

TEST_F(ExportDialogTest, StartsWithItsDesignValuesAndTheLabelFollowsTheSlider) {
    EXPECT_EQ(box.windowTitle(), "Export Spritesheet");
    EXPECT_EQ(box.PngLevelLabel->text(), "PNG Compression:");
    ASSERT_EQ(box.PngLevelCombo->count(), 3);
    EXPECT_EQ(box.PngLevelCombo->itemText(0), "Fastest");
    EXPECT_EQ(box.PngLevelCombo->itemText(2), "Maximum");
    EXPECT_EQ(box.PngLevelCombo->currentText(), "Default");
    EXPECT_EQ(box.BackgroundColourLabel->text(), "Background Color for JPEG/BMP:");
    EXPECT_EQ(box.ExportPngButton->text(), "Export PNG");
    EXPECT_EQ(box.ExportJpegButton->text(), "Export JPEG");
    EXPECT_EQ(box.ExportBmpButton->text(), "Export BMP");
    EXPECT_EQ(box.CancelButton->text(), "Cancel");
    EXPECT_EQ(box.BackgroundColour(), 0x00FFFFFFu);
    EXPECT_EQ(box.JpegQualitySlider->minimum(), 20);
    EXPECT_EQ(box.JpegQualitySlider->maximum(), 100);
    EXPECT_EQ(box.JpegQualityLabel->text(), "JPEG Quality: 95%");

    // Every position differs from the one before it, starting from 95, because QSlider emits no
    // valueChanged when the value stays the same.
    for (int position : {80, 20, 100}) {
        box.JpegQualitySlider->setValue(position);
        EXPECT_EQ(box.JpegQualityLabel->text(), QString("JPEG Quality: %1%").arg(position));
    }
    box.JpegQualitySlider->setValue(5);  // beyond the slider's end
    EXPECT_EQ(box.JpegQualityLabel->text(), "JPEG Quality: 20%");
}

TEST_F(ExportDialogTest, ExportsEveryFormatAndStaysOpenUntilCancel) {
    const std::string png = folder.File("sheet.png");
    const std::string jpeg = folder.File("sheet.jpg");
    const std::string bmp = folder.File("sheet.bmp");
    // One answer for each export, in the order of the clicks below.
    ui.saveAnswers = {png, jpeg, bmp};
    ui.WhenModal([&](QDialog& dialog) {
        // Without this, isVisible below could not tell an open dialog from a closed one.
        dialog.show();
        box.ExportPngButton->click();
        EXPECT_EQ(status, "Spritesheet:sheet.png");
        box.ExportJpegButton->click();
        EXPECT_EQ(status, "Spritesheet:sheet.jpg");
        box.ExportBmpButton->click();
        EXPECT_EQ(status, "Spritesheet:sheet.bmp");
        EXPECT_TRUE(dialog.isVisible());
        box.CancelButton->click();
        return dialog.result();
    });

    EXPECT_EQ(box.Execute(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(ui.errors.empty());

    ASSERT_EQ(ui.saveRequests.size(), 3u);
    const struct {
        const char* filter;
        const char* extension;
    } requests[] = {{"PNG Images|*.png", ".png"},
                    {"JPEG Images|*.jpg;*.jpeg;*.jfif", ".jpg"},
                    {"BMP Images|*.bmp", ".bmp"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ui.saveRequests[i].filter, requests[i].filter);
        EXPECT_EQ(ui.saveRequests[i].defaultExtension, requests[i].extension);
        EXPECT_EQ(ui.saveRequests[i].initialName, "");
        EXPECT_TRUE(ui.saveRequests[i].confirmOverwrite);
    }

    // PNG: 16 bits per sample, with alpha since most of the sheet is uncovered.
    const std::string pngBytes = ReadWholeFile(png);
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // checksum. This covers every offset read below.
    ASSERT_GE(pngBytes.size(), 33u);
    EXPECT_EQ(pngBytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(pngBytes.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian32(pngBytes, 16), 40u);
    EXPECT_EQ(BigEndian32(pngBytes, 20), 30u);
    EXPECT_EQ(std::uint8_t(pngBytes[24]), 16);
    // Colour type 6 is truecolour with alpha.
    EXPECT_EQ(std::uint8_t(pngBytes[25]), 6);

    // JPEG: a complete progressive file.
    const std::string jpegBytes = ReadWholeFile(jpeg);
    ASSERT_GE(jpegBytes.size(), 4u);
    EXPECT_EQ(jpegBytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpegBytes.substr(jpegBytes.size() - 2), "\xFF\xD9");
    // FF C2 starts a progressive frame. Within the compressed scan data an FF byte is followed by
    // 00 or a restart marker, so the pair cannot turn up there by chance.
    EXPECT_NE(jpegBytes.find("\xFF\xC2"), std::string::npos);

    // BMP: 24-bit bottom-up rows over the white background, the red sprite at the top left.
    const std::string bmpBytes = ReadWholeFile(bmp);
    const std::size_t rowBytes = 120;  // 40 pixels * 3, already a multiple of 4
    // 54 is the 14-byte file header plus the 40-byte info header, so the file has 54 + 30 * 120 =
    // 3654 bytes.
    ASSERT_EQ(bmpBytes.size(), 54 + 30 * rowBytes);
    EXPECT_EQ(bmpBytes.substr(0, 2), "BM");
    EXPECT_EQ(LittleEndian(bmpBytes, 10, 4), 54u);
    EXPECT_EQ(LittleEndian(bmpBytes, 18, 4), 40u);
    EXPECT_EQ(LittleEndian(bmpBytes, 22, 4), 30u);
    EXPECT_EQ(LittleEndian(bmpBytes, 28, 2), 24u);
    EXPECT_EQ(bmpBytes.substr(54, 3), "\xFF\xFF\xFF");                                  // (0, 29): background
    // Rows are stored bottom-up, so sheet row 0 is stored row 29, at offset 54 + 29 * 120 = 3534.
    // The explicit length is needed because the literal begins with a zero byte, which would
    // otherwise end it at once.
    EXPECT_EQ(bmpBytes.substr(54 + 29 * rowBytes, 3), std::string("\x00\x00\xFF", 3));  // (0, 0): red
}

TEST_F(ExportDialogTest, PngLevelStaysInForceWhileNothingIsSelected) {
    const struct {
        int item;  // -1: no selection
        // The top two bits hold the level class: 0xDA is 3, 0x9C is 2 and 0x01 is 0. The two steps
        // without a selection follow different levels, so falling back to one fixed level would
        // fail at least one of them.
        int flags;
    } steps[] = {{2, 0xDA}, {-1, 0xDA}, {0, 0x01}, {-1, 0x01}, {1, 0x9C}};
    int n = 0;
    for (const auto& step : steps) {
        const std::string path = folder.File("level" + std::to_string(n++) + ".png");
        ui.saveAnswers = {path};
        box.PngLevelCombo->setCurrentIndex(step.item);
        box.ExportPng();
        EXPECT_EQ(ZlibLevelFlags(ReadWholeFile(path)), step.flags) << "step " << n;
    }
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ExportDialogTest, ColourDialogOpensOnItsLastChoiceAndTheButtonColourReachesTheExport) {
    ui.colourAnswers = {0x00336699u, std::nullopt};
    box.PickBackgroundColour();
    EXPECT_EQ(box.BackgroundColour(), 0x00336699u);
    box.PickBackgroundColour();  // cancelled
    EXPECT_EQ(box.BackgroundColour(), 0x00336699u);
    // Black the first time, not the button's white; then the colour last chosen.
    EXPECT_EQ(ui.colourRequests, (std::vector<std::uint32_t>{0x00000000u, 0x00336699u}));

    const std::string bmp = folder.File("coloured.bmp");
    ui.saveAnswers = {bmp};
    box.ExportBmp();
    const std::string bytes = ReadWholeFile(bmp);
    // Offset 54 is the bottom-left pixel, which the sprite leaves uncovered, so it shows the
    // background.
    ASSERT_GT(bytes.size(), 57u);
    EXPECT_EQ(bytes.substr(54, 3), "\x33\x66\x99");  // blue, green, red of 0x00BBGGRR
}

TEST_F(ExportDialogTest, CancelledOrFailedExportLeavesTheStatusAndTheDialogAsTheyWere) {
    ui.WhenModal([&](QDialog& dialog) -> int {
        dialog.show();
        // A cancelled file dialog is not an error, so nothing may be reported.
        ui.saveAnswers = {std::nullopt};
        box.ExportPngButton->click();
        EXPECT_TRUE(ui.errors.empty());

        const std::pair<QPushButton*, const char*> exports[] = {{box.ExportPngButton, "sheet.png"},
                                                                {box.ExportJpegButton, "sheet.jpg"},
                                                                {box.ExportBmpButton, "sheet.bmp"}};
        for (const auto& [button, name] : exports) {
            SCOPED_TRACE(name);
            ui.saveAnswers = {folder.Unwritable(name)};
            const std::size_t before = ui.errors.size();
            button->click();
            EXPECT_EQ(ui.errors.size(), before + 1);
            // An ASSERT cannot be used in a lambda that returns int, so this check keeps back()
            // off an empty list.
            if (ui.errors.size() > before) {
                EXPECT_NE(ui.errors.back().find(folder.Blocker()), std::string::npos) << ui.errors.back();
            }
            EXPECT_EQ(status, "before");
            EXPECT_TRUE(dialog.isVisible());
        }

        // Still usable after the failures.
        ui.saveAnswers = {folder.File("good.png")};
        box.ExportPngButton->click();
        EXPECT_EQ(status, "Spritesheet:good.png");
        box.CancelButton->click();
        return dialog.result();
    });
    EXPECT_EQ(box.Execute(), QDialog::Rejected);
    // One for each unwritable path; the cancelled and the successful export add none.
    EXPECT_EQ(ui.errors.size(), 3u);
}

TEST_F(ExportDialogTest, CancelInTheErrorReportEndsTheProgram) {
    // This style starts the test program anew for the child instead of carrying on in a bare fork,
    // which matters once Qt may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ui.errorAnswers = {false};
    ui.saveAnswers = {folder.Unwritable("sheet.png")};
    // If ExportPng returned instead of ending the process, the death test would fail.
    EXPECT_EXIT(box.ExportPng(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

}  // namespace
}  // namespace tl
