/*
 * Collects the paths of changed files from one inotify descriptor. WatchFolder pairs each watch
 * descriptor with its folder's normalized name, and ReadEvents uses those pairs to turn an event
 * back into a full path. WaitForChanges calls ReadEvents first without a time limit and then with
 * the quiet time, gathering everything into one set.
 */
#include "platform/file_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/error.h"

namespace tl {
namespace {

// What changes a file's bytes or which file a name stands for; IN_ATTRIB covers touch.
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Gives a folder one spelling, so that WatchFolder can compare names as text: with /work as the
// current folder, "art/../icons/" becomes "/work/icons". The root keeps its slash. Symbolic links
// are not resolved.
std::string NormalFolder(const std::string& folder) {
    const std::filesystem::path path =
        std::filesystem::absolute(folder.empty() ? "." : folder).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

// Non-blocking, so that the read loop in ReadEvents ends once the queue is empty instead of
// hanging there.
FileWatcher::FileWatcher() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0) throw Error(std::string("cannot watch files: ") + std::strerror(errno));
}

FileWatcher::~FileWatcher() { ::close(fd_); }

void FileWatcher::WatchFolder(const std::string& folder) {
    const std::string normal = NormalFolder(folder);
    for (const auto& [wd, known] : folders_) {
        if (known == normal) return;
    }
    const int wd = inotify_add_watch(fd_, normal.c_str(), kFolderEvents);
    if (wd < 0)
        throw Error(FileMessage(normal, std::string("cannot watch the folder: ") + std::strerror(errno)));
    // The same folder reached by another name gives the same descriptor.
    for (auto& [known, name] : folders_) {
        if (known == wd) return;
    }
    folders_.emplace_back(wd, normal);
}

void FileWatcher::WatchFileFolder(const std::string& file) {
    // Made absolute first, because a bare "icon.png" has an empty parent path.
    WatchFolder(std::filesystem::absolute(file).lexically_normal().parent_path().string());
}

bool FileWatcher::ReadEvents(int timeoutMs, const std::function<bool(const std::string&)>& relevant,
                             std::set<std::string>& changed) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMs);
    if (polled < 0 && errno != EINTR) throw Error(std::string("cannot watch files: ") + std::strerror(errno));
    if (polled <= 0) return false;
    bool any = false;
    // Aligned because the event headers are read in place; a read returns whole events only.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Moved on before the checks below, so that skipping an event cannot stall the loop.
            // len counts the name with its padding, and is 0 for an event about the watched folder
            // itself, which names no file.
            at += sizeof(inotify_event) + event->len;
            if (event->len == 0) continue;
            const auto folder = std::find_if(folders_.begin(), folders_.end(),
                                             [&](const auto& entry) { return entry.first == event->wd; });
            if (folder == folders_.end()) continue;
            const std::string path = folder->second + "/" + event->name;
            if (relevant(path)) {
                // A file reported several times, say created, modified and closed, is kept once.
                changed.insert(path);
                any = true;
            }
        }
    }
    return any;
}

std::set<std::string> FileWatcher::WaitForChanges(std::chrono::milliseconds quiet,
                                                  const std::function<bool(const std::string&)>& relevant) {
    std::set<std::string> changed;
    // Events that relevant() turns down give false, so the wait starts over.
    while (!ReadEvents(-1, relevant, changed)) {
    }
    // Each relevant change starts the quiet time again: with 200 ms, changes at 0, 150 and 300 ms
    // give one answer at about 500 ms.
    while (ReadEvents(static_cast<int>(quiet.count()), relevant, changed)) {
    }
    return changed;
}

}  // namespace tl
