/*
 * Reads and extends PACK archives held in byte streams. OpenArchive checks the header, loads the
 * whole directory into memory and appends the archive to archives_, whose last element is the one
 * that active() hands to every lookup, read and addition. Reads find an index by name and then
 * fetch the bytes from the stream on demand. AddEntries works out the complete new layout in
 * memory, writes it, and only then updates the loaded directory. Throughout, records and names run
 * in parallel: the same index means the same entry in both.
 */
#include "archive/pak_archive.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "archive/ascii_case.h"
#include "base/error.h"

namespace tl {
namespace {

constexpr std::array<std::uint8_t, 4> kSignature = {'P', 'A', 'C', 'K'};
constexpr std::array<std::uint8_t, 4> kCompressedSignature = {'P', 'A', 'C', 'Z'};

// Joined as unsigned and converted at the end, so that a high top byte gives a negative number: FF
// FF FF FF reads as -1. Callers therefore have to test for negative offsets and sizes.
std::int32_t GetInt32(const std::uint8_t* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

void PutInt32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Offsets are stored as signed 32-bit numbers, so an archive may end at byte 2147483647 at the
// latest. It is held in 64 bits to compare with sums that have already gone past it.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// A cut-off or damaged archive says where it ended, so the user can tell a download that stopped
// short from a file that was never an archive.
Error EndsEarly(std::uint64_t fileSize, std::uint64_t needed) {
    return Error(std::string(kStreamReadError) + ": the file ends at byte " + std::to_string(fileSize) +
                 " of " + std::to_string(needed));
}

}  // namespace

TGLVfsPAK::TGLVfsPAK() = default;
TGLVfsPAK::~TGLVfsPAK() = default;

// All three separators count alike and the last one wins: "art\walls/brick.png" with prefix "tex\"
// is stored as "tex\brick.png". The prefix itself is never cut. A name that ends in a separator
// contributes nothing, leaving the prefix alone.
std::string TGLVfsPAK::StoredEntryName(std::string_view name, std::string_view prefix) {
    const std::size_t cut = name.find_last_of("\\/:");
    std::string stored(prefix);
    stored += cut == std::string_view::npos ? name : name.substr(cut + 1);
    return stored;
}

bool TGLVfsPAK::SameEntryName(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

void TGLVfsPAK::OpenArchive(const std::string& path, OpenMode mode) {
    std::shared_ptr<FileStream> file = FileStream::Open(
        path, mode == OpenMode::CreateNew ? FileStream::Mode::CreateNew : FileStream::Mode::OpenExisting);
    // Open returns null when the file cannot be opened, and the message is worded here.
    if (!file) throw Error("Unable to open file \"" + path + "\"");
    OpenArchive(std::move(file), path);
}

void TGLVfsPAK::OpenArchive(std::shared_ptr<ByteStream> stream, const std::string& nameForMessages) {
    // Until the archive is added below, an exception drops the last reference to the stream,
    // which closes the file.
    Archive archive;
    archive.stream = std::move(stream);
    archive.name = nameForMessages;
    ByteStream& s = *archive.stream;

    std::uint64_t size = s.Size();
    // An empty stream gets a header whose directory starts at byte 12 with size 0. The size is
    // read again afterwards so that the new archive passes through the same checks as an existing
    // one.
    if (size == 0) {
        std::array<std::uint8_t, kHeaderSize> header{};
        std::memcpy(header.data(), kSignature.data(), 4);
        PutInt32(header.data() + 4, static_cast<std::int32_t>(kHeaderSize));
        PutInt32(header.data() + 8, 0);
        s.WriteAt(0, header);
        size = s.Size();
    }

    // The signature decides first, so that a short file of another kind is named as such.
    std::array<std::uint8_t, kHeaderSize> header{};
    // Reads no more than the file has, since ReadAt throws on a short read and would hide the
    // clearer messages below. A 5-byte file is judged by its first 4 bytes.
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize));
    s.ReadAt(0, std::span<std::uint8_t>(header.data(), available));
    // Has to come before the next test, which would reject this signature as not being a PAK file.
    if (available >= 4 && std::memcmp(header.data(), kCompressedSignature.data(), 4) == 0) {
        throw Error(nameForMessages +
                    " - This is a compressed PAK file. This version of software does not support Compressed "
                    "Pak files.");
    }
    if (available < 4 || std::memcmp(header.data(), kSignature.data(), 4) != 0) {
        throw Error(nameForMessages + " - This is not PAK file");
    }
    if (available < kHeaderSize) throw EndsEarly(size, kHeaderSize);

