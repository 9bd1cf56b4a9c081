// The listing of a command line's images, and what it found at each path: a reader skips its own
// look before opening only where the listing saw a regular file.

#include "cli/image_inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

class ImageInputs : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tl-image-inputs-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "icons");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    // A file that starts as a PNG does, which is all a folder's listing looks at.
    void WritePngHead(const std::string& name) const {
        std::ofstream(Path(name), std::ios::binary) << "\x89PNG\r\n\x1a\n....";
    }

    fs::path folder_;
};

TEST_F(ImageInputs, SaysWhereItFoundARegularFile) {
    WritePngHead("a.png");
    WritePngHead("icons/2.png");
    WritePngHead("icons/10.png");
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    std::istringstream noInput;
    std::vector<char> regular;
    const std::vector<std::string> images = CollectImageInputs(
        {Path("a.png"), Path("icons"), Path("pipe.png"), Path("missing.png")}, "", noInput, &regular);
    const std::vector<std::string> expected = {Path("a.png"), Path("icons/2.png"), Path("icons/10.png"),
                                               Path("pipe.png"), Path("missing.png")};
    EXPECT_EQ(images, expected);
    EXPECT_EQ(regular, (std::vector<char>{1, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace tl::cli
