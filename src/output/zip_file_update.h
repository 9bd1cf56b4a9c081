#pragma once

#include <string>

#include "core/bytes.h"

namespace tl {

// A ZIP file on disk brought up to date one entry at a time. After every putEntry the file is a
// complete archive, written beside its target and renamed into place, so a failure in a later
// step leaves the entries added before it and never a half-written file.
class ZipFileUpdate {
public:
    // Reads an existing file at path; a missing or empty file starts a new archive. An existing
    // file that is not a ZIP archive is refused with "Unhandled Archive Type" and left alone.
    explicit ZipFileUpdate(std::string path);

    // Adds the entry, replacing every entry of the same name (which is dropped with its extra
    // fields and comment, the new one goes last), and rewrites the file. The content is
    // deflated at zlib's default level, or stored when deflating would make it larger; the
    // entry's time is the local time of writing and its external attributes are 0.
    void putEntry(const std::string& name, ByteView content);

private:
    std::string path_;
    Bytes archive_;  // the file's current bytes
};

}  // namespace tl
