#include "archive/zip_file_update.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "compress/deflate_while_produced.h"
#include "platform/file_io.h"
#include "platform/safe_save.h"

namespace tl {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string LibzipText(zip_error_t* error) { return zip_error_strerror(error); }

// What a source callback answers when libzip asks which commands it supports.
template <class... Commands>
constexpr zip_int64_t CommandBitmap(Commands... commands) {
    return (ZIP_SOURCE_MAKE_COMMAND_BITMASK(commands) | ...);
}

// Hands libzip an entry's bytes in the pieces they were made in: deflated, with the sizes and
// CRC, so that it copies them instead of compressing them a second time on one core; or stored.
struct DeflatedEntry {
    const std::vector<ByteView>* pieces = nullptr;
    bool stored = false;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::time_t time = 0;
    std::size_t piece = 0;  // where reading goes on
    std::size_t inPiece = 0;
};

zip_int64_t DeflatedEntrySource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<DeflatedEntry*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            entry->piece = 0;
            entry->inPiece = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* into = static_cast<std::uint8_t*>(data);
            std::size_t given = 0;
            while (given < length && entry->piece < entry->pieces->size()) {
                const ByteView piece = (*entry->pieces)[entry->piece];
                const std::size_t n = std::min<std::size_t>(length - given, piece.size() - entry->inPiece);
                std::memcpy(into + given, piece.data() + entry->inPiece, n);
                given += n;
                entry->inPiece += n;
                if (entry->inPiece == piece.size()) {
                    ++entry->piece;
                    entry->inPiece = 0;
                }
            }
            return static_cast<zip_int64_t>(given);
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
            st->comp_size = entry->compressedSize;
            st->comp_method = entry->stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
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
            return CommandBitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                 ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE);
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

// The archive as libzip sees it: reads come from the existing file (none for a new archive),
// and a rewrite streams into a temporary file beside the target, put in place by commit() once
// libzip has finished. Failures of our own are kept whole for the caller, since they cannot
// travel through libzip.
class ArchiveFiles {
public:
    ArchiveFiles(const ReadOnlyFile* input, std::string outputPath)
        : input_(input), outputPath_(std::move(outputPath)) {
        zip_error_init(&error_);
    }
    ~ArchiveFiles() { zip_error_fini(&error_); }
    ArchiveFiles(const ArchiveFiles&) = delete;
    ArchiveFiles& operator=(const ArchiveFiles&) = delete;

    bool written() const { return written_; }
    std::exception_ptr failure() const { return failure_; }
    void commit() { output_->commit(); }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* files = static_cast<ArchiveFiles*>(state);
        try {
            return files->handle(data, length, command);
        } catch (...) {
            if (!files->failure_) files->failure_ = std::current_exception();
            return files->Fail(ZIP_ER_WRITE);
        }
    }

private:
    // libzip writes in small pieces; they reach the file a MiB at a time.
    static constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

    std::uint64_t inputSize() const { return input_ ? input_->size() : 0; }

    void flush() {
        if (buffer_.empty()) return;
        output_->writeAt(bufferAt_, buffer_);
        bufferAt_ += buffer_.size();
        buffer_.clear();
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                readAt_ = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                if (!input_) return 0;
                std::size_t given = 0;
                while (given < length) {
                    const std::size_t n =
                        input_->readAt(readAt_, static_cast<std::uint8_t*>(data) + given, length - given);
                    if (n == 0) break;
                    given += n;
                    readAt_ += n;
                }
                return static_cast<zip_int64_t>(given);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                if (length < sizeof(zip_stat_t)) return Fail(ZIP_ER_INVAL);
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->valid = ZIP_STAT_SIZE;
                st->size = inputSize();
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t at =
                    zip_source_seek_compute_offset(readAt_, inputSize(), data, length, &error_);
                if (at < 0) return -1;
                readAt_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(readAt_);
            case ZIP_SOURCE_BEGIN_WRITE:
                output_.emplace(outputPath_);
                buffer_.clear();
                buffer_.reserve(kWriteBuffer);
                bufferAt_ = writeAt_ = size_ = 0;
                written_ = false;
                return 0;
            case ZIP_SOURCE_WRITE: {
                const ByteView bytes(static_cast<const std::uint8_t*>(data),
                                     static_cast<std::size_t>(length));
                if (writeAt_ == bufferAt_ + buffer_.size() && writeAt_ == size_) {
                    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
                    if (buffer_.size() >= kWriteBuffer) flush();
                } else {
                    // Going back to fill in a header: what is buffered goes first.
                    flush();
                    output_->writeAt(writeAt_, bytes);
                    bufferAt_ = std::max(bufferAt_, writeAt_ + length);
                }
                writeAt_ += length;
                size_ = std::max(size_, writeAt_);
                return static_cast<zip_int64_t>(length);
            }
            case ZIP_SOURCE_SEEK_WRITE: {
                const zip_int64_t at = zip_source_seek_compute_offset(writeAt_, size_, data, length, &error_);
                if (at < 0) return -1;
                writeAt_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(writeAt_);
            case ZIP_SOURCE_COMMIT_WRITE:
                flush();
                written_ = true;
                return 0;
            case ZIP_SOURCE_ROLLBACK_WRITE:
                output_.reset();
                buffer_.clear();
                return 0;
            case ZIP_SOURCE_REMOVE:
                // Only asked for when no entry is left, which a package never is: the file is
                // left empty.
                output_.emplace(outputPath_);
                written_ = true;
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return CommandBitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                     ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                     ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                     ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                     ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS);
            default:
                return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t Fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    const ReadOnlyFile* input_;
    const std::string outputPath_;
    std::uint64_t readAt_ = 0;
    std::optional<AtomicFileWriter> output_;
    Bytes buffer_;                // written, not yet in the file
    std::uint64_t bufferAt_ = 0;  // where the buffer goes in the file
    std::uint64_t writeAt_ = 0;
    std::uint64_t size_ = 0;
    bool written_ = false;
    std::exception_ptr failure_;
    zip_error_t error_;
};

