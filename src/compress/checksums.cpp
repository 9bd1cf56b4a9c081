#include "compress/checksums.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "compress/vector_state.h"

namespace tl {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const std::uint32_t result = crc32_gzip_refl(crc, data, size);
    ClearUpperVectorState();
    return result;
}

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    const std::uint32_t result = isal_adler32(adler, data, size);
    ClearUpperVectorState();
    return result;
}

}  // namespace tl
