/*
 * Opens regular files and reads them at given offsets, turning failed system calls into errors
 * that name the path. ReadOnlyFile checks the file's type while it is constructed and holds the
 * descriptor until it is destroyed; ReadFileBytes builds on it to gather a whole file under a size
 * limit. The functions at the end work on the text of a path alone and never touch the disk.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace tl {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

void RefuseAllButRegularFiles(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) throw Error(FileMessage(path, "is a folder, not a file"));
    if (!S_ISREG(st.st_mode)) throw Error(FileMessage(path, NotARegularFileCause(st.st_mode)));
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path, PathCheck check) : path_(path) {
    // Looked at before it is opened, and again once open, where nothing can swap it; a pipe
    // opened without blocking cannot hold the run up meanwhile.
    struct stat st {};
    if (check == PathCheck::BeforeOpening) {
        if (::stat(path.c_str(), &st) != 0) throw Error(FileMessage(path, ErrnoText(errno)));
        RefuseAllButRegularFiles(path, st);
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw Error(FileMessage(path, ErrnoText(errno)));
    if (::fstat(fd_, &st) != 0) {
        // Saved first, since close may overwrite errno. The descriptor is closed by hand on both
        // failures here because a constructor that throws does not run the destructor.
        const int error = errno;
        ::close(fd_);
        throw Error(FileMessage(path, ErrnoText(error)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        // Always throws here, as the mode is known not to be a regular file's.
        RefuseAllButRegularFiles(path, st);
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

// pread leaves the descriptor's own position alone, so no call depends on the one before. Only an
// interrupted read is repeated; a short count goes to the caller as it is.
std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* into, std::size_t n) const {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, n, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw Error(FileMessage(path_, ErrnoText(errno)));
    }
}

Bytes ReadFileBytes(const std::string& path, std::uint64_t maxBytes, PathCheck check) {
    const ReadOnlyFile file(path, check);
    // Checked before the reserve below, so that an oversized file costs no memory.
    if (file.size() > maxBytes) {
        throw Error(FileMessage(path, "file is too large (" + std::to_string(file.size()) + " bytes)"));
    }
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    std::uint8_t buffer[65536];
    // Read to the end rather than to the size seen: a file may grow or shrink meanwhile. A
    // regular file reads short only at its end, which saves asking once more for nothing.
    for (;;) {
        // The bytes gathered so far are also the offset of the next read.
        const std::size_t n = file.readAt(bytes.size(), buffer, sizeof buffer);
        if (n == 0) break;
        // Checked again because the file may have grown since it was opened; exactly maxBytes
        // still passes.
        if (bytes.size() + n > maxBytes) throw Error(FileMessage(path, "file is too large"));
        bytes.insert(bytes.end(), buffer, buffer + n);
        // 70000 bytes arrive as 65536 and 4464, and the second read ends the loop. A file of
        // exactly 65536 needs another read, which returns 0.
        if (n < sizeof buffer) break;
    }
    return bytes;
}

std::string NotARegularFileCause(unsigned mode) {
    if (S_ISFIFO(mode)) return "is a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

std::string FileNameOfPath(std::string_view path) {
    // A path that ends in a separator gives an empty name.
    std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string LowerExtension(std::string_view path) {
    std::string name = FileNameOfPath(path);
    // Searched in the name only, so a dot in a folder's name does not count; "a.tar.GZ" gives
    // ".gz".
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    // Changes ASCII letters only, whatever the locale.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace tl
