#include "export/zip_package.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "export/export_test_support.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "render/compose.h"

namespace tl {
namespace {

using namespace encode_test;

struct EntryInfo {
    std::string name;
    int method = -1;  // 0 stored, 8 deflated
    std::size_t size = 0, compressedSize = 0, extraBytes = 0, commentBytes = 0, deflatedSize = 0;
    unsigned externalAttributes = 0;
    int system = -1;
    long long secondsFromNow = 0;  // entry time minus the local time of reading
    bool dataDescriptor = false;
};

// Python's zipfile as the independent reader: one line per entry with its fields, and the size
// zlib's deflate at the default level gives its content, to check the stored-or-deflated choice.
std::vector<EntryInfo> ReadEntries(const std::string& path) {
    int status = -1;
    const std::string script =
        "import sys, zipfile, zlib, time\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.comment == b''\n"
        "for i in z.infolist():\n"
        "    data = z.read(i)\n"
        "    c = zlib.compressobj(6, zlib.DEFLATED, -15); d = c.compress(data) + c.flush()\n"
        "    t = time.mktime(i.date_time + (0, 0, -1))\n"
        "    print(i.filename, i.compress_type, i.file_size, i.compress_size, len(i.extra), len(i.comment),\n"
        "          len(d), i.external_attr, i.create_system, int(t - time.time()), i.flag_bits & 8)\n";
    const std::string output =
        RunCommand("/usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" " + Quoted(path), &status);
    if (status != 0) throw std::runtime_error("python could not read " + path + ": " + output);
    std::vector<EntryInfo> entries;
    std::istringstream lines(output);
    EntryInfo e;
    int descriptor = 0;
    while (lines >> e.name >> e.method >> e.size >> e.compressedSize >> e.extraBytes >> e.commentBytes >>
           e.deflatedSize >> e.externalAttributes >> e.system >> e.secondsFromNow >> descriptor) {
        e.dataDescriptor = descriptor != 0;
        entries.push_back(e);
    }
    return entries;
}

std::vector<std::string> Names(const std::vector<EntryInfo>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

std::string Unzip(const std::string& path, const std::string& entry) {
    int status = -1;
    std::string content = RunCommand("unzip -p " + Quoted(path) + " " + Quoted(entry), &status);
    EXPECT_EQ(status, 0) << entry;
    return content;
}

bool ToolsMissing() { return !HaveTool("unzip") || !HaveTool("zip") || !HavePython(); }
#define SKIP_WITHOUT_TOOLS() \
    if (ToolsMissing()) GTEST_SKIP() << "unzip, zip or /usr/bin/python3 with PIL is not installed"

// A sheet whose PNG is noise (larger when deflated again, so stored) beside compressible text.
SheetDocument NoisySheet() {
    RgbaImage noise(64, 64);
    std::uint32_t s = 99;
    for (std::size_t i = 0; i < noise.pixelCount(); ++i) {
        s = s * 1664525u + 1013904223u;
        noise.data()[i] = Rgba{std::uint8_t(s >> 24), std::uint8_t(s >> 16), std::uint8_t(s >> 8), 255};
    }
    return MakeSheet(64, 80, {{std::move(noise), 0, 0}, {PatternImage(20, 16, false), 10, 64}});
}

void ExpectPackageEntries(const std::vector<EntryInfo>& entries, const std::string& path,
                          const SheetDocument& sheet) {
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        if (e.name != "sprites.css" && e.name != "sprites.html" && e.name != "sprite.png") continue;
        EXPECT_EQ(e.extraBytes, 0u);
        EXPECT_EQ(e.commentBytes, 0u);
        EXPECT_EQ(e.externalAttributes, 0u);
        EXPECT_FALSE(e.dataDescriptor);
        EXPECT_LE(std::llabs(e.secondsFromNow), 120) << "entry time is not the local time of writing";
        // Deflated unless deflating makes it larger: stored only what zlib cannot shrink either
        // (a faster engine may still shrink what zlib would not, by a hair).
        if (e.method == 0) {
            EXPECT_GT(e.deflatedSize, e.size);
        } else {
            EXPECT_EQ(e.method, 8);
            EXPECT_LE(e.compressedSize, e.size);
        }
    }
    EXPECT_EQ(Unzip(path, "sprites.css"), LinesToText(GenerateCSS(sheet)));
    EXPECT_EQ(Unzip(path, "sprites.html"), LinesToText(GenerateHTML(sheet)));
    const std::string png = Unzip(path, "sprite.png");
    const DecodedPng decoded = ReadPngWithLibpng(AsBytes(png));
    const RgbaImage expected = ComposeSheet(sheet);
    EXPECT_EQ(decoded.bitDepth, 8);
    ASSERT_EQ(decoded.height, expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        ASSERT_EQ(decoded.rows[std::size_t(y)], ExpectedRow(expected, y, 8, decoded.colourType == 6));
    }
}

// Writes the package over the archive at path, which holds readme.txt, twice with the first
// sprite renamed in between, and checks that the archive then holds the readme and the package.
std::vector<EntryInfo> UpdateTwiceKeepingTheReadme(const std::string& path, SheetDocument& sheet) {
    WriteZipPackage(sheet, path);
    sheet.RenameSprite(0, "renamed");
    WriteZipPackage(sheet, path);
    int status = -1;
    const std::string test = RunCommand("unzip -t " + Quoted(path), &status);
    EXPECT_EQ(status, 0) << test;
    const auto entries = ReadEntries(path);
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"readme.txt", "sprites.css", "sprites.html", "sprite.png"}));
    EXPECT_EQ(Unzip(path, "readme.txt"), "keep me\n");
    ExpectPackageEntries(entries, path, sheet);
    return entries;
}

