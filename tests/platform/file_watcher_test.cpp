#include "platform/file_watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Each change is made before the wait, so its events are queued and the wait returns at once.
class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tl-watch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = fs::path(folder);
        Write("a.png", "one");
        Write("b.png", "one");
        watcher_.WatchFileFolder((dir_ / "a.png").string());
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    std::set<std::string> Wait(const std::set<std::string>& relevant) {
        return watcher_.WaitForChanges(std::chrono::milliseconds(30),
                                       [&](const std::string& path) { return relevant.count(path) > 0; });
    }

    fs::path dir_;
    FileWatcher watcher_;
};

TEST_F(FileWatcherTest, FollowsWritesRenamesAndFilesThatComeBack) {
    const std::set<std::string> both = {P("a.png"), P("b.png")};
    Write("a.png", "two");
    EXPECT_EQ(Wait(both), std::set<std::string>{P("a.png")});

    // Saved by rename: the new file takes the name of the old one.
    Write(".a.tmp", "three");
    fs::rename(dir_ / ".a.tmp", dir_ / "a.png");
    EXPECT_EQ(Wait(both), std::set<std::string>{P("a.png")});

    // Removed and made again, with a change of another file in the same moment: one answer.
    fs::remove(dir_ / "b.png");
    Write("b.png", "four");
    Write("a.png", "five");
    EXPECT_EQ(Wait(both), both);
}

TEST_F(FileWatcherTest, ChangesNotAskedForDoNotEndTheWait) {
    Write("other.css", "ignored");
    Write("a.png", "two");
    EXPECT_EQ(Wait({P("a.png")}), std::set<std::string>{P("a.png")});
}

}  // namespace
}  // namespace tl
