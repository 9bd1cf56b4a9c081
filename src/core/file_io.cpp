/*
 * Reads whole files into memory and replaces files so that a reader of the path finds the old
 * content or the complete new one. A writer fills a temporary file beside the target, and commit()
 * flushes, closes and renames it over the target, in that order. A writer destroyed before its
 * rename succeeds deletes the temporary file and leaves the target as it was. System call failures
 * that stop the work are thrown as Error with the path. The last functions take names and
 * extensions from paths by text alone.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/error.h"

namespace tl {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// write() may take fewer bytes than offered, so the rest is offered again from done: if 4096 of
// 10000 bytes are taken, the next call starts at offset 4096.
void WriteAll(int fd, ByteView bytes, const std::string& pathForErrors) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(FileMessage(pathForErrors, ErrnoText(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
}

// A bare name such as "a.zip" has an empty parent, which open() would reject, hence ".".
std::string FolderOf(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

Bytes ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw Error(FileMessage(path, ErrnoText(errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Error(FileMessage(path, ErrnoText(errno)));
    if (S_ISDIR(st.st_mode)) throw Error(FileMessage(path, "is a folder, not a file"));
    // Only a regular file's st_size tells its length in advance; pipes and files that grow
    // meanwhile are caught by the check in the loop.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        throw Error(FileMessage(path, "file is too large (" + std::to_string(st.st_size) + " bytes)"));
    }
    Bytes bytes;
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(FileMessage(path, ErrnoText(errno)));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            throw Error(FileMessage(path, "file is too large"));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw Error("no file name given");
    // The same folder means the same file system, which rename() needs. mkstemp writes the name it
    // chose over the X's, so temp_ then holds the real path.
    temp_ = path_ + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) throw Error(FileMessage(path_, ErrnoText(errno)));
    // Keep the permissions of a file that is replaced; new files get the usual 0666 & ~umask.
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644, where mkstemp alone would leave 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFileWriter::write(ByteView bytes) {
    if (fd_ < 0) throw Error(FileMessage(path_, "the file was already finished"));
    WriteAll(fd_, bytes, path_);
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw Error(FileMessage(path_, "the file was already finished"));
    // Flushed before the rename, so that after a crash the path does not name a file whose data
    // never reached the disk.
    if (::fsync(fd_) != 0) throw Error(FileMessage(path_, ErrnoText(errno)));
    const int fd = fd_;
    // Cleared before close(), so the destructor cannot close the number again if this throws.
    fd_ = -1;
    if (::close(fd) != 0) throw Error(FileMessage(path_, ErrnoText(errno)));
    if (::rename(temp_.c_str(), path_.c_str()) != 0) throw Error(FileMessage(path_, ErrnoText(errno)));
    committed_ = true;
    // Flushing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here is not reported.
    FileDescriptor dir(::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void WriteFileAtomically(const std::string& path, ByteView bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

std::string FileNameOfPath(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string LowerExtension(std::string_view path) {
    std::string name = FileNameOfPath(path);
    // The last dot counts and stays in the result: "a.tar.GZ" gives ".gz", and ".profile" comes
    // back whole.
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace tl
