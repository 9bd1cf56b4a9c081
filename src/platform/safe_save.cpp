#include "platform/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "platform/file_io.h"
#include "platform/parallel.h"

namespace tl {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The temporary files of saves under way, for the signal watcher to remove. The lock also keeps
// the watcher out of a SaveGroup's commit. Never destroyed: the watcher may need it at exit.
struct Temporaries {
    std::mutex lock;
    std::vector<std::string> paths;
};

Temporaries& LiveTemporaries() {
    static Temporaries* temporaries = new Temporaries;
    return *temporaries;
}

void ForgetLocked(Temporaries& live, const std::string& path) {
    const auto found = std::find(live.paths.begin(), live.paths.end(), path);
    if (found != live.paths.end()) live.paths.erase(found);
}

void Forget(const std::string& path) {
    Temporaries& live = LiveTemporaries();
    const std::lock_guard<std::mutex> hold(live.lock);
    ForgetLocked(live, path);
}

std::string TemporaryName(const std::string& folder, std::string_view kind) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string name =
        folder + "/" + std::string(kTemporaryPrefix) + std::string(kind) + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Creates an empty temporary file in folder, known to the signal watcher from its first moment.
int CreateTemporary(const std::string& folder, std::string& path) {
    Temporaries& live = LiveTemporaries();
    const std::lock_guard<std::mutex> hold(live.lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = TemporaryName(folder, "");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            live.paths.push_back(path);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The process's file creation mask, read before main() starts: the only way to read it is to
// set it, and a save on one thread must never see it changed for a moment by a save on another.
const mode_t kCreationMask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// A new file gets the usual 0666 less the umask; a replaced one keeps its owner, group and
// permissions, less the set-ID bits that must never pass to new content.
void TakeOverAttributes(int fd, const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; others keep at least the group when they are in it.
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        ::fchmod(fd, old.st_mode & 0777);
    } else {
        ::fchmod(fd, 0666 & ~kCreationMask);
    }
}

thread_local SaveGroup* currentGroup = nullptr;

#if defined(TESSALOOM_TEST_HOOKS)
std::atomic<void (*)(int)> commitStepHook{nullptr};

void Step(int step) {
    if (auto hook = commitStepHook.load()) hook(step);
}
#else
void Step(int) {}
#endif

// Follows symbolic links without failing: the path a save would replace, or path itself when a
// link cannot be read.
std::string FollowLinks(const std::string& path, struct stat* found, int* error) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        if (::lstat(current.c_str(), found) != 0) {
            *error = errno;
            return current;
        }
        if (!S_ISLNK(found->st_mode)) {
            *error = 0;
            return current;
        }
        if (hops == 40) {
            *error = ELOOP;
            return current;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            *error = errno;
            return current;
        }
        link.resize(static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
}

int WriteByte(int fd, unsigned char byte) { return static_cast<int>(::write(fd, &byte, 1)); }

int signalPipe[2] = {-1, -1};

void OnSignal(int signo) {
    const int saved = errno;
    WriteByte(signalPipe[1], static_cast<unsigned char>(signo));
    errno = saved;
}

// Runs beside the program; a signal wakes it. It takes the lock for good (a commit under way
// ends first, and no new temporary file can start), removes every temporary file, then ends
// the process with the same signal under its default action.
void WatchSignals() {
    unsigned char signo = 0;
    while (::read(signalPipe[0], &signo, 1) != 1) {
        if (errno != EINTR) return;
    }
    Temporaries& live = LiveTemporaries();
    live.lock.lock();
    for (const std::string& path : live.paths) ::unlink(path.c_str());
    std::signal(signo, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signo);
    ::pause();
    std::_Exit(128 + signo);
}

}  // namespace

std::string ResolveSaveTarget(const std::string& path) {
    if (path.empty()) throw Error("no file name given");
    struct stat st {};
    int error = 0;
    const std::string target = FollowLinks(path, &st, &error);
    if (error == ENOENT) return target;  // a new file; a missing folder is reported on creation
    if (error != 0) throw SaveError(SaveError::Step::Create, FileMessage(path, ErrnoText(error)));
    if (S_ISDIR(st.st_mode))
        throw SaveError(SaveError::Step::Create, FileMessage(path, "is a folder, not a file"));
    if (!S_ISREG(st.st_mode)) throw Error(FileMessage(path, NotARegularFileCause(st.st_mode)));
    return target;
}

bool SameSaveTarget(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path) {
        struct stat st {};
        int error = 0;
        const std::filesystem::path target = FollowLinks(path, &st, &error);
        const std::string name = target.filename().string();
        std::string folder = target.parent_path().string();
        if (folder.empty()) folder = ".";
        char real[PATH_MAX];
        if (name.empty() || name == "." || name == ".." || !::realpath(folder.c_str(), real)) {
            return std::filesystem::absolute(target).lexically_normal().string();
        }
        return std::string(real) + "/" + name;
    };
    return identity(a) == identity(b);
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    target_ = ResolveSaveTarget(path_);
    fd_ = CreateTemporary(FolderOf(target_), temp_);
    if (fd_ < 0) throw SaveError(SaveError::Step::Create, FileMessage(path_, ErrnoText(errno)));
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    Forget(temp_);
}

