#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "compress/deflate_while_produced.h"
#include "platform/file_io.h"

namespace tl {

// Content deflated as ZipFileUpdate deflates it (see putEntry), with the content kept for the
// case that storing it is smaller.
DeflatedPieces DeflateEntry(ByteView content);

// A ZIP file on disk brought up to date: the entries put are gathered, and save() rewrites the
// archive with all of them at once, streaming it into a file beside its target that is renamed
// into place; a failure on the way leaves the file as it was. Of the old archive only what is
// kept is read.
class ZipFileUpdate {
public:
    // Opens an existing file at path; a missing or empty file starts a new archive. An existing
    // file that is not a ZIP archive is refused with "Unhandled Archive Type" and left alone.
    explicit ZipFileUpdate(std::string path);
    ~ZipFileUpdate();
    ZipFileUpdate(const ZipFileUpdate&) = delete;
    ZipFileUpdate& operator=(const ZipFileUpdate&) = delete;

    // The time the entries put from now on carry, in seconds since 1970 UTC, stored as that UTC
    // date and time (so the bytes do not depend on the time zone), kept within the years 1980
    // to 2107 that a ZIP entry can hold. Without it, entries carry the local time of writing.
    void setEntryTime(std::optional<std::int64_t> utcSeconds) { entryTime_ = utcSeconds; }

    // Adds the entry, replacing every entry of the same name (which is dropped with its extra
    // fields and comment, the new one goes last). The content is deflated (as
    // DeflateWhileProduced chooses), or stored when deflating would make it larger or barely
    // smaller; the entry's time is the local time of writing and its external attributes are 0.
    void putEntry(const std::string& name, ByteView content);
    // The same with content already deflated, as DeflateWhileProduced gives it with its input
    // kept (the input is stored instead when deflating made it larger).
    void putEntry(const std::string& name, DeflatedPieces deflated);

    // Writes the archive with every entry put so far to the file.
    void save();

private:
    struct PendingEntry {
        std::string name;
        DeflatedPieces deflated;
        std::vector<ByteView> pieces;  // the deflated stream, or the content itself when stored
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::time_t time = 0;
        bool store = false;
    };

    std::string path_;
    std::unique_ptr<ReadOnlyFile> existing_;  // the archive as it is, when there is one
    std::vector<PendingEntry> pending_;       // in order
    std::optional<std::int64_t> entryTime_;
};

}  // namespace tl
