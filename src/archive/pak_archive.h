#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/byte_stream.h"
#include "base/bytes.h"

namespace tl {

// One entry to add: stored under prefix + the part of name behind its last "\\", "/" or ":".
struct PakEntry {
    std::string_view name;
    std::string_view prefix;
    ByteView data;
};

// The project container: named entries of raw bytes in one file.
//
// Layout (all integers signed 32-bit little-endian, offsets from the start of the file):
//   header, 12 bytes:  "PACK", DirectoryOffset, DirectorySize (= 128 * entries)
//   entry data:        every entry's bytes back to back from offset 12, in the order added
//   directory:         at DirectoryOffset, one 128-byte record per entry, in the same order:
//                      EntryName (120 bytes, zero-terminated), EntryOffset, EntrySize
// Each addition writes the new data over the old directory and the directory again behind it,
// so the file is a complete archive after every addition.
//
// The object keeps every archive opened since the last CloseArchives; the one opened last is
// the active one, and lookups, reads and additions work on it alone.
class TGLVfsPAK {
public:
    enum class OpenMode { OpenExisting, CreateNew };

    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kRecordSize = 128;
    static constexpr std::size_t kNameFieldSize = 120;
    static constexpr std::size_t kMaxNameLength = kNameFieldSize - 1;

    TGLVfsPAK();
    ~TGLVfsPAK();
    TGLVfsPAK(const TGLVfsPAK&) = delete;
    TGLVfsPAK& operator=(const TGLVfsPAK&) = delete;

    // OpenExisting opens a file for reading and writing; CreateNew creates it or empties an
    // existing one. An empty file receives the header of an archive without entries, in both
    // modes. Throws tl::Error with "Unable to open file \"PATH\"", "PATH - This is not PAK
    // file", the compressed-archive message, or "Stream read error" for a directory that runs
    // past the end of the file; a failing file is closed and not kept.
    void OpenArchive(const std::string& path, OpenMode mode);
    // The same over bytes that are already open, in memory or elsewhere; nameForMessages stands
    // where the path would in messages.
    void OpenArchive(std::shared_ptr<ByteStream> stream, const std::string& nameForMessages);

    // Name lookups ignore the letter case of A to Z; other bytes compare exactly. The first
    // entry of a name, in directory order, is the one found.
    bool HasEntry(std::string_view name) const;
    // The entry's bytes, or nothing when there is no entry of that name. Throws tl::Error
    // ("Stream read error") when the entry reaches past the end of the file.
    std::optional<Bytes> ReadEntry(std::string_view name);

    // The active archive's entry names as stored, in directory order, and reading by position in
    // that order, for callers that must tell apart entries of the same name.
    const std::vector<std::string>& EntryNames() const;
    Bytes ReadEntryAt(std::size_t index);

    // Stores data as a new entry of the active archive under prefix + the part of name behind
    // its last "\", "/" or ":". A stored name of 0 or more than 119 bytes is refused with a
    // tl::Error before anything is written; a failed write gives "Stream write error".
    void AddEntry(std::string_view name, std::string_view prefix, ByteView data);
    // The same for several entries at once, in order: the same bytes as adding them one by one,
    // but the directory is written once, behind the last one, so that building a large archive
    // costs no more than its size. Nothing is written when any name is refused.
    void AddEntries(std::span<const PakEntry> entries);

    // Closes every archive; none is active afterwards.
    void CloseArchives();

    bool HasActiveArchive() const { return !archives_.empty(); }

    // The name an entry is stored under (prefix + name behind its last "\", "/" or ":").
    static std::string StoredEntryName(std::string_view name, std::string_view prefix = {});
    static bool SameEntryName(std::string_view a, std::string_view b);

private:
    struct Record {
        std::string name;
        std::int32_t offset = 0;
        std::int32_t size = 0;
    };
    struct Archive {
        std::shared_ptr<ByteStream> stream;
        std::string name;
        std::int32_t directoryOffset = 0;
        std::int32_t directorySize = 0;
        std::vector<Record> records;
        std::vector<std::string> names;
    };

    Archive& active();
    const Archive& active() const;
    std::optional<std::size_t> findEntry(std::string_view name) const;

    std::vector<Archive> archives_;
};

}  // namespace tl
