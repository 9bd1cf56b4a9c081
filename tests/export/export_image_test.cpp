/*
 * Exports small sheets as PNG, BMP and JPEG into a temporary folder and reads the files back to
 * compare them with the sheet composed in memory. PNG from ExportSheetPng is held against the
 * composition with its alpha, while the BMP and JPEG exports are held against the sheet flattened
 * over white. The last two tests make the write fail and require the old file to survive with
 * nothing left beside it. They run the export through RunRestricted, where the callback reports by
 * number: 0 for the expected error, other values for a wrong outcome.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "export/export_test_support.h"
#include "export/sheet_export.h"
#include "render/compose.h"

namespace tl {
namespace {

using namespace encode_test;

constexpr Rgba kWhite{255, 255, 255, 255};

TEST(ExportSheet, ZlibLevelsOfTheChoices) {
    EXPECT_EQ(ZlibLevelOf(PngLevel::Fastest), 1);
    // zlib reads -1 as a request for its own default level, so this choice names no level itself.
    EXPECT_EQ(ZlibLevelOf(PngLevel::Default), -1);
    EXPECT_EQ(ZlibLevelOf(PngLevel::Maximum), 9);
}

TEST(ExportSheet, PngHoldsTheComposedSheetAtSixteenBits) {
    TempFolder folder;
    struct Case {
        const char* label;
        SheetDocument sheet;
        // Whether the file must have an alpha channel: colour type 6 if so, plain RGB type 2 if
        // not. It depends on coverage of the sheet, not on sprite bounds: the 30x30 sprite at
        // -5,-5 reaches x 25 and y 25, so it covers all of the 20x10 sheet and no alpha is
        // expected.
        bool alpha;
    };
    std::vector<Case> cases;
    cases.push_back({"mixed", MixedSheet(), true});
    cases.push_back(
        {"opaque sprite covering the sheet", MakeSheet(20, 10, {{PatternImage(20, 10, true), 0, 0}}), false});
    // Sprites partly outside are cut at the edges; the uncovered rest keeps an alpha channel.
    cases.push_back(
        {"sprites over the edges", MakeSheet(20, 10, {{PatternImage(30, 30, true), -5, -5}}), false});
    cases.push_back({"no sprites", MakeSheet(7, 5, {}), true});
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file("sheet.png");
        ExportSheetPng(c.sheet, path, PngLevel::Default);
        const DecodedPng decoded = ReadPngWithLibpng(ReadFile(path));
        const RgbaImage expected = ComposeSheet(c.sheet);
        // The sizes are asserted, not just expected, because the loop below indexes the decoded
        // rows by the height of the composed sheet.
        ASSERT_EQ(decoded.width, c.sheet.ZoneW());
        ASSERT_EQ(decoded.height, c.sheet.ZoneH());
        EXPECT_EQ(decoded.bitDepth, 16);
        EXPECT_EQ(decoded.colourType, c.alpha ? 6 : 2);
        for (int y = 0; y < expected.height(); ++y) {
            ASSERT_EQ(decoded.rows[std::size_t(y)], ExpectedRow(expected, y, 16, c.alpha)) << "row " << y;
        }
    }
}

TEST(ExportSheet, FlattensWithTheGammaCorrectedBlend) {
    // Half-transparent black over white is 169, not the 127 of a linear mix; uncovered area
    // shows the background, opaque sprite pixels stay as they are.
    const SheetDocument sheet = MakeSheet(
        3, 1, {{RgbaImage(1, 1, Rgba{0, 0, 0, 128}), 0, 0}, {RgbaImage(1, 1, Rgba{10, 20, 30, 255}), 1, 0}});
    const RgbaImage flat = ComposeOverBackground(sheet, kWhite);
    EXPECT_EQ(flat.at(0, 0), (Rgba{169, 169, 169, 255}));
    EXPECT_EQ(flat.at(1, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(flat.at(2, 0), kWhite);
    // The mixed sheet has uncovered and half-transparent parts, yet an opaque background must
    // leave no pixel with partial alpha.
    EXPECT_TRUE(ComposeOverBackground(MixedSheet(), Rgba{0, 128, 0, 255}).isFullyOpaque());
}

TEST(ExportSheet, BmpOfHalfTransparentBlackOverWhiteReads169) {
    TempFolder folder;
    const std::string path = folder.file("sheet.bmp");
    const SheetDocument sheet = MakeSheet(2, 2, {{RgbaImage(2, 2, Rgba{0, 0, 0, 128}), 0, 0}});
    ExportSheetBmp(sheet, path, 95, kWhite);
    const Bytes file = ReadFile(path);
    // The headers take 54 bytes. A row of two pixels is 6 bytes, padded to a multiple of four, so
    // 8; two rows give 70 bytes in all.
    ASSERT_EQ(file.size(), 54u + 2 * 8);
    EXPECT_EQ(file[0], 'B');
    // Offsets of the four pixels: 54 and 57 in the first stored row, then 62 and 65 in the second,
    // which starts 8 bytes later because of the padding.
    for (std::size_t at : {54u, 57u, 62u, 65u}) {
        EXPECT_EQ(file[at], 169);
        EXPECT_EQ(file[at + 1], 169);
        EXPECT_EQ(file[at + 2], 169);
    }
}

// The first bytes that tell the formats apart.
std::string FormatOf(const Bytes& file) {
    // Each size check comes first so that a short or empty file gives "unknown" instead of a read
    // past its end.
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return "bmp";
    if (file.size() >= 8 && file[0] == 0x89 && file[1] == 'P') return "png";
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) return "jpeg";
    return "unknown";
}

TEST(ExportSheet, BmpExportWritesTheFormatOfTheExtension) {
    TempFolder folder;
    const SheetDocument sheet = MixedSheet();
    const RgbaImage flat = ComposeOverBackground(sheet, kWhite);
    struct Case {
        const char* name;
        const char* format;
    };
    // The names in mixed case show that the extension is matched without regard to letter case.
    for (const Case c : {Case{"a.bmp", "bmp"}, Case{"b.BMP", "bmp"}, Case{"c.png", "png"},
                         Case{"d.jpg", "jpeg"}, Case{"e.jpeg", "jpeg"}, Case{"f.JFIF", "jpeg"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ExportSheetBmp(sheet, path, 90, kWhite);
        const Bytes file = ReadFile(path);
        EXPECT_EQ(FormatOf(file), c.format);
        if (std::string(c.format) == "png") {
            // The flattened image, opaque, so an 8-bit PNG without alpha.
            const DecodedPng decoded = ReadPngWithLibpng(file);
            EXPECT_EQ(decoded.bitDepth, 8);
            EXPECT_EQ(decoded.colourType, 2);
            for (int y = 0; y < flat.height(); ++y)
                EXPECT_EQ(decoded.rows[std::size_t(y)], ExpectedRow(flat, y, 8, false));
        }
    }
    // Only the last extension counts, so "i.bmp.txt" is refused although it contains ".bmp".
    for (const char* refused : {"g.gif", "h.tiff", "noextension", "i.bmp.txt"}) {
        SCOPED_TRACE(refused);
        const std::string path = folder.file(refused);
        try {
            ExportSheetBmp(sheet, path, 90, kWhite);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // A default directory iterator is the end, so the distance is the number of entries: the six
    // accepted names and none of the refused ones.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}),
              6);  // no temporary files left
}

TEST(ExportSheet, JpegIsTheSheetOverTheBackground) {
    TempFolder folder;
    const std::string path = folder.file("sheet.jpg");
    const SheetDocument sheet = MakeSheet(16, 16, {{RgbaImage(8, 16, Rgba{0, 0, 0, 128}), 0, 0}});
    ExportSheetJpeg(sheet, path, 100, kWhite);
    const Bytes file = ReadFile(path);
    ASSERT_EQ(FormatOf(file), "jpeg");
    if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
    int status = -1;
    const std::string ppm = RunCommand("djpeg -pnm " + Quoted(path), &status);
    ASSERT_EQ(status, 0);
    const std::string header = "P6\n16 16\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 16 * 16 * 3);
    // A match at position 0 means the output starts with the header, so the pixel bytes begin
    // right after it.
    ASSERT_EQ(ppm.rfind(header, 0), 0u);
    // Left half 169 grey, right half white, within JPEG's tolerance at quality 100.
    for (int x : {2, 5, 10, 13}) {
        // Reads the first channel of column x in row 8: x 2 is pixel 8 * 16 + 2 = 130, so byte 390
        // after the header. The cast matters where char is signed, as 169 would otherwise read as
        // -87.
        const int value = static_cast<std::uint8_t>(ppm[header.size() + (8 * 16 + x) * 3]);
        EXPECT_NEAR(value, x < 8 ? 169 : 255, 3) << "x " << x;
    }
}

TEST(ExportSheet, FailedWriteLeavesTheOldFileAndNamesTheFileAndCause) {
    TempFolder folder;
    const std::string path = folder.file("kept.png");
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(path, old);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    // Creating or renaming an entry needs write permission on the folder, not on the file, so
    // dropping it here blocks the replacement. The execute bits stay so that the path can still be
    // reached.
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const SheetDocument sheet = MixedSheet();
    // The write runs as an ordinary user, for whom the read-only folder is unwritable.
    const int code = RunRestricted(
        [&] {
            // Returns 1 if the export succeeded, 2 if the error lacks the path or the system's
            // cause, and 0 if it has both.
            try {
                ExportSheetPng(sheet, path, PngLevel::Fastest);
                return 1;
            } catch (const Error& error) {
                const std::string message = error.what();
                if (message.find(path) == std::string::npos ||
                    message.find("Permission denied") == std::string::npos) {
                    std::fprintf(stderr, "message: %s\n", message.c_str());
                    return 2;
                }
                return 0;
            }
        },
        true);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ExportSheet, FullDiskLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("kept.bmp");
    const Bytes old(100, 'x');
    WriteFile(path, old);
    // As a 24-bit BMP this sheet needs 54 + 200 * 600 = 120054 bytes, well above the 20000 given
    // to RunRestricted, so the write cannot complete.
    const SheetDocument sheet = MakeSheet(200, 200, {{PatternImage(200, 200, true), 0, 0}});
    const int code = RunRestricted(
        [&] {
            try {
                ExportSheetBmp(sheet, path, 95, kWhite);
                return 1;
            } catch (const Error& error) {
                return std::string(error.what()).find(path) == std::string::npos ? 2 : 0;
            }
        },
        false, 20000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), old);
    // The one entry is the old file; a partly written temporary file left behind would make it
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace tl