// Opens the archive that files reads and writes; on failure returns null and fills *error.
ArchiveHandle OpenArchive(ArchiveFiles& files, zip_error_t* error) {
    SourceHandle source(zip_source_function_create(ArchiveFiles::Callback, &files, error));
    if (!source) return nullptr;
    ArchiveHandle archive(zip_open_from_source(source.get(), ZIP_CREATE, error));
    if (archive) source.release();  // the archive owns it now
    return archive;
}

}  // namespace

ZipFileUpdate::ZipFileUpdate(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw Error("no file name given");
    if (Exists(path_)) existing_ = std::make_unique<ReadOnlyFile>(path_);
    if (existing_ && existing_->size() == 0) existing_.reset();
    if (!existing_) return;
    // Open once to refuse what libzip cannot read before anything is written.
    ArchiveFiles files(existing_.get(), path_);
    zip_error_t error;
    zip_error_init(&error);
    const ArchiveHandle archive = OpenArchive(files, &error);
    const int code = zip_error_code_zip(&error);
    const std::string text = LibzipText(&error);
    zip_error_fini(&error);
    if (files.failure()) std::rethrow_exception(files.failure());
    if (!archive) {
        if (code == ZIP_ER_NOZIP) throw Error("Unhandled Archive Type");
        throw Error(FileMessage(path_, "damaged ZIP archive: " + text));
    }
}

ZipFileUpdate::~ZipFileUpdate() = default;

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

DeflatedPieces DeflateEntry(ByteView content) {
    // Deflated on every core as DeflateWhileProduced chooses; the archive stores the entry
    // instead when that does not make it smaller.
    DeflateWhileProduced deflater(kDeflateDefaultLevel, DeflateWhileProduced::Input::Kept);
    deflater.append(content);
    return deflater.finishInPieces();
}

void ZipFileUpdate::putEntry(const std::string& name, ByteView content) {
    putEntry(name, DeflateEntry(content));
}

void ZipFileUpdate::putEntry(const std::string& name, DeflatedPieces deflated) {
    PendingEntry entry;
    entry.name = name;
    entry.size = deflated.inputSize;
    entry.crc = deflated.checksum;
    entry.time = std::time(nullptr);
    entry.store = deflated.streamSize > deflated.inputSize;
    entry.pieces = std::move(entry.store ? deflated.input : deflated.stream);
    entry.deflated = std::move(deflated);
    pending_.push_back(std::move(entry));
}

// Every entry put goes into the archive in one rewrite: each rewrite copies the whole archive,
// and an updated package may already hold a large sheet.
void ZipFileUpdate::save() {
    ArchiveFiles files(existing_.get(), path_);
    zip_error_t error;
    zip_error_init(&error);
    ArchiveHandle archive = OpenArchive(files, &error);
    const std::string openFailure = archive ? std::string() : LibzipText(&error);
    zip_error_fini(&error);
    if (files.failure()) std::rethrow_exception(files.failure());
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
        std::uint64_t compressedSize = 0;
        for (const ByteView piece : pending.pieces) compressedSize += piece.size();
        sources[i] = DeflatedEntry{&pending.pieces, pending.store, pending.size,
                                   compressedSize,  pending.crc,   pending.time};
        zip_source_t* data = zip_source_function(archive.get(), DeflatedEntrySource, &sources[i]);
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
    if (zip_close(archive.get()) != 0) {
        if (files.failure()) std::rethrow_exception(files.failure());
        fail("cannot write the archive");
    }
    archive.release();  // zip_close has freed it
    if (!files.written()) {
        // libzip had nothing to change (no entries were put): the file is written as it is.
        WriteFileAtomically(path_, existing_ ? ReadFileBytes(path_) : Bytes());
        return;
    }
    files.commit();
    pending_.clear();
}

}  // namespace tl
