// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with JPEG files.
#include <cstddef>
#include <cstdint>

#include "codecs/image_decoder.h"
#include "core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tl::DecodeImage(tl::ByteView(data, size), "fuzz.jpeg");
    } catch (const tl::Error&) {
    }
    return 0;
}