    archive.directoryOffset = GetInt32(header.data() + 4);
    archive.directorySize = GetInt32(header.data() + 8);
    // The division drops an incomplete last record: a directory size of 300 gives 2 records, and
    // the other 44 bytes are ignored. A zero or negative size means no entries, and the directory
    // offset is then not examined here.
    const std::int64_t count =
        archive.directorySize > 0 ? archive.directorySize / std::int64_t{kRecordSize} : 0;
    if (count > 0) {
        // Checked against the file's length before anything is allocated for the records.
        const std::int64_t bytes = count * static_cast<std::int64_t>(kRecordSize);
        // A negative offset would turn into a huge number in the unsigned cast below. Once it is
        // excluded, both terms are below 2^31 and their sum cannot wrap.
        if (archive.directoryOffset < 0) throw Error(kStreamReadError);
        const std::uint64_t directoryEnd =
            static_cast<std::uint64_t>(archive.directoryOffset) + static_cast<std::uint64_t>(bytes);
        if (directoryEnd > size) throw EndsEarly(size, directoryEnd);
        Bytes directory(static_cast<std::size_t>(bytes));
        s.ReadAt(static_cast<std::uint64_t>(archive.directoryOffset), directory);
        archive.records.reserve(static_cast<std::size_t>(count));
        archive.names.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t* r = directory.data() + i * static_cast<std::int64_t>(kRecordSize);
            // A name that fills all 120 bytes has no terminating zero, so the search is limited to
            // the field and the full width is then taken as the length.
            const void* zero = std::memchr(r, 0, kNameFieldSize);
            const std::size_t length =
                zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - r) : kNameFieldSize;
            Record record;
            record.name.assign(reinterpret_cast<const char*>(r), length);
            // Offset and size are taken as they stand; ReadEntryAt checks them, so one damaged
            // entry does not prevent the others from being read.
            record.offset = GetInt32(r + kNameFieldSize);
            record.size = GetInt32(r + kNameFieldSize + 4);
            archive.names.push_back(record.name);
            archive.records.push_back(std::move(record));
        }
    }
    // Comes last so that a failure above leaves the previously active archive active.
    archives_.push_back(std::move(archive));
}

TGLVfsPAK::Archive& TGLVfsPAK::active() {
    // Reaching this means a caller skipped OpenArchive or went on after CloseArchives, hence a
    // logic_error and not an error about a file.
    if (archives_.empty()) throw std::logic_error("no project archive is open");
    return archives_.back();
}

const TGLVfsPAK::Archive& TGLVfsPAK::active() const {
    if (archives_.empty()) throw std::logic_error("no project archive is open");
    return archives_.back();
}

// A linear search whose result indexes both names and records. Additions only append, so an index
// keeps its meaning until another archive is opened or all are closed.
std::optional<std::size_t> TGLVfsPAK::findEntry(std::string_view name) const {
    const Archive& a = active();
    for (std::size_t i = 0; i < a.names.size(); ++i) {
        if (SameEntryName(a.names[i], name)) return i;
    }
    return std::nullopt;
}

bool TGLVfsPAK::HasEntry(std::string_view name) const { return findEntry(name).has_value(); }

std::optional<Bytes> TGLVfsPAK::ReadEntry(std::string_view name) {
    const std::optional<std::size_t> index = findEntry(name);
    if (!index) return std::nullopt;
    return ReadEntryAt(*index);
}

const std::vector<std::string>& TGLVfsPAK::EntryNames() const { return active().names; }

Bytes TGLVfsPAK::ReadEntryAt(std::size_t index) {
    Archive& a = active();
    // An index beyond the last record makes at() throw std::out_of_range.
    const Record& r = a.records.at(index);
    if (r.offset < 0 || r.size < 0) throw Error(kStreamReadError);
    const std::uint64_t end = static_cast<std::uint64_t>(r.offset) + static_cast<std::uint64_t>(r.size);
    const std::uint64_t size = a.stream->Size();
    // Tested before the buffer is allocated, so a false size cannot demand memory beyond the
    // file's length. An entry at 1000 with size 500 in a 1200-byte file reports byte 1200 of 1500.
    if (end > size) throw EndsEarly(size, end);
    Bytes bytes(static_cast<std::size_t>(r.size));
    a.stream->ReadAt(static_cast<std::uint64_t>(r.offset), bytes);
    return bytes;
}

