#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "platform/safe_save.h"

namespace tl {

inline constexpr std::uint64_t kMaxInputFileBytes = 1ULL << 30;

// A path is looked at before it is opened, since opening some devices does something. A caller
// that has just found a regular file there (listing a folder or its arguments) may say so and
// spare the look: each costs a system call and a walk of the path, and a build step may name
// thousands of files. The file is checked again once open in any case.
enum class PathCheck { BeforeOpening, DoneByCaller };

// Reads a whole file. Throws tl::Error naming the file and the cause (missing, unreadable,
// a folder, not a regular file, larger than maxBytes). Pipes, devices and sockets are refused
// before they are read, so that none can block or feed endless bytes.
Bytes ReadFileBytes(const std::string& path, std::uint64_t maxBytes = kMaxInputFileBytes,
                    PathCheck check = PathCheck::BeforeOpening);

// A regular file open for reading at any offset, refused as ReadFileBytes refuses what is not
// one; for readers that need only parts of a large file.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path, PathCheck check = PathCheck::BeforeOpening);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to n bytes at offset into into, and returns how many (0 past the end). Throws
    // tl::Error naming the file when reading fails.
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t n) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Why a file of this type (a stat mode) is not read or replaced: "is a named pipe, not a
// file", "is a device, not a file", ...
std::string NotARegularFileCause(unsigned mode);

// The part of a path behind its last "\", "/" or ":" (C:\art\icon.png gives icon.png).
std::string FileNameOfPath(std::string_view path);

// The lower-case extension of a file name including its dot (".png"), or empty.
std::string LowerExtension(std::string_view path);

}  // namespace tl
