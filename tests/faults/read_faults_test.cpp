#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/pak_archive.h"
#include "faults/fault_support.h"
#include "imageio/image_decoder.h"
#include "platform/file_io.h"
#include "project/project_file.h"

// Files that end early, vanish, or change between being opened and being read: loading an image
// or opening a project fails with a message naming the file, and the open document stays as it
// was.

namespace tl::faults {
namespace {

const std::string kGood = std::string(TL_TEST_DATA_DIR) + "/images/good/";

struct CutImage {
    const char* file;
    const char* cause;
};

std::ostream& operator<<(std::ostream& out, const CutImage& c) { return out << c.file; }

class ImageThatEndsEarly : public ::testing::TestWithParam<CutImage> {};

// The file ends after half of its bytes: as a file that was being written when it was read, or
// a download still under way.
TEST_P(ImageThatEndsEarly, IsRefusedNamingTheFile) {
    TempFolder folder;
    const Bytes whole = ReadFileBytes(kGood + GetParam().file);
    const std::string path = folder / GetParam().file;
    WriteAll(path, ByteView(whole).first(whole.size() / 2));
    const std::optional<std::string> message = ErrorOf([&] { LoadImageFile(path); });
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, path + ": " + GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ImageThatEndsEarly,
                         ::testing::Values(CutImage{"png_rgba8_interlaced.png", "truncated PNG data"},
                                           CutImage{"jpeg_progressive.jpg", "truncated JPEG data"},
                                           CutImage{"tiff_rgba_lzw.tif", "truncated TIFF data"},
                                           CutImage{"gif_interlaced_two_frames.gif", "truncated GIF data"},
                                           CutImage{"bmp_24bit.bmp", "truncated BMP pixel data"}),
                         [](const ::testing::TestParamInfo<CutImage>& param) {
                             return std::string(param.param.file).substr(0, 4) + "file";
                         });

TEST(ImageLoading, AnEmptyFileAndAVanishedFileAreNamed) {
    TempFolder folder;
    const std::string empty = folder / "nothing.png";
    WriteAll(empty, {});
    EXPECT_EQ(ErrorOf([&] { LoadImageFile(empty); }), empty + ": the file is empty");

    const std::string gone = folder / "gone.png";
    std::filesystem::copy_file(kGood + "png_rgba8.png", gone);
    std::filesystem::remove(gone);
    EXPECT_EQ(ErrorOf([&] { LoadImageFile(gone); }), gone + ": No such file or directory");
}

// A path the listing has just found to be a regular file is opened without a second look, so
// one that became a pipe or a folder meanwhile must still be refused once open, without blocking.
TEST(ImageLoading, APathListedAsAFileIsCheckedAgainOnceOpen) {
    TempFolder folder;
    const std::string pipe = folder / "swapped.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { LoadRegularImageFile(pipe); }), pipe + ": is a named pipe, not a file");

    const std::string sub = folder / "now-a-folder.png";
    std::filesystem::create_directory(sub);
    EXPECT_EQ(ErrorOf([&] { LoadRegularImageFile(sub); }), sub + ": is a folder, not a file");

    const std::string gone = folder / "gone.png";
    EXPECT_EQ(ErrorOf([&] { LoadRegularImageFile(gone); }), gone + ": No such file or directory");

    const RgbaImage image = LoadRegularImageFile(kGood + "png_rgba8.png");
    EXPECT_GT(image.width(), 0);
    EXPECT_EQ(image, LoadImageFile(kGood + "png_rgba8.png"));
}

class ProjectOpenFault : public ::testing::Test {
protected:
    void SetUp() override {
        SaveProjectFile(TwoSpriteSheet(Rgba{10, 160, 10, 255}), saved_);
        bytes_ = ReadAll(saved_);
        open_.FileName = "mine.tlp";
        open_.Modified = true;
        open_.SelectSprite(1);
    }

    // Opens path into the open document; the open must fail and leave the document and the
    // file on disk as they were.
    std::string ExpectFailedOpen(const std::string& path) {
        const DocumentSnapshot before(open_);
        const bool isFile = std::filesystem::is_regular_file(path);
        const Bytes fileBefore = isFile ? ReadAll(path) : Bytes{};
        const std::optional<std::string> message = ErrorOf([&] {
            OpenProjectFile(open_, path, SheetSettings{4, "x", "", true});
        });
        EXPECT_TRUE(message) << path << " opened";
        EXPECT_TRUE(DocumentSnapshot(open_) == before) << path << " changed the open document";
        if (isFile) {
            EXPECT_EQ(ReadAll(path), fileBefore) << path << " was changed by opening it";
        }
        return message.value_or("");
    }

    TempFolder folder_;
    const std::string saved_ = folder_ / "saved.tlp";
    Bytes bytes_;
    SheetDocument open_ = TwoSpriteSheet();
};

TEST_F(ProjectOpenFault, FileShorterThanItsHeaderClaimsLeavesTheDocument) {
    // Every cut of a good project: in the header, in an image, in the description, in the
    // directory.
    const std::string path = folder_ / "cut.tlp";
    for (std::size_t length = 1; length < bytes_.size(); length += 7) {
        WriteAll(path, ByteView(bytes_).first(length));
        const std::string message = ExpectFailedOpen(path);
        const std::string endsEarly =
            path + ": " + kStreamReadError + ": the file ends at byte " + std::to_string(length) + " of ";
        EXPECT_TRUE(message.starts_with(endsEarly) || message == path + " - This is not PAK file") << message;
    }
}

TEST_F(ProjectOpenFault, ImageEntryThatEndsEarlyNamesTheEntryAndTheFile) {
    // The first image entry keeps its place in the directory but loses its second half.
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(bytes_), "saved");
    const Bytes image = pak.ReadEntryAt(0);
    const std::string name = pak.EntryNames()[0];
    const std::size_t at = static_cast<std::size_t>(
        std::search(bytes_.begin(), bytes_.end(), image.begin(), image.end()) - bytes_.begin());
    Bytes damaged = bytes_;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(at + image.size() / 2),
              damaged.begin() + static_cast<std::ptrdiff_t>(at + image.size()), 0);
    const std::string path = folder_ / "damaged.tlp";
    WriteAll(path, damaged);
    const std::string message = ExpectFailedOpen(path);
    EXPECT_EQ(message.rfind(name + " in " + path + ": ", 0), 0u) << message;
}

TEST_F(ProjectOpenFault, FileThatShrinksAfterItWasOpenedFailsCleanly) {
    // The container is open (header and directory read) when another program cuts the file.
    const std::string path = folder_ / "shrinking.tlp";
    WriteAll(path, bytes_);
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting);
    std::filesystem::resize_file(path, 40);
    const std::optional<std::string> message =
        ErrorOf([&] { ReadProjectArchive(pak, path, SheetSettings{}); });
    EXPECT_TRUE(
        message.value_or("").starts_with(path + ": " + kStreamReadError + ": the file ends at byte 40 of "))
        << message.value_or("opened");
    pak.CloseArchives();
    EXPECT_EQ(std::filesystem::file_size(path), 40u);
}

TEST_F(ProjectOpenFault, VanishedFileAndPipeAreRefusedNamingThem) {
    const std::string gone = folder_ / "gone.tlp";
    EXPECT_EQ(ExpectFailedOpen(gone), "Unable to open file \"" + gone + "\"");
    EXPECT_FALSE(std::filesystem::exists(gone));

    const std::string fifo = folder_ / "pipe.tlp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ExpectFailedOpen(fifo), fifo + ": is a named pipe, not a file");
}

}  // namespace
}  // namespace tl::faults
