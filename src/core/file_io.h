#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace tl {

inline constexpr std::uint64_t kMaxInputFileBytes = 1ULL << 30;

// Reads a whole file. Throws tl::Error naming the file and the cause (missing, unreadable,
// a folder, larger than maxBytes).
Bytes ReadFileBytes(const std::string& path, std::uint64_t maxBytes = kMaxInputFileBytes);

// Writes a file piece by piece so that a failure never leaves a half-written file where a good
// one was: the bytes go to a temporary file beside the target, and commit() flushes it to disk
// and renames it over the target. Without commit() the temporary file is removed again.
// Every failure throws tl::Error naming the target and the cause.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(ByteView bytes);
    void commit();

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Replaces (or creates) path with exactly these bytes so that a failure never leaves a
// half-written file where a good one was: the bytes go to a temporary file beside the
// target, are flushed to disk, and the temporary file is renamed over the target.
// Throws tl::Error naming the file and the cause.
void WriteFileAtomically(const std::string& path, ByteView bytes);
inline void WriteFileAtomically(const std::string& path, std::string_view text) {
    WriteFileAtomically(path, AsBytes(text));
}

// The part of a path behind its last "\", "/" or ":" (C:\art\icon.png gives icon.png).
std::string FileNameOfPath(std::string_view path);

// The lower-case extension of a file name including its dot (".png"), or empty.
std::string LowerExtension(std::string_view path);

}  // namespace tl