TEST(ZipPackage, NewArchiveHoldsTheThreeEntriesInOrder) {
    SKIP_WITHOUT_TOOLS();
    TempFolder folder;
    const SheetDocument sheet = NoisySheet();
    const std::string path = folder.file("package.zip");
    WriteZipPackage(sheet, path);
    int status = -1;
    const std::string test = RunCommand("unzip -t " + Quoted(path), &status);
    EXPECT_EQ(status, 0) << test;
    const auto entries = ReadEntries(path);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"sprites.css", "sprites.html", "sprite.png"}));
    ExpectPackageEntries(entries, path, sheet);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].method, 8);  // text deflates well
    EXPECT_EQ(entries[2].method, 0);  // the PNG of noise does not
}

TEST(ZipPackage, UpdatingKeepsOtherEntriesAndDropsTheOldEntriesExtraFields) {
    SKIP_WITHOUT_TOOLS();
    TempFolder folder;
    const std::string path = folder.file("site.zip");
    // An archive made by the zip tool, whose entries carry time-stamp extra fields, with an
    // unrelated entry and an old package entry.
    WriteFile(folder.file("readme.txt"), AsBytes("keep me\n"));
    WriteFile(folder.file("sprites.css"), AsBytes("old css\n"));
    int status = -1;
    RunCommand("cd " + Quoted(folder.path().string()) + " && zip -q site.zip readme.txt sprites.css",
               &status);
    ASSERT_EQ(status, 0);
    ASSERT_GT(ReadEntries(path).at(1).extraBytes, 0u);

    SheetDocument sheet = MixedSheet();
    UpdateTwiceKeepingTheReadme(path, sheet);
    EXPECT_NE(Unzip(path, "sprites.css").find("renamed"), std::string::npos);

    // zipinfo agrees: no extra field on any package entry.
    const std::string details =
        RunCommand("zipinfo -v " + Quoted(path) + " sprites.css sprites.html sprite.png");
    std::size_t count = 0;
    for (std::size_t at = 0; (at = details.find("length of extra field:", at)) != std::string::npos;
         ++at, ++count) {
        const std::size_t end = details.find('\n', at);
        EXPECT_NE(details.substr(at, end - at).find(" 0 bytes"), std::string::npos)
            << details.substr(at, end - at);
    }
    EXPECT_EQ(count, 3u);
}

