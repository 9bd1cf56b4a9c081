/*
 * Puts a stylesheet into a gzip file by rebuilding the whole file in memory. The name is checked
 * first, then the old content is read and split into members, and the result is written in one go
 * at the end, so an error before that leaves the file untouched.
 */
#include "export/gzip_stylesheet.h"

#include <sys/stat.h>

#include <cerrno>

#include "archive/gzip_members.h"
#include "base/error.h"
#include "platform/file_io.h"

namespace tl {
namespace {

constexpr const char* kMemberName = "style.css";
constexpr const char* kUnhandled = "Unhandled Archive Type";

bool Exists(const std::string& path) {
    struct stat st {};
    // Only ENOENT counts as absent; after another stat failure, such as a denied folder, the path
    // counts as existing, so the read is still attempted rather than the file taken as new.
    return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

void CheckGzipStylesheetName(const std::string& path) {
    if (LowerExtension(path) != ".gz") throw Error(kUnhandled);
}

void WriteGzipStylesheet(const std::string& path, std::string_view text) {
    CheckGzipStylesheetName(path);

    // A missing or empty file simply gets the one member; anything unreadable is reported.
    const Bytes existing = Exists(path) ? ReadFileBytes(path) : Bytes{};
    if (!existing.empty() && !StartsLikeGzip(existing)) throw Error(kUnhandled);
    std::vector<GzipMember> members;
    try {
        if (!existing.empty()) members = SplitGzipMembers(existing);
    } catch (const Error& error) {
        throw Error(FileMessage(path, std::string("damaged gzip file: ") + error.what()));
    }

    const Bytes member = MakeGzipMember(kMemberName, AsBytes(text));
    Bytes out;
    out.reserve(existing.size() + member.size());
    bool placed = false;
    for (const GzipMember& old : members) {
        if (old.name == kMemberName) {
            if (!placed) out.insert(out.end(), member.begin(), member.end());
            placed = true;
        } else {
            // Other members are copied as their original compressed bytes. With members a,
            // style.css, b, style.css the result is a, the new member, b.
            out.insert(out.end(), existing.begin() + static_cast<std::ptrdiff_t>(old.begin),
                       existing.begin() + static_cast<std::ptrdiff_t>(old.end));
        }
    }
    if (!placed) out.insert(out.end(), member.begin(), member.end());
    WriteFileAtomically(path, out);
}

}  // namespace tl
