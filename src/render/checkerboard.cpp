#include "render/checkerboard.h"

#include <cstring>
#include <vector>

#include "render/pixel_rect.h"

namespace tl {

namespace {
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kGrey{220, 220, 220, 255};
constexpr int kSquare = 8;

// Paints area (inside the image) with squares laid from (originX, originY), which lies at or
// above and left of it.
void PaintSquares(RgbaImage& image, std::int64_t originX, std::int64_t originY, const PixelRect& area) {
    if (area.empty()) return;
    // Two row patterns, one for rows of even squares and one for odd, copied row by row.
    std::vector<Rgba> even(std::size_t(area.width)), odd(std::size_t(area.width));
    for (int i = 0; i < area.width; ++i) {
        const bool oddColumn = ((area.x + i - originX) / kSquare) % 2 != 0;
        even[std::size_t(i)] = oddColumn ? kGrey : kWhite;
        odd[std::size_t(i)] = oddColumn ? kWhite : kGrey;
    }
    for (int y = area.y; y < area.bottom(); ++y) {
        const bool oddRow = ((y - originY) / kSquare) % 2 != 0;
        std::memcpy(image.row(y) + area.x, (oddRow ? odd : even).data(),
                    std::size_t(area.width) * sizeof(Rgba));
    }
}

}  // namespace

void DrawCheckerboard(RgbaImage& image, int x, int y, int width, int height) {
    PaintSquares(image, x, y, ClipRect(x, y, width, height, PixelRect{0, 0, image.width(), image.height()}));
}

}  // namespace tl
