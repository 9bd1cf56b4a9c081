#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "cli/cli_runner.h"
#include "export/gzip_stylesheet.h"
#include "export/sheet_export.h"
#include "export/zip_package.h"
#include "faults/fault_support.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "platform/file_io.h"
#include "project/project_file.h"

// Every writer of the program against a disk that fills up and folders that refuse new files:
// the write fails with a message naming the file, whatever was there before is left byte for
// byte, and no half-written or temporary file is left behind.

namespace tl::faults {
namespace {

struct Writer {
    const char* name;
    const char* fileName;
    void (*write)(const SheetDocument&, const std::string&);
    // Saving a project reports a failed write with the container's own text, which does not name
    // the file; every other writer names it.
    const char* fullDiskMessage = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Writer& w) { return out << w.name; }

const Writer kWriters[] = {
    {"text", "sprites.css",
     [](const SheetDocument& d, const std::string& p) {
         WriteFileAtomically(p, LinesToText(GenerateCSS(d)));
     }},
    {"project", "sheet.tlp", [](const SheetDocument& d, const std::string& p) { SaveProjectFile(d, p); },
     kStreamWriteError},
    {"zip", "package.zip", [](const SheetDocument& d, const std::string& p) { WriteZipPackage(d, p); }},
    {"gzip", "style.css.gz",
     [](const SheetDocument& d, const std::string& p) {
         WriteGzipStylesheet(p, LinesToText(GenerateCSS(d)));
     }},
    {"png", "sheet.png",
     [](const SheetDocument& d, const std::string& p) { ExportSheetPng(d, p, PngLevel::Default); }},
    {"png8", "sprite.png", [](const SheetDocument& d, const std::string& p) { WriteSheetPng(d, p); }},
    {"jpeg", "sheet.jpg",
     [](const SheetDocument& d, const std::string& p) {
         ExportSheetJpeg(d, p, 80, Rgba{255, 255, 255, 255});
     }},
    {"bmp", "sheet.bmp",
     [](const SheetDocument& d, const std::string& p) {
         ExportSheetBmp(d, p, 80, Rgba{255, 255, 255, 255});
     }},
};

class WriteFault : public ::testing::TestWithParam<Writer> {
protected:
    // The file as an earlier, successful run of the same writer left it, from another sheet.
    std::string WriteEarlierFile() {
        const std::string path = folder_ / GetParam().fileName;
        SheetDocument earlier = TwoSpriteSheet(Rgba{10, 160, 10, 255});
        earlier.Class = "earlier";
        GetParam().write(earlier, path);
        return path;
    }

    void ExpectNamesFile(const std::string& message, const std::string& path) {
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }

    TempFolder folder_;
    SheetDocument document_ = TwoSpriteSheet();
};

TEST_P(WriteFault, FullDiskKeepsTheEarlierFileAndLeavesNothingBehind) {
    const std::string path = WriteEarlierFile();
    const Bytes before = ReadAll(path);
    const std::vector<std::string> namesBefore = folder_.Names();

    std::optional<std::string> message;
    {
        // Room for the first bytes of a file only; every one of these outputs is larger.
        FileSizeLimit full(64);
        message = ErrorOf([&] { GetParam().write(document_, path); });
    }
    ASSERT_TRUE(message) << "the write succeeded on a full disk";
    if (GetParam().fullDiskMessage) {
        EXPECT_EQ(*message, path + ": " + GetParam().fullDiskMessage);
    } else {
        EXPECT_EQ(*message, path + ": File too large");
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(folder_.Names(), namesBefore);

    // With room again the same write goes through: nothing was left in its way.
    GetParam().write(document_, path);
    EXPECT_NE(ReadAll(path), before);
}

TEST_P(WriteFault, FolderThatCannotHoldFilesIsNamedAndNothingIsCreated) {
    const std::string plainFile = folder_ / "plain.txt";
    WriteAll(plainFile, AsBytes("not a folder"));
    const std::string targets[] = {
        plainFile + "/" + GetParam().fileName,                      // a folder that is a file
        folder_ / ("missing/" + std::string(GetParam().fileName)),  // a folder that does not exist
        std::string("/proc/") + GetParam().fileName,                // a file system that takes no new files
    };
    for (const std::string& target : targets) {
        const std::optional<std::string> message = ErrorOf([&] { GetParam().write(document_, target); });
        ASSERT_TRUE(message) << target;
        ExpectNamesFile(*message, target);
        EXPECT_FALSE(std::filesystem::exists(target)) << target;
    }
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(ReadAll(plainFile), Bytes(AsBytes("not a folder").begin(), AsBytes("not a folder").end()));
}

TEST_P(WriteFault, ReadOnlyFolderKeepsTheEarlierFile) {
    const std::string path = WriteEarlierFile();
    const Bytes before = ReadAll(path);
    std::filesystem::permissions(
        folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                            std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                            std::filesystem::perms::others_read | std::filesystem::perms::others_exec);

    const UnprivilegedOutcome outcome = RunUnprivileged([&] { GetParam().write(document_, path); });
    if (!outcome.ran) GTEST_SKIP() << "this system does not let a process give up root";
    ASSERT_TRUE(outcome.threw) << "wrote into a read-only folder";
    ExpectNamesFile(outcome.message, path);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriteFault, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& param) {
                             return std::string(param.param.name);
                         });

TEST(CommandLineOutputs, FullDiskLeavesEveryEarlierOutputAsItWas) {
    TempFolder folder;
    cli::OutputOptions outputs;
    outputs.files["zip"] = folder / "sprites.zip";
    outputs.files["css"] = folder / "sprites.css";
    outputs.files["css-gz"] = folder / "style.css.gz";
    outputs.files["html"] = folder / "sprites.html";
    outputs.files["png"] = folder / "sheet.png";
    outputs.files["jpeg"] = folder / "sheet.jpg";
    outputs.files["bmp"] = folder / "sheet.bmp";
    outputs.files["project"] = folder / "sheet.tlp";
    SheetDocument earlier = TwoSpriteSheet(Rgba{10, 160, 10, 255});
    earlier.Class = "earlier";
    cli::WriteOutputs(earlier, outputs);
    std::vector<Bytes> before;
    const std::vector<std::string> names = folder.Names();
    for (const std::string& name : names) before.push_back(ReadAll(folder / name));

    std::optional<std::string> message;
    {
        FileSizeLimit full(64);
        message = ErrorOf([&] { cli::WriteOutputs(TwoSpriteSheet(), outputs); });
    }
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(folder.path()), std::string::npos) << *message;
    ASSERT_EQ(folder.Names(), names);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadAll(folder / names[i]), before[i]) << names[i];
}

}  // namespace
}  // namespace tl::faults
