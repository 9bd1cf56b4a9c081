#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace tl {

// One member of a gzip file (RFC 1952): its bytes [begin, end) in the file and its stored
// file name, if it has one.
struct GzipMember {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<std::string> name;
};

// True when the bytes start like a gzip member.
bool StartsLikeGzip(ByteView file);

// Splits a gzip file into its members. Each member's compressed data is inflated (and thrown
// away) to find where it ends and to check its CRC-32 and length, with the total amount inflated
// bounded. Throws tl::Error with the cause when the bytes are not a sound gzip file.
std::vector<GzipMember> SplitGzipMembers(ByteView file);

// One member holding content under name: FLG with only FNAME set, no time stamp, XFL 2, OS 0,
// the content deflated at zlib's default level, its CRC-32 and its length.
Bytes MakeGzipMember(std::string_view name, ByteView content);

}  // namespace tl
