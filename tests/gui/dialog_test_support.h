#pragma once

// Small helpers for the tests of the export dialog and the code window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ensure_application.h"

namespace tl::dialog_test {

using apptest::EnsureApplication;

// A fixture member placed before any widget member, so the application exists first.
struct ApplicationReady {
    ApplicationReady() { EnsureApplication(); }
};

// A fresh empty folder per test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "tl_dialogs_" + std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // A path inside a "folder" that is really a file, so writing there fails even as root.
    std::string Unwritable(const std::string& name) const {
        const std::filesystem::path blocker = path_ / "blocker";
        if (!std::filesystem::exists(blocker)) std::ofstream(blocker) << "x";
        return (blocker / name).string();
    }
    std::string Blocker() const { return (path_ / "blocker").string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tl::dialog_test
