/*
 * Drives the atomic save functions against real folders and judges them by what the folder holds
 * afterwards. A table pairs a maker and a checker for each kind of target, and one parameterized
 * test runs make, save, check and a comparison of file names in that order. The commit tests share
 * a fixture that first produces a reference set of outputs, then use a step hook to throw, delete
 * files or kill the process at a numbered step, and compare each target with its old bytes and
 * with the reference. The remaining tests cover name length, path equality, open descriptors and
 * leftover temporaries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "export/zip_package.h"
#include "faults/fault_support.h"
#include "platform/safe_save.h"

// What a save finds where its target should be (links, pipes, devices, other users' files,
// set-ID files), and what a commit of several files leaves when one of its steps fails or the
// process is killed at it. Everything is checked on the real file system.

namespace tl::faults {
namespace {

namespace fs = std::filesystem;

// The two contents differ in length and in bytes, so a new file cut to three bytes ("new") still
// matches neither of them.
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

// Looks at the path itself without following it, so a link whose target is missing still counts as
// a link, and a missing path does not.
bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Uses lstat, so a link is described rather than what it points to. The result starts zeroed: if
// lstat fails, the mode is 0 and no S_IS... check on it can pass.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// One row of the table. make and check are called with the same folder, so check can rebuild the
// paths that make used.
struct TargetCase {
    const char* name;
    // Makes the target in folder and returns the path to save to, or "" when this system cannot
    // make it (then the case is skipped).
    std::function<std::string(const TempFolder&)> make;
    // Checks the file system after the save; message is the save's error, if it failed.
    std::function<void(const TempFolder&, const std::optional<std::string>& message)> check;
};

std::ostream& operator<<(std::ostream& out, const TargetCase& c) { return out << c.name; }

// Compares the optional with a string, so a save that succeeded (an empty optional) fails here
// too. The whole text must match, path first.
void ExpectRefused(const std::optional<std::string>& message, const std::string& path,
                   const std::string& cause) {
    EXPECT_EQ(message, path + ": " + cause);
}

const TargetCase kTargets[] = {
    {"LinkToAFile",
     [](const TempFolder& f) {
         fs::create_directory(f / "real");
         // The link's text is relative and is resolved from the folder that holds the link, not
         // from the working directory of the test.
         WriteAll(f / "real/a.css", kOld);
         fs::create_symlink("real/a.css", f / "link.css");
         return f / "link.css";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         EXPECT_EQ(message, std::nullopt);
         EXPECT_TRUE(IsLink(f / "link.css")) << "the link stays a link";
         EXPECT_EQ(fs::read_symlink(f / "link.css"), "real/a.css");
         EXPECT_EQ(ReadAll(f / "real/a.css"), kNew);
         // The outer name check does not look inside subfolders, so a temporary file left beside
         // the real target would be noticed only here.
         EXPECT_EQ(TempFolder::NamesIn(f / "real"), std::vector<std::string>{"a.css"});
     }},
    {"LinkToALink",
     [](const TempFolder& f) {
         WriteAll(f / "a.css", kOld);
         fs::create_symlink("a.css", f / "first.css");
         // The second link is absolute and the first is relative, so both forms have to be
         // followed in one chain.
         fs::create_symlink(f / "first.css", f / "second.css");
         return f / "second.css";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         EXPECT_EQ(message, std::nullopt);
         EXPECT_TRUE(IsLink(f / "first.css") && IsLink(f / "second.css"));
         EXPECT_EQ(ReadAll(f / "a.css"), kNew);
     }},
    {"LinkToNothingYet",
     [](const TempFolder& f) {
         // The link dangles when the save starts. The file has to appear where the link points,
         // with the link itself kept.
         fs::create_symlink("made.css", f / "link.css");
         return f / "link.css";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         EXPECT_EQ(message, std::nullopt);
         EXPECT_TRUE(IsLink(f / "link.css"));
         EXPECT_EQ(ReadAll(f / "made.css"), kNew);
     }},
    {"NamedPipe",
     [](const TempFolder& f) { return ::mkfifo((f / "pipe.css").c_str(), 0600) == 0 ? f / "pipe.css" : ""; },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         // Opening a pipe for writing normally blocks until a reader comes, so a save that did not
         // look at the file type first could hang here instead of failing.
         ExpectRefused(message, f / "pipe.css", "is a named pipe, not a file");
         EXPECT_TRUE(S_ISFIFO(StatOf(f / "pipe.css").st_mode));
     }},
    {"DeviceMadeWithMknod",
     [](const TempFolder& f) {
         // Making a device node needs privileges. Without them mknod fails, and the empty path
         // makes the test skip this case.
         return ::mknod((f / "null.css").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? f / "null.css" : "";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         ExpectRefused(message, f / "null.css", "is a device, not a file");
         EXPECT_TRUE(S_ISCHR(StatOf(f / "null.css").st_mode));
     }},
    // A link to a device (a copy of /dev/null: the real one must never be at stake in a test).
    {"LinkToADevice",
     [](const TempFolder& f) {
         // Returns std::string() and not "" because both return statements of a lambda without a
         // declared return type must give the same type.
         if (::mknod((f / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::string();
         fs::create_symlink("null", f / "link.css");
         return f / "link.css";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         ExpectRefused(message, f / "link.css", "is a device, not a file");
         EXPECT_TRUE(IsLink(f / "link.css"));
         EXPECT_TRUE(S_ISCHR(StatOf(f / "null").st_mode));
     }},
    {"Folder",
     [](const TempFolder& f) {
         fs::create_directory(f / "dir.css");
         return f / "dir.css";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         ExpectRefused(message, f / "dir.css", "is a folder, not a file");
         EXPECT_TRUE(fs::is_directory(f / "dir.css"));
     }},
    {"AnotherUsersFile",
     [](const TempFolder& f) {
         WriteAll(f / "theirs.css", kOld);
         ::chmod((f / "theirs.css").c_str(), 0640);
         // Giving a file away needs privileges as well, so an ordinary user skips this case.
         return ::chown((f / "theirs.css").c_str(), 65534, 65534) == 0 ? f / "theirs.css" : "";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         EXPECT_EQ(message, std::nullopt);
         // A file newly created by the save would belong to the user running it, so these checks
         // show that owner, group and mode were carried over to the new content.
         const struct stat st = StatOf(f / "theirs.css");
         EXPECT_EQ(st.st_uid, 65534u) << "the owner stays";
         EXPECT_EQ(st.st_gid, 65534u) << "the group stays";
         // The mask 07777 drops the file type and keeps the permission, set-ID and sticky bits.
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadAll(f / "theirs.css"), kNew);
     }},
    {"SetIdFile",
     [](const TempFolder& f) {
         // The mode set next, 06755, is set-user-ID (04000) plus set-group-ID (02000) plus 0755.
         // After the save only 0755 may remain.
         WriteAll(f / "tool", kOld);
         ::chmod((f / "tool").c_str(), 06755);
         return f / "tool";
     },
     [](const TempFolder& f, const std::optional<std::string>& message) {
         EXPECT_EQ(message, std::nullopt);
         EXPECT_EQ(StatOf(f / "tool").st_mode & 07777, 0755u) << "no set-ID bit on new content";
         EXPECT_EQ(ReadAll(f / "tool"), kNew);
     }},
};

class SaveTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SaveTarget, IsWrittenThroughOrRefusedAndNothingIsLeft) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    if (path.empty()) GTEST_SKIP() << "this system cannot make the target";
    // Taken after make and before the save, so the target's own files are in the list and anything
    // extra afterwards comes from the save.
    std::vector<std::string> names = folder.Names();
    const std::optional<std::string> message = ErrorOf([&] { WriteFileAtomically(path, kNew); });
    GetParam().check(folder, message);
    // The one case in which a successful save adds a name. Converting to std::string compares the
    // text; two const char pointers would compare addresses.
    if (GetParam().name == std::string("LinkToNothingYet")) names.push_back("made.css");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveTarget, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetCase>& param) { return param.param.name; });

TEST(SaveTarget, ZipPackageIsReadThroughALinkAndWrittenWhereItPoints) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    zip_t* archive = zip_open((folder / "real/z.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    // libzip reads this buffer only when the archive is closed, and the final 0 of
    // zip_source_buffer tells it not to free the memory, so the array has to outlive zip_close.
    // The length leaves out the terminating zero: 7 bytes.
    static const char kKeep[] = "keep me";
    zip_file_add(archive, "notes.txt", zip_source_buffer(archive, kKeep, sizeof kKeep - 1, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    fs::create_symlink("real/z.zip", folder / "z.zip");

    WriteZipPackage(TwoSpriteSheet(), folder / "z.zip");
    EXPECT_TRUE(IsLink(folder / "z.zip"));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"real", "z.zip"}));
    EXPECT_EQ(TempFolder::NamesIn(folder / "real"), std::vector<std::string>{"z.zip"});
    archive = zip_open((folder / "real/z.zip").c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    // Four entries are notes.txt, which was there before, and three that the package writer added.
    EXPECT_EQ(zip_get_num_entries(archive, 0), 4);
    EXPECT_GE(zip_name_locate(archive, "notes.txt", 0), 0);
    zip_discard(archive);
}

TEST(SaveTarget, NamesUpToTheFileSystemsLimitHaveRoomForTheTemporaryFile) {
    TempFolder folder;
    // Lengths run up to 255 bytes, the usual limit for one name on Linux file systems. A temporary
    // name formed by adding to the target's name would not fit at the upper end. For 250, the name
    // is 246 letters and ".css".
    for (const std::size_t length : {250u, 251u, 252u, 253u, 254u, 255u}) {
        const std::string path = folder / (std::string(length - 4, 'n') + ".css");
        WriteFileAtomically(path, kNew);
        EXPECT_EQ(ReadAll(path), kNew) << length;
        cli::OutputOptions outputs;
        outputs.files["html"] = path;
        cli::WriteOutputs(TwoSpriteSheet(), outputs);
        // The second write goes through the command line outputs to the same path, so content
        // other than kNew proves that it replaced the first.
        EXPECT_NE(ReadAll(path), kNew) << length;
    }
    EXPECT_EQ(folder.Names().size(), 6u);
}

TEST(SaveTarget, TwoNamesOfOneFileAreTheSameTarget) {
    TempFolder folder;
    fs::create_directory(folder / "dir");
    WriteAll(folder / "a.css", kOld);
    fs::create_symlink("a.css", folder / "link.css");
    EXPECT_TRUE(SameSaveTarget(folder / "a.css", folder / "dir/../a.css"));
    EXPECT_TRUE(SameSaveTarget(folder / "a.css", folder / "link.css"));
    // Neither spelling exists yet, so equality cannot rest on comparing the files themselves.
    EXPECT_TRUE(SameSaveTarget(folder / "new.css", folder / "dir/.././new.css"));
    EXPECT_FALSE(SameSaveTarget(folder / "a.css", folder / "dir/a.css"));
}

// A run of four outputs over three earlier files and one new name; its commit has a backup step
// and a rename step per output and a last step that removes the backups.
class CommitSteps : public ::testing::Test {
protected:
    // Steps 1 to 4 are the backups, 5 to 8 the renames and 9 the removal of the backups. The hook
    // is also called with step 0, before any of them.
    static constexpr int kSteps = 4 + 4 + 1;

    void SetUp() override {
        outputs_.files = {{"css", folder_ / "s.css"},
                          {"html", folder_ / "p.html"},
                          {"sheet-png", folder_ / "s.png"},
                          {"project", folder_ / "new.tlp"}};
        for (const char* name : {"s.css", "p.html", "s.png"}) WriteAll(folder_ / name, kOld);
        cli::OutputOptions reference = outputs_;
        // Keeps each file name and changes only the folder, so a target can be compared with the
        // reference file of the same name. This relies on the outputs not depending on their
        // folder or on the time of the run.
        for (auto& [kind, file] : reference.files) file = reference_ / fs::path(file).filename().string();
        ASSERT_EQ(ExitStatusOfChild([&] { cli::WriteOutputs(TwoSpriteSheet(), reference); }), 0);
    }

    // Every run of the outputs here is a child process, forked from this one, which therefore never
    // starts the pool itself: a child cannot use the workers of its parent's pool. (ctest runs each
    // test in a process of its own.) The exit status, or -1 when the child was killed.
    static int ExitStatusOfChild(const std::function<void()>& run) {
        // The child must leave through _exit on both paths: returning would carry on with the test
        // run in a second process, and a normal exit would run the parent's cleanup there.
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                run();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Also runs after a failed assertion, so a hook never outlives its test.
    void TearDown() override { SetCommitStepHook(nullptr); }

    // Every target either as it was or as the run makes it, never missing or cut short.
    void ExpectEachTargetOldOrNew(bool allOld) {
        for (const auto& [kind, file] : outputs_.files) {
            const std::string name = fs::path(file).filename().string();
            const bool existedBefore = name != "new.tlp";
            // new.tlp did not exist before, so its old state is being absent. For the other three,
            // old means holding kOld.
            const bool isNew = fs::exists(file) && ReadAll(file) == ReadAll(reference_ / name);
            const bool isOld = existedBefore ? ReadAll(file) == kOld : !fs::exists(file);
            EXPECT_TRUE(isNew || isOld) << name;
            if (allOld) {
                EXPECT_TRUE(isOld) << name;
            }
        }
    }

    TempFolder folder_;
    TempFolder reference_;
    cli::OutputOptions outputs_;
};

TEST_F(CommitSteps, AFailureAtAnyStepPutsEveryOldFileBack) {
    // Static, because the hook captures nothing and can still read a static variable.
    static int failAt = 0;
    // Stops at step 8. Step 9 comes after every rename, when the new files are already in place.
    for (failAt = 1; failAt < kSteps; ++failAt) {
        SCOPED_TRACE(failAt);
        SetCommitStepHook([](int step) {
            if (step == failAt) throw Error("refused");
        });
        const std::optional<std::string> message =
            ErrorOf([&] { cli::WriteOutputs(TwoSpriteSheet(), outputs_); });
        ASSERT_TRUE(message);
        EXPECT_NE(message->find(": refused"), std::string::npos) << *message;
        ExpectEachTargetOldOrNew(true);
        // new.tlp is missing from the list: undoing the commit also removes a file that had no
        // earlier version, along with backups and temporaries.
        EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"p.html", "s.css", "s.png"}));
    }
}

TEST_F(CommitSteps, ARenameThatFailsAfterOthersPutsThemBack) {
    // Before the third rename, its new file vanishes: the rename itself fails, after two targets
    // were already replaced.
    static std::string folder;
    folder = folder_.path();
    SetCommitStepHook([](int step) {
        // Four backups, then the third rename: step 7.
        if (step != 4 + 3) return;
        // The new files not yet renamed (the backups hold the old content); remove them.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".tessaloom-", 0) == 0 && ReadAll(entry.path().string()) != kOld)
                fs::remove(entry);
        }
    });
    const std::optional<std::string> message =
        ErrorOf([&] { cli::WriteOutputs(TwoSpriteSheet(), outputs_); });
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("No such file or directory"), std::string::npos) << *message;
    ExpectEachTargetOldOrNew(true);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"p.html", "s.css", "s.png"}));
}

TEST_F(CommitSteps, AKillAtAnyStepLeavesCompleteFilesAndTheNextRunTidiesUp) {
    static int killAt = 0;
    // Ten rounds, steps 0 to 9. Each one starts from the same state, so new.tlp, made by the
    // second run of the round before, has to go first.
    for (killAt = 0; killAt <= kSteps; ++killAt) {
        SCOPED_TRACE(killAt);
        for (const char* name : {"s.css", "p.html", "s.png"}) WriteAll(folder_ / name, kOld);
        fs::remove(folder_ / "new.tlp");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set only in the child. The parent's copy stays empty, so the tidying run forked
            // later is not killed.
            SetCommitStepHook([](int step) {
                if (step == killAt) ::raise(SIGKILL);
            });
            try {
                cli::WriteOutputs(TwoSpriteSheet(), outputs_);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A step that was never reached would let the child exit normally and fail here, so this
        // also proves that every step number occurs.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The hook fires before its step, so a kill at step 5 precedes the first rename and all
        // targets are old. From step 6 on, a mix of old and new files is allowed.
        ExpectEachTargetOldOrNew(killAt <= 4 + 1);

        ASSERT_EQ(ExitStatusOfChild([&] { cli::WriteOutputs(TwoSpriteSheet(), outputs_); }), 0);
        EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"new.tlp", "p.html", "s.css", "s.png"}))
            << "the next run removed what the killed one left";
    }
}

// The count includes the descriptor that the iterator itself opens. It is there in each call, so
// it cancels out when two counts are compared.
std::size_t OpenFileCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(SaveGroupFiles, ManyFilesGoInPlaceTogetherWithoutEachKeptOpen) {
    TempFolder folder;
    constexpr int kFiles = 80;
    const std::size_t openBefore = OpenFileCount();
    {
        SaveGroup group;
        for (int i = 0; i < kFiles; ++i) {
            WriteFileAtomically(folder / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
        }
        // While the group lives, the writes stay out of sight under their final names. The first
        // and last files stand for the rest.
        EXPECT_FALSE(fs::exists(folder / "f0.txt"));
        EXPECT_FALSE(fs::exists(folder / "f79.txt"));
        // A few are held open for the group to flush together, but not every one.
        EXPECT_LE(OpenFileCount(), openBefore + kFiles / 2);
        group.Commit();
    }
    EXPECT_EQ(OpenFileCount(), openBefore);
    EXPECT_EQ(folder.Names().size(), std::size_t{kFiles}) << "no temporary file is left";
    for (int i = 0; i < kFiles; ++i) {
        const Bytes bytes = ReadAll(folder / ("f" + std::to_string(i) + ".txt"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "file " + std::to_string(i));
    }
}

TEST(StaleTemporaries, OnlyThoseOfEndedRunsAreRemoved) {
    TempFolder folder;
    const pid_t ended = ::fork();
    // Waiting for the child matters: until it is reaped, its process ID still exists and the run
    // would not look ended.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string endedRun = ".tessaloom-" + std::to_string(ended) + "-abcdef";
    // The parent of this process is still running, which makes its ID a handy one for a live run.
    const std::string runningRun = ".tessaloom-" + std::to_string(::getppid()) + "-abcdef";
    const std::string movedAside = ".tessaloom-old-" + std::to_string(ended) + "-abcdef";
    for (const std::string& name : {endedRun, runningRun, movedAside, std::string(".tessaloom-notes")}) {
        WriteAll(folder / name, kOld);
    }
    RemoveStaleTemporaries(folder.path());
    // Only endedRun may go. movedAside carries the same ended process ID but has "old-" before it,
    // and ".tessaloom-notes" has no process ID at all, so the prefix alone must not be enough to
    // delete a file.
    std::vector<std::string> kept = {runningRun, movedAside, ".tessaloom-notes"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.Names(), kept);
}

}  // namespace
}  // namespace tl::faults
