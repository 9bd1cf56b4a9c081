/*
 * Walks a gzip file member by member and builds single members. SplitGzipMembers parses each
 * header by hand, lets one Inflater find where the compressed data stops, then compares the
 * trailer with what was inflated; the position after that trailer is where the next member must
 * begin. One inflation budget is shared by all members of a file. MakeGzipMember writes the same
 * layout in the other direction, with the compression left to ParallelDeflateRaw.
 */
#include "archive/gzip_members.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "compress/parallel_deflate.h"

namespace tl {
namespace {

constexpr std::uint8_t kId1 = 0x1F, kId2 = 0x8B, kDeflate = 8;
constexpr std::uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr std::uint8_t kReservedFlags = 0xE0;
// More than any stylesheet; keeps a crafted file from keeping the program busy for minutes.
constexpr std::uint64_t kMaxInflatedTotal = 1ULL << 30;

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of the
// pointer matters. The casts come before the shifts because a plain byte would be promoted to a
// signed int.
std::uint32_t ReadLe32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Position just past the zero byte that ends a string field starting at `at`.
std::size_t SkipZeroTerminated(ByteView file, std::size_t at, const char* field) {
    // The caller keeps at no greater than the file size, so the subtraction cannot wrap; with
    // nothing left, the search finds no zero and the error follows.
    const void* zero = std::memchr(file.data() + at, 0, file.size() - at);
    if (!zero) throw Error(std::string("the ") + field + " of a member has no end");
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - file.data()) + 1;
}

class Inflater {
public:
    Inflater() {
        // Negative window bits select raw deflate with a 32 KiB window: zlib then expects no
        // header or trailer, as SplitGzipMembers handles both itself.
        if (inflateInit2(&stream_, -15) != Z_OK) throw Error("cannot start decompression");
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the raw deflate stream starting at data and returns the number of compressed
    // bytes it occupies; *crc and *length receive the checksum and size of what it holds.
    std::size_t run(ByteView data, std::uint32_t* crc, std::uint64_t* length, std::uint64_t budget) {
        // One z_stream serves every member, so what the previous run left in it has to be cleared
        // first.
        inflateReset(&stream_);
        // zlib moves next_in forward itself, so it is set once here while avail_in is refilled in
        // each round. The cast only satisfies the type, as inflate does not write to its input.
        stream_.next_in = const_cast<Bytef*>(data.data());
        std::size_t remaining = data.size();
        std::uint8_t buffer[65536];
        uLong check = crc32(0, nullptr, 0);
        std::uint64_t total = 0;
        for (;;) {
            // avail_in is a uInt and may be narrower than size_t, so long input is handed over in
            // pieces of at most 1 GiB.
            const uInt chunk = static_cast<uInt>(std::min<std::size_t>(remaining, 1u << 30));
            stream_.avail_in = chunk;
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            const int code = inflate(&stream_, Z_NO_FLUSH);
            // Subtracts only what inflate consumed in this round. Bytes behind the end of the
            // deflate stream stay counted in remaining, which is how the return value comes to
            // mark the start of the trailer.
            remaining -= chunk - stream_.avail_in;
            const std::size_t produced = sizeof buffer - stream_.avail_out;
            check = crc32_z(check, buffer, produced);
            total += produced;
            // Checked after every buffer, so inflation stops at most 64 KiB past the budget.
            // Content that uses the budget exactly is accepted.
            if (total > budget) throw Error("its content is too large to handle");
            if (code == Z_STREAM_END) break;
            // Z_BUF_ERROR means no progress was possible. With no input left, the stream can never
            // reach its end; having merely run out of input is not enough, since output may still
            // be pending.
            if (code == Z_BUF_ERROR && remaining == 0) throw Error("a member is cut short");
            if (code != Z_OK && code != Z_BUF_ERROR) throw Error("a member's compressed data is damaged");
        }
        *crc = static_cast<std::uint32_t>(check);
        *length = total;
        return data.size() - remaining;
    }

private:
    z_stream stream_{};
};

}  // namespace

bool StartsLikeGzip(ByteView file) { return file.size() >= 2 && file[0] == kId1 && file[1] == kId2; }

std::vector<GzipMember> SplitGzipMembers(ByteView file) {
    std::vector<GzipMember> members;
    Inflater inflater;
    std::uint64_t budget = kMaxInflatedTotal;
    std::size_t at = 0;
    // An empty file never enters the loop and gives an empty list, not an error.
    while (at < file.size()) {
        GzipMember member;
        member.begin = at;
        // Ten bytes is the fixed part of a header, so the reads of method and flags below stay in
        // range. Anything behind a complete member has to be another member; zero padding is
        // refused too.
        if (file.size() - at < 10 || !StartsLikeGzip(file.subspan(at))) {
            throw Error(members.empty() ? "not a gzip file" : "unexpected bytes after the last member");
        }
        const std::uint8_t method = file[at + 2];
        const std::uint8_t flags = file[at + 3];
        if (method != kDeflate) throw Error("a member uses an unknown compression method");
        if (flags & kReservedFlags) throw Error("a member has unknown header flags");
        at += 10;
        // The optional fields have no tags, so they must be passed in this fixed order: extra,
        // name, comment, header CRC. The extra field starts with its length, low byte first: bytes
        // 06 01 mean 262 bytes to skip.
        if (flags & kFlagExtra) {
            if (file.size() - at < 2) throw Error("a member's header is cut short");
            const std::size_t extra = file[at] | (std::size_t(file[at + 1]) << 8);
            at += 2;
            if (file.size() - at < extra) throw Error("a member's header is cut short");
            at += extra;
        }
        if (flags & kFlagName) {
            const std::size_t nameEnd = SkipZeroTerminated(file, at, "file name");
            // nameEnd lies past the zero byte, hence the -1: a name at 10 with its zero at 12
            // gives nameEnd 13 and length 2. A stored but empty name yields an empty string,
            // distinct from no name.
            member.name = std::string(reinterpret_cast<const char*>(file.data() + at), nameEnd - 1 - at);
            at = nameEnd;
        }
        if (flags & kFlagComment) at = SkipZeroTerminated(file, at, "comment");
        // The header CRC is stepped over without being compared.
        if (flags & kFlagHeaderCrc) {
            if (file.size() - at < 2) throw Error("a member's header is cut short");
            at += 2;
        }
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
        at += inflater.run(file.subspan(at), &crc, &length, budget);
        // Cannot go below zero, because run throws once a member exceeds the budget it was given.
        budget -= length;
        if (file.size() - at < 8) throw Error("a member is cut short");
        // The trailer holds the CRC-32 and then the length modulo 2^32. The budget keeps length
        // far below that, so the cast drops nothing.
        if (ReadLe32(file.data() + at) != crc ||
            ReadLe32(file.data() + at + 4) != static_cast<std::uint32_t>(length)) {
            throw Error("a member fails its CRC or length check");
        }
        at += 8;
        member.end = at;
        members.push_back(std::move(member));
    }
    return members;
}

// The name must not contain a zero byte, since the first one ends the field for a reader.
Bytes MakeGzipMember(std::string_view name, ByteView content) {
    const DeflateResult deflated = ParallelDeflateRaw(content, kDeflateDefaultLevel, DeflateChecksum::Crc32);
    static constexpr std::uint8_t kHeader[10] = {kId1, kId2, kDeflate, kFlagName, 0,
                                                 0,    0,    0,        /*XFL*/ 2, /*OS*/ 0};
    // Header, name, its terminating zero, data and an 8-byte trailer: a 5-byte name and 100
    // deflated bytes make 10 + 5 + 1 + 100 + 8 = 124. The copies below fill exactly this size, so
    // a new field has to be added here as well.
    Bytes out(sizeof kHeader + name.size() + 1 + deflated.data.size() + 8);
    std::uint8_t* at = out.data();
    std::memcpy(at, kHeader, sizeof kHeader);
    at += sizeof kHeader;
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = 0;
    std::memcpy(at, deflated.data.data(), deflated.data.size());
    at += deflated.data.size();
    PutLe32(at, deflated.checksum);
    PutLe32(at + 4, static_cast<std::uint32_t>(content.size()));
    return out;
}

}  // namespace tl