// A sheet image of a few MiB goes into the archive in many pieces, past the write buffer, over
// an old archive whose other entry is copied from the file.
TEST(ZipPackage, SheetOfSeveralMebibytesReadsBackWhole) {
    SKIP_WITHOUT_TOOLS();
    TempFolder folder;
    const std::string path = folder.file("big.zip");
    WriteFile(folder.file("readme.txt"), AsBytes("keep me\n"));
    int status = -1;
    RunCommand("cd " + Quoted(folder.path().string()) + " && zip -q big.zip readme.txt", &status);
    ASSERT_EQ(status, 0);

    RgbaImage noise(1200, 1200);
    std::uint32_t s = 7;
    for (std::size_t i = 0; i < noise.pixelCount(); ++i) {
        s = s * 1664525u + 1013904223u;
        noise.data()[i] =
            Rgba{std::uint8_t(s >> 29 << 5), std::uint8_t(s >> 26 << 5), std::uint8_t(s >> 23 << 5), 255};
    }
    SheetDocument sheet = MakeSheet(1200, 1200, {{std::move(noise), 0, 0}});
    const auto entries = UpdateTwiceKeepingTheReadme(path, sheet);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_GT(entries[3].size, std::size_t{1} << 20);  // more than one piece
}

TEST(ZipPackage, RefusesAFileThatIsNotAZipArchiveAndLeavesIt) {
    TempFolder folder;
    const std::string path = folder.file("notes.zip");
    const ByteView notes = AsBytes("these are notes, not an archive\n");
    const Bytes original(notes.begin(), notes.end());
    WriteFile(path, original);
    try {
        WriteZipPackage(MixedSheet(), path);
        ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Unhandled Archive Type");
    }
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ZipPackage, SheetWithoutSpritesTouchesNoFile) {
    TempFolder folder;
    const std::string path = folder.file("empty.zip");
    EXPECT_THROW(WriteZipPackage(MakeSheet(10, 10, {}), path), Error);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ZipPackage, OtherExtensionsGetAZipArchiveToo) {
    SKIP_WITHOUT_TOOLS();
    TempFolder folder;
    const std::string path = folder.file("package.bundle");
    WriteZipPackage(MixedSheet(), path);
    EXPECT_EQ(Names(ReadEntries(path)),
              (std::vector<std::string>{"sprites.css", "sprites.html", "sprite.png"}));
}

TEST(ZipPackage, FailureAtTheImageWritesNothing) {
    TempFolder folder;
    const std::string path = folder.file("partial.zip");
    const SheetDocument sheet = NoisySheet();
    // A file size limit between the size of the archive with the two texts and the size with the
    // image stands for a disk that fills up during the last step. The archive is written once,
    // whole, so nothing of it is left.
    const int code = RunRestricted(
        [&] {
            try {
                WriteZipPackage(sheet, path);
                return 1;
            } catch (const Error& error) {
                return std::string(error.what()).find(path) == std::string::npos ? 2 : 0;
            }
        },
        false, 8000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST(ZipPackage, UnwritableFolderLeavesTheOldArchive) {
    SKIP_WITHOUT_TOOLS();
    TempFolder folder;
    const std::string path = folder.file("kept.zip");
    WriteZipPackage(MixedSheet(), path);
    const Bytes old = ReadFile(path);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const SheetDocument other = NoisySheet();
    const int code = RunRestricted(
        [&] {
            try {
                WriteZipPackage(other, path);
                return 1;
            } catch (const Error& error) {
                const std::string message = error.what();
                return message.find(path) != std::string::npos &&
                               message.find("Permission denied") != std::string::npos
                           ? 0
                           : 2;
            }
        },
        true);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), old);
}

}  // namespace
}  // namespace tl
