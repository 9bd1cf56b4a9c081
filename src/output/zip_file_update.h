#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"

namespace tl {

// A ZIP file on disk brought up to date: the entries are put in the archive in memory one at a
// time, and save() writes the file once, beside its target, renamed into place; a failure on
// the way leaves the file as it was.
class ZipFileUpdate {
public:
    // Reads an existing file at path; a missing or empty file starts a new archive. An existing
    // file that is not a ZIP archive is refused with "Unhandled Archive Type" and left alone.
    explicit ZipFileUpdate(std::string path);

    // The time the entries put from now on carry, in seconds since 1970 UTC, stored as that UTC
    // date and time (so the bytes do not depend on the time zone), kept within the years 1980
    // to 2107 that a ZIP entry can hold. Without it, entries carry the local time of writing.
    void setEntryTime(std::optional<std::int64_t> utcSeconds) { entryTime_ = utcSeconds; }

    // Adds the entry, replacing every entry of the same name (which is dropped with its extra
    // fields and comment, the new one goes last). The content is
    // deflated at zlib's default level, or stored when deflating would make it larger; the
    // entry's time is the local time of writing and its external attributes are 0.
    void putEntry(const std::string& name, ByteView content);

    // Writes the archive with every entry put so far to the file.
    void save();

private:
    std::string path_;
    Bytes archive_;  // the archive as updated so far
    std::optional<std::int64_t> entryTime_;
};

}  // namespace tl
