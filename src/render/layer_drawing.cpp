/*
 * Places pictures on a sheet row by row and splits a drawing area into bands for worker threads.
 * Blending and copying share one clipping step, which yields the target rectangle and the matching
 * first source pixel. A caller builds the bands for an area, sorts the sprites into them with that
 * same area, then runs its work per band.
 */
#include "render/layer_drawing.h"

#include <algorithm>
#include <cstring>

#include "platform/parallel.h"
#include "render/blend.h"
#include "render/repeated_sprites.h"

namespace tl {

namespace {

// The part of the placed image that falls into clip, and where its first pixel comes from.
struct Placement {
    PixelRect rect;
    int imageX = 0, imageY = 0;
};

// A picture hanging over the left edge starts inside itself: with left -5 and clip.x 0, rect.x is
// 0 and imageX is 5. When nothing is visible the rectangle has height 0, so the callers' row loops
// do not run.
Placement Place(const RgbaImage& image, std::int64_t left, std::int64_t top, const PixelRect& clip) {
    Placement p;
    p.rect = ClipRect(left, top, image.width(), image.height(), clip);
    if (!p.rect.empty()) {
        p.imageX = int(p.rect.x - left);
        p.imageY = int(p.rect.y - top);
    }
    return p;
}

}  // namespace

void BlendImageInto(RgbaImage& dest, const RgbaImage& image, std::int64_t left, std::int64_t top,
                    const PixelRect& clip) {
    const Placement p = Place(image, left, top, clip);
    for (int j = 0; j < p.rect.height; ++j) {
        BlendRowLinear(dest.row(p.rect.y + j) + p.rect.x, image.row(p.imageY + j) + p.imageX,
                       std::size_t(p.rect.width));
    }
}

void CopyImageInto(RgbaImage& dest, const RgbaImage& image, std::int64_t left, std::int64_t top,
                   const PixelRect& clip) {
    const Placement p = Place(image, left, top, clip);
    for (int j = 0; j < p.rect.height; ++j) {
        std::memcpy(dest.row(p.rect.y + j) + p.rect.x, image.row(p.imageY + j) + p.imageX,
                    std::size_t(p.rect.width) * sizeof(Rgba));
    }
}

// Does no clipping, so rect must already lie inside both images.
void CopyRect(RgbaImage& dest, const RgbaImage& source, const PixelRect& rect) {
    for (int y = rect.y; y < rect.bottom(); ++y) {
        std::memcpy(dest.row(y) + rect.x, source.row(y) + rect.x, std::size_t(rect.width) * sizeof(Rgba));
    }
}

PixelRect SpriteRect(const SheetDocument& document, int index, int originX, int originY,
                     const PixelRect& area) {
    const SpriteLayer& s = document.Sprite(index);
    return ClipRect(std::int64_t(originX) + s.X, std::int64_t(originY) + s.Y, s.width(), s.height(), area);
}

RowBands::RowBands(const PixelRect& area) : area_(area) {
    // Leaves count_ at 0, so no work runs, and keeps a width of 0 away from the division below.
    if (area.empty()) return;
    // About 128 KiB of pixels per band, so that a band stays in the core's cache.
    constexpr int kBandBytes = 128 * 1024;
    // At 4 bytes a pixel, a width of 1000 gives 131072 / 4000 = 32 rows; a height of 100 then
    // makes 4 bands, the last with 4 rows.
    bandHeight_ = std::clamp(kBandBytes / (area.width * int(sizeof(Rgba))), 4, 256);
    count_ = (area.height + bandHeight_ - 1) / bandHeight_;
}

PixelRect RowBands::band(int i) const {
    const int top = area_.y + i * bandHeight_;
    return {area_.x, top, area_.width, std::min(bandHeight_, area_.bottom() - top)};
}

void RowBands::run(const std::function<void(const PixelRect&)>& work) const {
    // Starting threads costs tens of microseconds; small areas are drawn on the calling one.
    constexpr std::int64_t kParallelPixels = 256 * 1024;
    if (count_ <= 1 || area_.area() < kParallelPixels || WorkerCount() <= 1) {
        for (int i = 0; i < count_; ++i) work(band(i));
        return;
    }
    // Bands may run at the same time and in any order, so work must write only inside its own
    // band.
    ParallelFor(std::size_t(count_), [&](std::size_t i) { work(band(int(i))); });
}

std::vector<std::vector<int>> SpritesByBand(const SheetDocument& document, int first, int last, int originX,
                                            int originY, const RowBands& bands, const PixelRect& area) {
    std::vector<std::vector<int>> lists(std::size_t(bands.count()));
    const std::vector<bool> repeated = RepeatedSprites(document);
    for (int i = first; i < last; ++i) {
        if (repeated[std::size_t(i)]) continue;
        const PixelRect r = SpriteRect(document, i, originX, originY, area);
        if (r.empty()) continue;
        // With bands of 32 rows from row 0, a sprite on rows 30 to 70 enters lists 0, 1 and 2.
        const int lastBand = bands.bandOfRow(r.bottom() - 1);
        for (int b = bands.bandOfRow(r.y); b <= lastBand; ++b) lists[std::size_t(b)].push_back(i);
    }
    return lists;
}

}  // namespace tl