void TGLVfsPAK::AddEntry(std::string_view name, std::string_view prefix, ByteView data) {
    const PakEntry entry{name, prefix, data};
    AddEntries(std::span<const PakEntry>(&entry, 1));
}

void TGLVfsPAK::AddEntries(std::span<const PakEntry> entries) {
    // Fetched before the empty check, so even an empty list needs an open archive.
    Archive& a = active();
    if (entries.empty()) return;

    // Every name and the new layout are checked before the first byte is written: all must fit
    // their fields, offsets included.
    std::vector<Record> added;
    added.reserve(entries.size());
    // New data starts where the directory is now. The sum is kept in 64 bits so that going over
    // the 32-bit limit shows up in the check below.
    std::int64_t end = a.directoryOffset;
    for (const PakEntry& entry : entries) {
        Record record;
        record.name = StoredEntryName(entry.name, entry.prefix);
        if (record.name.empty()) {
            throw Error("Unable to store \"" + std::string(entry.name) +
                        "\" in the project: the entry name is empty");
        }
        if (record.name.size() > kMaxNameLength) {
            throw Error("Unable to store \"" + record.name +
                        "\" in the project: entry names are limited to " + std::to_string(kMaxNameLength) +
                        " bytes and this one has " + std::to_string(record.name.size()));
        }
        added.push_back(std::move(record));
        end += static_cast<std::int64_t>(entry.data.size());
    }
    const std::int64_t oldDirectory = a.directoryOffset;
    const std::int64_t newDirectory = end;
    const std::int64_t newCount = static_cast<std::int64_t>(a.records.size() + added.size());
    const std::int64_t newEnd = newDirectory + newCount * static_cast<std::int64_t>(kRecordSize);
    // The old directory must begin behind the header and no later than the file's end, or the new
    // data would overwrite the header or leave a gap. newEnd includes the new directory, so
    // passing this test also makes the 32-bit casts below lossless.
    if (oldDirectory < static_cast<std::int64_t>(kHeaderSize) ||
        static_cast<std::uint64_t>(oldDirectory) > a.stream->Size() || newEnd > kMaxOffset) {
        throw Error(kStreamWriteError);
    }
    // Adding 5 and 7 bytes to an archive without entries whose directory is at 12 gives offsets 12
    // and 17 and a new directory at 24, with a size of 2 * 128 = 256.
    std::int64_t offset = oldDirectory;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        added[i].offset = static_cast<std::int32_t>(offset);
        added[i].size = static_cast<std::int32_t>(entries[i].data.size());
        offset += static_cast<std::int64_t>(entries[i].data.size());
    }

    // The zero fill supplies both the terminator and the padding of every name field.
    Bytes directory(static_cast<std::size_t>(newCount) * kRecordSize, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(newCount); ++i) {
        const Record& r = i < a.records.size() ? a.records[i] : added[i - a.records.size()];
        std::uint8_t* out = directory.data() + i * kRecordSize;
        // The limit matters for names loaded from a file, which may fill all 120 bytes; new names
        // stop at 119.
        std::memcpy(out, r.name.data(), std::min(r.name.size(), kNameFieldSize));
        PutInt32(out + kNameFieldSize, r.offset);
        PutInt32(out + kNameFieldSize + 4, r.size);
    }

    // The data goes over the old directory, the directory behind the data, then the header.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Overwriting the old directory loses no entry, as all its records are in memory and are
        // part of the directory built above.
        a.stream->WriteAt(static_cast<std::uint64_t>(added[i].offset), entries[i].data);
    }
    a.stream->WriteAt(static_cast<std::uint64_t>(newDirectory), directory);
    std::array<std::uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), kSignature.data(), 4);
    PutInt32(header.data() + 4, static_cast<std::int32_t>(newDirectory));
    PutInt32(header.data() + 8, static_cast<std::int32_t>(newCount * static_cast<std::int64_t>(kRecordSize)));
    a.stream->WriteAt(0, header);

    // Updated only after the last write, so an exception from WriteAt leaves the loaded directory
    // as it was.
    a.directoryOffset = static_cast<std::int32_t>(newDirectory);
    a.directorySize = static_cast<std::int32_t>(newCount * static_cast<std::int64_t>(kRecordSize));
    for (Record& record : added) {
        // The name is copied before the record is moved from, which would leave it unspecified.
        a.names.push_back(record.name);
        a.records.push_back(std::move(record));
    }
}

// Drops this object's references to the streams. A file closes with its last reference, so a
// stream that a caller passed in and still holds stays open.
void TGLVfsPAK::CloseArchives() { archives_.clear(); }

}  // namespace tl
