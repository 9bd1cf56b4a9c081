#pragma once

#include <cstddef>
#include <cstdint>

namespace tl {

// CRC-32 (as in ZIP, gzip and PNG) and Adler-32 (as in zlib streams), continuing from a
// previous value; start from 0 and 1 respectively. libdeflate's, several times faster than
// zlib's, which matters where every byte of a sheet-sized stream passes through them.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

}  // namespace tl
