/*
 * Exports sheets as optimized PNG, palette PNG, WebP and zip package. Output that must be lossless
 * is decoded and compared with the composed sheet, and the default form must match the plain
 * export byte for byte. Refusals go through ExpectRefusedLeavingOldFile, which runs the export
 * over an existing file and requires an error and an unchanged file.
 */
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "export/export_test_support.h"
#include "export/sheet_export.h"
#include "export/zip_package.h"
#include "render/compose.h"

namespace tl {
namespace {

using namespace encode_test;

const Bytes kOldFile = {'o', 'l', 'd'};

// A sheet that no palette of 256 colours holds at quality 99.
SheetDocument NoiseSheet() {
    RgbaImage noise(64, 64);
    std::uint32_t state = 11;
    for (std::size_t i = 0; i < noise.pixelCount(); ++i) {
        // A fixed seed gives the same noise on each run. The product wraps modulo 2^32 by unsigned
        // arithmetic, and the colours come from the top three bytes: the first state is
        // 1032213998, giving the pixel 61, 134, 85.
        state = state * 1664525u + 1013904223u;
        noise.data()[i] =
            Rgba{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255};
    }
    return MakeSheet(64, 64, {{noise, 0, 0}});
}

// The message must begin with the path and contain the cause. If write does not throw, FAIL
// returns at once and the final comparison of the file is not reached.
template <typename Write>
void ExpectRefusedLeavingOldFile(const std::string& path, const std::string& cause, Write write) {
    WriteFile(path, kOldFile);
    try {
        write();
        FAIL() << "expected a refusal: " << cause;
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(path, 0), 0u) << message;
        EXPECT_NE(message.find(cause), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(path), kOldFile);
}

TEST(ExportSmallerSheet, PlainFormIsTodaysFileByteForByte) {
    TempFolder folder;
    const SheetDocument sheet = MixedSheet();
    WriteSheetPng(sheet, folder.file("today.png"));
    WriteSheetPng(sheet, folder.file("form.png"), SheetImageForm{});
    EXPECT_EQ(ReadFile(folder.file("form.png")), ReadFile(folder.file("today.png")));
}

TEST(ExportSmallerSheet, OptimizedAndWebpSheetsHoldTheComposedPixels) {
    TempFolder folder;
    const SheetDocument sheet = MixedSheet();
    const RgbaImage expected = ComposeSheet(sheet);
    WriteSheetPng(sheet, folder.file("plain.png"));
    SheetImageForm optimize;
    optimize.optimize = true;
    WriteSheetPng(sheet, folder.file("small.png"), optimize);
    EXPECT_TRUE(ReadRgbaWithLibpng(ReadFile(folder.file("small.png"))) == expected);
    // Equal size is accepted, since optimizing may find nothing to save.
    EXPECT_LE(std::filesystem::file_size(folder.file("small.png")),
              std::filesystem::file_size(folder.file("plain.png")));

    WriteSheetWebp(sheet, folder.file("sheet.webp"), WebpOptions{});
    const Bytes webp = ReadFile(folder.file("sheet.webp"));
    int width = 0, height = 0;
    // The decoder allocates the pixels, four bytes each in RGBA order, and returns null on bad
    // data; the buffer must go back through WebPFree.
    std::uint8_t* pixels = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, expected.width());
    ASSERT_EQ(height, expected.height());
    EXPECT_EQ(std::memcmp(pixels, expected.data(), expected.pixelCount() * 4), 0);
    WebPFree(pixels);
}

TEST(ExportSmallerSheet, RefusalsNameTheFileAndLeaveTheOldOne) {
    TempFolder folder;
    SheetImageForm strict;
    strict.palette = PaletteOptions{99, 100, true};
    ExpectRefusedLeavingOldFile(folder.file("sheet.png"), "minimum quality of 99",
                                [&] { WriteSheetPng(NoiseSheet(), folder.file("sheet.png"), strict); });
    ExpectRefusedLeavingOldFile(folder.file("package.zip"), "minimum quality of 99",
                                [&] { WriteZipPackage(NoiseSheet(), folder.file("package.zip"), strict); });
    // One column past the limit is enough to be refused; the height of 4 keeps the sheet small.
    const SheetDocument wide = MakeSheet(kMaxWebpSide + 1, 4, {{RgbaImage(2, 2, Rgba{1, 2, 3, 255}), 0, 0}});
    ExpectRefusedLeavingOldFile(folder.file("sheet.webp"), "at most 16383 pixels a side",
                                [&] { WriteSheetWebp(wide, folder.file("sheet.webp"), WebpOptions{}); });
}

}  // namespace
}  // namespace tl
