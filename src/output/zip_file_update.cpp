#include "output/zip_file_update.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "codecs/deflate_while_produced.h"
#include "codecs/parallel_deflate.h"
#include "core/error.h"
#include "core/file_io.h"

namespace tl {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string LibzipText(zip_error_t* error) { return zip_error_strerror(error); }

// Hands libzip data that is already deflated, with its sizes and CRC, so that it copies the
// bytes instead of compressing them a second time on one core.
struct DeflatedEntry {
    const Bytes* data = nullptr;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::time_t time = 0;
    std::size_t position = 0;
};

zip_int64_t DeflatedEntrySource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<DeflatedEntry*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            entry->position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t n = std::min<std::size_t>(length, entry->data->size() - entry->position);
            std::memcpy(data, entry->data->data() + entry->position, n);
            entry->position += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = entry->size;
            st->comp_size = entry->data->size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = entry->crc;
            st->mtime = entry->time;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            zip_error_t error;
            zip_error_init_with_code(&error, ZIP_ER_INTERNAL);
            const zip_int64_t n = zip_error_to_data(&error, data, length);
            zip_error_fini(&error);
            return n;
        }
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

struct SourceRelease {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceRelease>;

struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;

// The archive as libzip sees it: reads come from the file's current bytes, and a rewrite goes
// into a second buffer that we own. (libzip's own buffer source shares pieces of the input with
// the output when it rewrites only the tail, and then frees memory it does not own.)
class MemoryArchive {
public:
    // expectedOutput: about how large a rewritten archive will be, so that writing it into
    // memory does not move what was written again and again.
    explicit MemoryArchive(const Bytes& input, std::size_t expectedOutput = 0)
        : input_(input), expected_(expectedOutput) {
        zip_error_init(&error_);
    }
    ~MemoryArchive() { zip_error_fini(&error_); }
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    bool committed() const { return committed_; }
    Bytes takeOutput() { return std::move(output_); }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<MemoryArchive*>(state)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                readAt_ = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const std::size_t n = std::min<std::size_t>(length, input_.size() - readAt_);
                if (n) std::memcpy(data, input_.data() + readAt_, n);
                readAt_ += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                if (length < sizeof(zip_stat_t)) return Fail(ZIP_ER_INVAL);
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->valid = ZIP_STAT_SIZE;
                st->size = input_.size();
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t at =
                    zip_source_seek_compute_offset(readAt_, input_.size(), data, length, &error_);
                if (at < 0) return -1;
                readAt_ = static_cast<std::size_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(readAt_);
            case ZIP_SOURCE_BEGIN_WRITE:
                output_.clear();
                output_.reserve(expected_);
                writeAt_ = 0;
                committed_ = false;
                return 0;
            case ZIP_SOURCE_WRITE: {
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                if (writeAt_ == output_.size()) {
                    output_.insert(output_.end(), bytes, bytes + length);  // without clearing first
                } else {
                    if (writeAt_ + length > output_.size()) output_.resize(writeAt_ + length);
                    if (length) std::memcpy(output_.data() + writeAt_, bytes, length);
                }
                writeAt_ += length;
                return static_cast<zip_int64_t>(length);
            }
            case ZIP_SOURCE_SEEK_WRITE: {
                const zip_int64_t at =
                    zip_source_seek_compute_offset(writeAt_, output_.size(), data, length, &error_);
                if (at < 0) return -1;
                writeAt_ = static_cast<std::size_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(writeAt_);
            case ZIP_SOURCE_COMMIT_WRITE:
                committed_ = true;
                return 0;
            case ZIP_SOURCE_ROLLBACK_WRITE:
                output_.clear();
                return 0;
            case ZIP_SOURCE_REMOVE:
                // Only asked for when no entry is left, which a package never is.
                output_.clear();
                committed_ = true;
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                    ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
                    ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                    ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
            default:
                return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t Fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    const Bytes& input_;
    const std::size_t expected_;
    std::size_t readAt_ = 0;
    Bytes output_;
    std::size_t writeAt_ = 0;
    bool committed_ = false;
    zip_error_t error_;
};

// Opens the archive held by memory; on failure returns null and fills *error.
ArchiveHandle OpenArchive(MemoryArchive& memory, zip_error_t* error) {
    SourceHandle source(zip_source_function_create(MemoryArchive::Callback, &memory, error));
    if (!source) return nullptr;
    ArchiveHandle archive(zip_open_from_source(source.get(), ZIP_CREATE, error));
    if (archive) source.release();  // the archive owns it now
    return archive;
}

}  // namespace

ZipFileUpdate::ZipFileUpdate(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw Error("no file name given");
    if (Exists(path_)) archive_ = ReadFileBytes(path_);
    if (archive_.empty()) return;
    // Open once to refuse what libzip cannot read before anything is written.
    MemoryArchive memory(archive_);
    zip_error_t error;
    zip_error_init(&error);
    const ArchiveHandle archive = OpenArchive(memory, &error);
    const int code = zip_error_code_zip(&error);
    const std::string text = LibzipText(&error);
    zip_error_fini(&error);
    if (!archive) {
        if (code == ZIP_ER_NOZIP) throw Error("Unhandled Archive Type");
        throw Error(FileMessage(path_, "damaged ZIP archive: " + text));
    }
}

namespace {

// A fixed time is written as its UTC fields: libzip's own conversion goes through the local time
// zone, which would make the bytes depend on the machine.
int SetEntryTime(zip_t* archive, zip_uint64_t at, std::time_t now, std::optional<std::int64_t> fixed) {
    if (!fixed) return zip_file_set_mtime(archive, at, now, 0);
    constexpr std::int64_t kFirst = 315532800;  // 1980-01-01 00:00:00
    constexpr std::int64_t kLast = 4354819198;  // 2107-12-31 23:59:58
    const auto seconds = static_cast<std::time_t>(std::clamp(*fixed, kFirst, kLast));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto time = static_cast<zip_uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    const auto date =
        static_cast<zip_uint16_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    return zip_file_set_dostime(archive, at, time, date, 0);
}

}  // namespace

void ZipFileUpdate::putEntry(const std::string& name, ByteView content) {
    // The archive's own deflate decides between deflated and stored; the fastest engine that
    // packs the entry no larger than zlib's default level does the deflating, on every core.
    DeflateWhileProduced deflater;
    deflater.append(content);
    putEntry(name, content, deflater.finish());
}

void ZipFileUpdate::putEntry(const std::string& name, ByteView content, DeflateResult deflated) {
    PendingEntry entry;
    entry.name = name;
    entry.size = content.size();
    entry.crc = deflated.checksum;
    entry.time = std::time(nullptr);
    entry.store = deflated.data.size() > content.size();
    entry.bytes = entry.store ? Bytes(content.begin(), content.end()) : std::move(deflated.data);
    pending_.push_back(std::move(entry));
}

// Every entry put since the last rewrite goes into the archive in one rewrite: each rewrite
// copies the whole archive, and an updated package may already hold a large sheet.
void ZipFileUpdate::applyPending() {
    std::size_t entryBytes = 0;
    for (const PendingEntry& entry : pending_)
        entryBytes += entry.bytes.size() + entry.name.size() * 2 + 1024;
    MemoryArchive memory(archive_, archive_.size() + entryBytes);
    zip_error_t error;
    zip_error_init(&error);
    ArchiveHandle archive = OpenArchive(memory, &error);
    const std::string openFailure = archive ? std::string() : LibzipText(&error);
    zip_error_fini(&error);
    if (!archive) throw Error(FileMessage(path_, openFailure));
    auto fail = [&](const std::string& what) {
        throw Error(FileMessage(path_, what + ": " + zip_strerror(archive.get())));
    };

    std::vector<DeflatedEntry> sources(pending_.size());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const PendingEntry& pending = pending_[i];
        const std::string& name = pending.name;
        // A replaced entry is removed and added anew, so nothing of the old one (time stamps in
        // extra fields, comment, attributes, encryption) survives in the new one.
        for (zip_int64_t old; (old = zip_name_locate(archive.get(), name.c_str(), 0)) >= 0;) {
            if (zip_delete(archive.get(), static_cast<zip_uint64_t>(old)) != 0)
                fail("cannot replace " + name);
        }
        sources[i] = DeflatedEntry{&pending.bytes, pending.size, pending.crc, pending.time, 0};
        zip_source_t* data =
            pending.store ? zip_source_buffer(archive.get(), pending.bytes.data(), pending.bytes.size(), 0)
                          : zip_source_function(archive.get(), DeflatedEntrySource, &sources[i]);
        if (!data) fail("cannot add " + name);
        const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail("cannot add " + name);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive.get(), at, pending.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) !=
                0 ||
            SetEntryTime(archive.get(), at, pending.time, entryTime_) != 0 ||
            zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_DOS, 0) != 0) {
            fail("cannot add " + name);
        }
    }
    if (zip_close(archive.get()) != 0) fail("cannot write the archive");
    archive.release();  // zip_close has freed it
    if (!memory.committed()) throw Error(FileMessage(path_, "the archive was not written"));

    archive_ = memory.takeOutput();
    pending_.clear();
}

void ZipFileUpdate::save() {
    if (!pending_.empty()) applyPending();
    WriteFileAtomically(path_, archive_);
}

}  // namespace tl
