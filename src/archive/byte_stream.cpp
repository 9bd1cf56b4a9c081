/*
 * Moves bytes between a caller's buffer and three kinds of storage: an owned buffer, a borrowed
 * view and an open file. Each transfer names its own absolute offset, so no stream has a current
 * position and calls may come in any order. A transfer either covers the whole span or throws one
 * of the two fixed messages. A FileStream comes only from Open, and it owns its descriptor until
 * it is destroyed.
 */
#include "archive/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/error.h"
#include "platform/file_io.h"

namespace tl {

void MemoryStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // Subtracting instead of adding keeps a huge offset from wrapping round. With 10 bytes held,
    // asking for 3 at offset 8 throws because 3 > 10 - 8.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) throw Error(kStreamReadError);
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

void MemoryStream::WriteAt(std::uint64_t offset, ByteView data) {
    // Returning here means an empty write past the end does not grow the buffer.
    if (data.empty()) return;
    if (offset > std::numeric_limits<std::size_t>::max() - data.size()) throw Error(kStreamWriteError);
    const std::size_t end = static_cast<std::size_t>(offset) + data.size();
    try {
        // Grows only when the write passes the present end: with 4 bytes held, 2 bytes at offset
        // 10 give a size of 12.
        if (end > bytes_.size()) bytes_.resize(end);
    } catch (const std::bad_alloc&) {
        throw Error(kStreamWriteError);
    }
    std::memcpy(bytes_.data() + offset, data.data(), data.size());
}

void ByteViewStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) throw Error(kStreamReadError);
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

void ByteViewStream::WriteAt(std::uint64_t, ByteView) { throw Error(kStreamWriteError); }

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, Mode mode) {
    // Devices, pipes and sockets have no positions to read back; only regular files are archives.
    // They are refused before they are opened (opening some devices does something), and again
    // once open, where nothing can swap them; opening without blocking keeps a pipe from holding
    // the program up.
    struct stat st {};
    // Directories pass this test because opening one for writing fails, which gives the null
    // result below. A path that cannot be examined is likewise left for open to decide.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        throw Error(FileMessage(path, NotARegularFileCause(st.st_mode)));
    }
    int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
    if (mode == Mode::CreateNew) flags |= O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // The stream takes the descriptor before the checks that follow, so each early exit closes it.
    std::unique_ptr<FileStream> stream(new FileStream(fd));
    if (::fstat(fd, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) throw Error(FileMessage(path, NotARegularFileCause(st.st_mode)));
    return stream;
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FileStream::Size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw Error(kStreamReadError);
    return static_cast<std::uint64_t>(st.st_size);
}

void FileStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // A position above the range of off_t would not survive the cast below.
        if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            throw Error(kStreamReadError);
        }
        // pread may deliver fewer bytes than asked, so each round continues at offset + done.
        ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before out was full, which counts as a failure just like an
        // error.
        if (n <= 0) throw Error(kStreamReadError);
        done += static_cast<std::size_t>(n);
    }
}

void FileStream::WriteAt(std::uint64_t offset, ByteView data) {
    std::size_t done = 0;
    while (done < data.size()) {
        if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            throw Error(kStreamWriteError);
        }
        ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Error(kStreamWriteError);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace tl
