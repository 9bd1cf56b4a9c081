#pragma once
// Helpers for the fault tests: scratch folders, a file system that fills up, a file system that
// refuses writes, and snapshots of files and documents to prove that nothing changed.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "faults/without_roots_rights.h"
#include "model/sheet_document.h"

namespace tl::faults {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tl-faults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw Error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The names in the folder, sorted: what a failed write must not leave behind.
    std::vector<std::string> Names() const { return NamesIn(path_); }
    static std::vector<std::string> NamesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, ByteView bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw Error("cannot write the fixture " + path);
}

// The message of the tl::Error that action throws, or nothing when it succeeds. Any other
// exception fails the test that called it.
inline std::optional<std::string> ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// While it lives, no file of this process can grow beyond limit bytes: a write past it fails
// with EFBIG, as on a full disk (the signal that would kill the process is ignored meanwhile).
// Files that are already larger stay readable; only writes are refused.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) throw Error("cannot lower the file size limit");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

// How an action ended when run without root's rights.
struct UnprivilegedOutcome {
    bool ran = false;  // false: the sandbox does not let a process give up root
    bool threw = false;
    std::string message;
};

// Runs action as the unprivileged user 65534, so that file permissions apply to it (root ignores
// them), and reports the tl::Error it saw. It runs in this process, not in a forked child: a
// child cannot use the workers of its parent's pool.
inline UnprivilegedOutcome RunUnprivileged(const std::function<void()>& action) {
    UnprivilegedOutcome outcome;
    const test::WithoutRootsRights unprivileged;
    if (!unprivileged.dropped()) return outcome;
    outcome.ran = true;
    try {
        action();
    } catch (const Error& error) {
        outcome.threw = true;
        outcome.message = error.what();
    } catch (...) {
        throw Error("the unprivileged action failed unexpectedly");
    }
    return outcome;
}

// Everything a user sees of a document, to prove that a failed command left it alone.
struct DocumentSnapshot {
    std::int32_t ZoneW = 0, ZoneH = 0, Pad = 0;
    std::string Class, CSS, FileName;
    bool Vertical = false, Modified = false;
    std::optional<int> Selected;
    std::vector<SpriteLayer> Sprites;

    explicit DocumentSnapshot(const SheetDocument& d)
        : ZoneW(d.ZoneW()),
          ZoneH(d.ZoneH()),
          Pad(d.Pad),
          Class(d.Class),
          CSS(d.CSS),
          FileName(d.FileName),
          Vertical(d.Vertical),
          Modified(d.Modified),
          Selected(d.SelectedIndex()),
          Sprites(d.Sprites()) {}

    friend bool operator==(const DocumentSnapshot& a, const DocumentSnapshot& b) {
        auto same = [](const SpriteLayer& x, const SpriteLayer& y) {
            return x.Image == y.Image && x.ImageName == y.ImageName && x.Name == y.Name && x.X == y.X &&
                   x.Y == y.Y;
        };
        return a.ZoneW == b.ZoneW && a.ZoneH == b.ZoneH && a.Pad == b.Pad && a.Class == b.Class &&
               a.CSS == b.CSS && a.FileName == b.FileName && a.Vertical == b.Vertical &&
               a.Modified == b.Modified && a.Selected == b.Selected &&
               std::equal(a.Sprites.begin(), a.Sprites.end(), b.Sprites.begin(), b.Sprites.end(), same);
    }
};

// A small sheet with two sprites, one of them half transparent.
inline SheetDocument TwoSpriteSheet(Rgba firstColour = Rgba{200, 30, 30, 255}) {
    SheetDocument document;
    document.ResizeSheet(64, 48);
    document.Pad = 2;
    document.Class = "icon";
    document.AddSprite(RgbaImage(16, 12, firstColour), "red.png", "red");
    const int second = document.AddSprite(RgbaImage(8, 8, Rgba{20, 90, 200, 128}), "blue.png", "blue");
    document.MoveSprite(second, 20, 4);
    return document;
}

}  // namespace tl::faults
