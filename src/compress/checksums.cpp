/*
 * Thin forwards to libdeflate; the running value stays with the caller, so nothing is kept here
 * between calls.
 */
#include "compress/checksums.h"

#include <libdeflate.h>

namespace tl {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    return libdeflate_adler32(adler, data, size);
}

}  // namespace tl
