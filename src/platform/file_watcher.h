#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tl {

// Tells which files changed, over inotify. The folders that hold the files are watched, not the
// files themselves, so that a file saved by writing a new one and renaming it over the old (as
// editors do), or removed and made again, is still followed.
class FileWatcher {
public:
    // Throws tl::Error when the system cannot watch.
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches the folder (or the folder of the file) so that changes of its files are reported.
    // A folder watched already is not added again. Throws tl::Error naming the folder.
    void WatchFolder(const std::string& folder);
    void WatchFileFolder(const std::string& file);

    // Waits until something changes that relevant() accepts (called with the changed file's path,
    // the folder joined with the name), then until nothing more has changed for quiet: a save in
    // several steps, or a tool writing many files, gives one answer. Returns the changed paths.
    std::set<std::string> WaitForChanges(std::chrono::milliseconds quiet,
                                         const std::function<bool(const std::string&)>& relevant);

private:
    // Reads the events ready now (waiting at most timeout, -1 for ever) into changed; returns
    // whether any relevant one came.
    bool ReadEvents(int timeoutMs, const std::function<bool(const std::string&)>& relevant,
                    std::set<std::string>& changed);

    int fd_ = -1;
    std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder
};

}  // namespace tl
