/*
 * Writes an opaque image as an uncompressed 24-bit bitmap in memory. The buffer is sized and
 * zeroed first, the header fields are filled in through PutLe, and then parallel tasks copy blocks
 * of rows to their final places.
 */
#include "imageio/bmp_encoder.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "platform/parallel.h"

namespace tl {
namespace {

constexpr std::size_t kHeaderBytes = 54;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes EncodeBmp24(const RgbaImage& opaque) {
    if (opaque.empty()) {
        throw Error("cannot encode an empty image (" + std::to_string(opaque.width()) + " x " +
                    std::to_string(opaque.height()) + " pixels) as BMP");
    }
    const std::size_t width = static_cast<std::size_t>(opaque.width());
    const std::size_t height = static_cast<std::size_t>(opaque.height());
    // Rounds up to a multiple of 4: 5 pixels take 15 bytes and get a 16-byte row.
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const std::size_t pixelBytes = rowBytes * height;  // at most 768 MiB within the image limits
    // The zeros also serve as row padding and as the header fields not set below.
    Bytes out(kHeaderBytes + pixelBytes, 0);

    std::uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    PutLe(h + 2, static_cast<std::uint32_t>(out.size()), 4);
    PutLe(h + 10, kHeaderBytes, 4);  // pixel data offset
    PutLe(h + 14, 40, 4);            // information header size
    PutLe(h + 18, static_cast<std::uint32_t>(width), 4);
    PutLe(h + 22, static_cast<std::uint32_t>(height), 4);  // positive: rows bottom-up
    PutLe(h + 26, 1, 2);                                   // planes
    PutLe(h + 28, 24, 2);                                  // bits per pixel
    PutLe(h + 30, 0, 4);                                   // no compression
    PutLe(h + 34, static_cast<std::uint32_t>(pixelBytes), 4);
    PutLe(h + 38, 100, 4);  // pixels per metre, horizontal
    PutLe(h + 42, 100, 4);  // and vertical
    // Colours used and important colours stay 0: no palette.

    constexpr std::size_t kRowsPerTask = 256;
    // Rounded up so that a last partial block gets a task: 600 rows make 3, the last with rows 512
    // to 599. No two tasks write the same row, so they need no lock.
    ParallelFor((height + kRowsPerTask - 1) / kRowsPerTask, [&](std::size_t task) {
        const std::size_t end = std::min(height, (task + 1) * kRowsPerTask);
        for (std::size_t y = task * kRowsPerTask; y < end; ++y) {
            // Image row 0 goes to the end of the buffer, as the positive height demands.
            std::uint8_t* row = out.data() + kHeaderBytes + (height - 1 - y) * rowBytes;
            const Rgba* pixel = opaque.row(static_cast<int>(y));
            for (std::size_t x = 0; x < width; ++x, ++pixel, row += 3) {
                row[0] = pixel->b;
                row[1] = pixel->g;
                row[2] = pixel->r;
            }
        }
    });
    return out;
}

}  // namespace tl
