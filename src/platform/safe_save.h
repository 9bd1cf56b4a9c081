#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace tl {

// Every file is saved the same way, so that a failure never destroys what was there: the bytes
// go to a temporary file beside the file they replace, which is flushed to disk, given the old
// file's permissions, owner and group (never a set-user-ID or set-group-ID bit), and renamed
// over it; then the folder is flushed. A new file gets 0666 less the umask the process started
// with. A symbolic link is written through: the file it points to is replaced and the link
// stays. Folders, pipes, devices and sockets are refused.
//
// Temporary names are short (".tessaloom-PID-XXXXXX"), so that a target name of up to the
// file system's 255 bytes still has a temporary beside it, and they carry the process id, so
// that what a killed run left can be told from what a running one is writing.

inline constexpr std::string_view kTemporaryPrefix = ".tessaloom-";

// A save that failed at one of its steps; what() names the file and the cause. Writers with
// messages of their own tell the steps apart by step().
class SaveError : public Error {
public:
    enum class Step { Create, Write, Replace };
    SaveError(Step step, const std::string& message) : Error(message), step_(step) {}
    Step step() const { return step_; }

private:
    Step step_;
};

// The file that saving to path replaces: path with its symbolic links followed (the path of a
// file to create when nothing is there). Throws SaveError (Step::Create) naming path when that
// is a folder or cannot be looked at (links that loop), tl::Error when it is a pipe, a device or
// a socket.
std::string ResolveSaveTarget(const std::string& path);

// Whether saves to a and to b replace the same file: the same name in the same folder, however
// it is spelled (a.css, ./dir/../a.css, a link to it).
bool SameSaveTarget(const std::string& a, const std::string& b);

// One file written piece by piece and put in place by commit(). Without commit() the temporary
// file is removed again. Every failure throws SaveError naming the path given.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(ByteView bytes);
    // Writes at a byte offset, for formats that go back to fill in a header; the position that
    // write() continues from does not move.
    void writeAt(std::uint64_t offset, ByteView bytes);
    // Flushes the file and renames it over its target, or, while a SaveGroup is open on this
    // thread, hands it to the group, which flushes it with the others.
    void commit();

private:
    void startWriteBack(std::uint64_t writtenTo);

    std::string path_;    // as given, for messages
    std::string target_;  // the file replaced
    std::string temp_;
    int fd_ = -1;
    std::uint64_t end_ = 0;            // where write() goes on
    std::uint64_t writeBackFrom_ = 0;  // what lies before went to the disk ahead of commit()
};

// Replaces (or creates) path with exactly these bytes, as AtomicFileWriter does.
void WriteFileAtomically(const std::string& path, ByteView bytes);
inline void WriteFileAtomically(const std::string& path, std::string_view text) {
    WriteFileAtomically(path, AsBytes(text));
}

// Several files replaced together or not at all. While the group is open, the saves that this
// thread commits stay in their temporary files. Commit() then links each old file to a backup
// name (or, where the file system has no hard links, moves it aside), renames every new file
// over its target and removes the backups; when a step fails, every target already replaced
// gets its old file back and the new ones are removed. A target therefore never goes missing,
// and a failure leaves every target as it was. What no program can undo: a power cut or a kill
// -9 between two renames leaves some targets new and the others old (each one complete).
class SaveGroup {
public:
    SaveGroup();
    // Removes every temporary file that was not committed.
    ~SaveGroup();
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;

    // Throws tl::Error naming the target that could not be replaced.
    void Commit();

private:
    friend class AtomicFileWriter;
    struct Entry {
        std::string temp;    // the new file, complete
        std::string target;  // the file it replaces
        std::string given;   // the target as named, for messages
        int fd = -1;         // the new file, still to be flushed and closed by Commit()
    };

    static SaveGroup* Current();
    // Whether the group can keep one more file open until Commit().
    bool CanHoldOpen() const;
    void Adopt(Entry entry);
    // Flushes and closes the files still open; throws naming the first that fails.
    void FlushStaged();

    std::vector<Entry> entries_;
    SaveGroup* outer_ = nullptr;
};

#if defined(TESSALOOM_TEST_HOOKS)
// Test builds only: hook is called with 0 before a SaveGroup's Commit() starts, then with 1, 2,
// ... before each of its steps (each backup, each rename, the removal of the backups). A hook
// that throws makes that step fail; nullptr removes it.
void SetCommitStepHook(void (*hook)(int step));
#endif

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of saves under way before the
// process ends as the signal asks (its status is the signal's, as if it were not handled).
// A SaveGroup's Commit() runs to its end (or its rollback) first.
void RemoveTemporariesOnSignals();

// Removes what killed runs left in folder: temporary files and backups whose process id is no
// longer running. Another user's files, and files of runs still going, are left.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace tl