void AtomicFileWriter::write(ByteView bytes) {
    if (fd_ < 0) throw SaveError(SaveError::Step::Write, FileMessage(path_, "the file was already finished"));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SaveError(SaveError::Step::Write, FileMessage(path_, ErrnoText(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
    startWriteBack(end_ += bytes.size());
}

void AtomicFileWriter::startWriteBack(std::uint64_t writtenTo) {
    // The disk gets the file while the rest is still being made, so that the flush in commit()
    // has little left to wait for. Only a request: commit() reports what goes wrong.
    constexpr std::uint64_t kWriteBackStep = 4 << 20;
    if (writtenTo < writeBackFrom_ + kWriteBackStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), static_cast<off_t>(writtenTo - writeBackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writeBackFrom_ = writtenTo;
}

void AtomicFileWriter::writeAt(std::uint64_t offset, ByteView bytes) {
    if (fd_ < 0) throw SaveError(SaveError::Step::Write, FileMessage(path_, "the file was already finished"));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SaveError(SaveError::Step::Write, FileMessage(path_, ErrnoText(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
    startWriteBack(offset + bytes.size());
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw SaveError(SaveError::Step::Write, FileMessage(path_, "the file was already finished"));
    TakeOverAttributes(fd_, target_);
    SaveGroup* group = SaveGroup::Current();
    if (group && group->CanHoldOpen()) {
        // The group flushes every file at once just before they go in place, so that this one's
        // flush does not hold up the work on the next; meanwhile the disk already gets it.
        ::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), 0, SYNC_FILE_RANGE_WRITE);
        const int fd = fd_;
        fd_ = -1;
        group->Adopt({temp_, target_, path_, fd});
        return;
    }
    if (::fsync(fd_) != 0) throw SaveError(SaveError::Step::Write, FileMessage(path_, ErrnoText(errno)));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        Forget(temp_);
        throw SaveError(SaveError::Step::Write, FileMessage(path_, ErrnoText(error)));
    }
    if (group) {
        group->Adopt({temp_, target_, path_});
        return;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        Forget(temp_);
        throw SaveError(SaveError::Step::Replace, FileMessage(path_, ErrnoText(error)));
    }
    Forget(temp_);
    FlushFolder(FolderOf(target_));
}

void WriteFileAtomically(const std::string& path, ByteView bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

SaveGroup::SaveGroup() : outer_(currentGroup) { currentGroup = this; }

SaveGroup::~SaveGroup() {
    currentGroup = outer_;
    for (const Entry& entry : entries_) {
        if (entry.fd >= 0) ::close(entry.fd);
        ::unlink(entry.temp.c_str());
        Forget(entry.temp);
    }
}

SaveGroup* SaveGroup::Current() { return currentGroup; }

bool SaveGroup::CanHoldOpen() const {
    // Beyond this many, each file is flushed and closed as it is handed over, as the number of
    // files a process may have open is limited.
    constexpr std::size_t kMostOpen = 32;
    return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.fd >= 0; }) <
           static_cast<std::ptrdiff_t>(kMostOpen);
}

void SaveGroup::Adopt(Entry entry) {
    // A second save of the same target in one group replaces the first.
    for (Entry& staged : entries_) {
        if (staged.target == entry.target) {
            if (staged.fd >= 0) ::close(staged.fd);
            ::unlink(staged.temp.c_str());
            Forget(staged.temp);
            staged = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

void SaveGroup::FlushStaged() {
    // Side by side: the flushes mostly wait for the disk, which takes them together.
    std::vector<int> errors(entries_.size(), 0);
    ParallelFor(entries_.size(), [&](std::size_t i) {
        Entry& entry = entries_[i];
        if (entry.fd < 0) return;
        if (::fsync(entry.fd) != 0) errors[i] = errno;
        if (::close(entry.fd) != 0 && errors[i] == 0) errors[i] = errno;
        entry.fd = -1;
    });
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (errors[i] != 0) throw Error(FileMessage(entries_[i].given, ErrnoText(errors[i])));
    }
}

void SaveGroup::Commit() {
    currentGroup = outer_;
    Step(0);
    FlushStaged();
    Temporaries& live = LiveTemporaries();
    const std::lock_guard<std::mutex> hold(live.lock);

    struct Backup {
        std::string path;    // empty: there was no old file
        bool moved = false;  // the old file itself was moved aside, not linked
        bool replaced = false;
    };
    std::vector<Backup> backups(entries_.size());
    int step = 0;
    auto rollBack = [&] {
        for (std::size_t i = backups.size(); i-- > 0;) {
            const Backup& b = backups[i];
            if (b.replaced || b.moved) {
                if (!b.path.empty()) {
                    ::rename(b.path.c_str(), entries_[i].target.c_str());
                } else {
                    ::unlink(entries_[i].target.c_str());
                }
            } else if (!b.path.empty()) {
                ::unlink(b.path.c_str());
            }
        }
    };
    auto fail = [&](const Entry& entry, const std::string& cause) {
        rollBack();
        throw Error(FileMessage(entry.given, cause));
    };
    auto stepOrFail = [&](const Entry& entry) {
        try {
            Step(++step);
        } catch (const std::exception& e) {
            fail(entry, e.what());
        }
    };

    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        stepOrFail(entry);
        struct stat st {};
        if (::lstat(entry.target.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            fail(entry, ErrnoText(errno));
        }
        if (S_ISDIR(st.st_mode)) fail(entry, "is a folder, not a file");
        if (!S_ISREG(st.st_mode)) fail(entry, NotARegularFileCause(st.st_mode));
        const std::string folder = FolderOf(entry.target);
        for (int attempt = 0; backups[i].path.empty() && attempt < 100; ++attempt) {
            std::string name = TemporaryName(folder, "");
            if (::link(entry.target.c_str(), name.c_str()) == 0) {
                backups[i].path = std::move(name);
            } else if (errno != EEXIST) {
                // No hard links here (or not to this file): move the old file aside instead. Its
                // name differs, so that a later run never removes it as a leftover.
                name = TemporaryName(folder, "old-");
                if (::rename(entry.target.c_str(), name.c_str()) != 0) fail(entry, ErrnoText(errno));
                backups[i] = {std::move(name), true, false};
            }
        }
        if (backups[i].path.empty()) fail(entry, ErrnoText(EEXIST));
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        stepOrFail(entry);
        if (::rename(entry.temp.c_str(), entry.target.c_str()) != 0) fail(entry, ErrnoText(errno));
        backups[i].replaced = true;
        ForgetLocked(live, entry.temp);
    }
    try {
        Step(++step);  // every target is new: the rest only tidies up
    } catch (const std::exception&) {
    }
    std::vector<std::string> folders;
    for (const Entry& entry : entries_) folders.push_back(FolderOf(entry.target));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) FlushFolder(folder);
    for (const Backup& b : backups) {
        if (!b.path.empty()) ::unlink(b.path.c_str());
    }
    entries_.clear();
}

#if defined(TESSALOOM_TEST_HOOKS)
void SetCommitStepHook(void (*hook)(int step)) { commitStepHook = hook; }
#endif

void RemoveTemporariesOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
        std::thread(WatchSignals).detach();
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signo : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signo, &action, nullptr);
    });
}

void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) continue;
        const std::string_view rest = name.substr(kTemporaryPrefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dash),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) stale.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        std::error_code ignored;
        std::filesystem::remove_all(folder + "/" + name, ignored);
    }
}

}  // namespace tl
