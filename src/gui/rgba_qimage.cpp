#include "gui/rgba_qimage.h"

#include <cstring>
#include <new>

namespace tl {

QImage ToQImage(const RgbaImage& image) {
    if (image.empty()) return QImage();
    // Rgba is packed r, g, b, a bytes, which is exactly Format_RGBA8888 on every byte order.
    QImage result(image.width(), image.height(), QImage::Format_RGBA8888);
    if (result.isNull()) throw std::bad_alloc();
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * sizeof(Rgba);
    for (int y = 0; y < image.height(); ++y) std::memcpy(result.scanLine(y), image.row(y), rowBytes);
    return result;
}

}  // namespace tl
