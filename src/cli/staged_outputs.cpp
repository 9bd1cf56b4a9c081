#include "cli/staged_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/error.h"
#include "core/file_io.h"

namespace tl::cli {
namespace {

std::string FolderOf(const std::filesystem::path& target) {
    const std::filesystem::path parent = target.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

StagedOutputs::~StagedOutputs() {
    // Also takes whatever a failed writer may have left in the folder.
    for (const Entry& entry : entries_) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.folder, ignored);
    }
}

std::string StagedOutputs::Stage(const std::string& target, bool keepExistingContent) {
    const std::filesystem::path targetPath(target);
    const std::string name = targetPath.filename().string();
    if (name.empty() || name == "." || name == "..")
        throw Error(FileMessage(target, "is a folder, not a file"));
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw Error(FileMessage(target, "is a folder, not a file"));

    // A private folder beside the target holds a file of exactly the target's name, so that
    // writers see the same name and extension, and the final rename stays on one file system.
    std::string folder = FolderOf(targetPath) + "/.tessaloom-XXXXXX";
    if (!::mkdtemp(folder.data())) throw Error(FileMessage(target, std::strerror(errno)));
    const std::string temporary = folder + "/" + name;
    entries_.push_back({target, folder, temporary});

    if (keepExistingContent && exists && S_ISREG(existing.st_mode)) {
        WriteFileAtomically(temporary, ReadFileBytes(target));
    }
    return temporary;
}

void StagedOutputs::Commit() {
    for (const Entry& entry : entries_) {
        // A replaced file keeps its permissions, as every other save does.
        struct stat old {};
        if (::stat(entry.target.c_str(), &old) == 0) ::chmod(entry.temporary.c_str(), old.st_mode & 07777);
        if (::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) {
            throw Error(FileMessage(entry.target, std::strerror(errno)));
        }
    }
    committed_ = true;
    for (const Entry& entry : entries_) {
        const int folder = ::open(FolderOf(entry.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

}  // namespace tl::cli
