#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/bytes.h"

namespace tl {

// The two messages of every failed transfer; they are the texts the user reads.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

// Bytes addressed by absolute position, read and written in place: a file on disk or a buffer
// in memory. Readers of outside bytes go through it so that the same code runs on a file and
// on bytes handed over by a fuzzer or a test.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual std::uint64_t Size() = 0;
    // Fills out with the bytes at offset. Throws tl::Error(kStreamReadError) when the stream
    // ends before out is full or the read fails.
    virtual void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // Writes every byte of data at offset, growing the stream when needed. Throws
    // tl::Error(kStreamWriteError) when that cannot be completed.
    virtual void WriteAt(std::uint64_t offset, ByteView data) = 0;
};

class MemoryStream final : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}

    std::uint64_t Size() override { return bytes_.size(); }
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    void WriteAt(std::uint64_t offset, ByteView data) override;

    const Bytes& bytes() const { return bytes_; }
    Bytes TakeBytes() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Read-only bytes owned by someone else; they must outlive the stream. Writing fails.
class ByteViewStream final : public ByteStream {
public:
    explicit ByteViewStream(ByteView bytes) : bytes_(bytes) {}

    std::uint64_t Size() override { return bytes_.size(); }
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    void WriteAt(std::uint64_t offset, ByteView data) override;

private:
    ByteView bytes_;
};

// A regular file opened for reading and writing. Nothing locks it: other programs may read and
// write it at the same time.
class FileStream final : public ByteStream {
public:
    enum class Mode { OpenExisting, CreateNew };

    // Opens (OpenExisting) or creates and empties (CreateNew) path. Returns nothing when the
    // file cannot be opened for reading and writing; throws tl::Error naming it when it is a
    // pipe, a device or a socket.
    static std::unique_ptr<FileStream> Open(const std::string& path, Mode mode);

    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::uint64_t Size() override;
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    void WriteAt(std::uint64_t offset, ByteView data) override;

private:
    explicit FileStream(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace tl
