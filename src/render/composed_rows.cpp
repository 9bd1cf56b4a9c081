/*
 * Composes bands of the sheet on request instead of the whole image. The constructor clips each
 * sprite to the sheet and files its index under the row buckets it touches; rows() then visits
 * just the sprites of the buckets its band meets. Indexes, not pictures, are stored, so the
 * document must outlive the object and stay unchanged. fullyOpaque() goes through the same rows(),
 * so its answer matches the exported pixels.
 */
#include "render/composed_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/parallel.h"
#include "render/blend.h"
#include "render/repeated_sprites.h"

namespace tl {
namespace {

constexpr int kBucketRows = 64;

}  // namespace

ComposedSheetRows::ComposedSheetRows(const SheetDocument& document)
    : document_(document), width_(document.ZoneW()), height_(document.ZoneH()) {
    CheckComposedImageSize(width_, height_);
    const PixelRect sheet{0, 0, width_, height_};
    const int spriteCount = document.SpriteCount();
    placed_.resize(std::size_t(spriteCount));
    buckets_.resize(std::size_t((height_ + kBucketRows - 1) / kBucketRows));
    const std::vector<bool> repeated = RepeatedSprites(document);
    for (int i = 0; i < spriteCount; ++i) {
        const SpriteLayer& s = document.Sprite(i);
        // A skipped sprite is in no bucket and so is not drawn. Its slot in placed_ stays, because
        // document, placed_ and buckets share one index.
        if (repeated[std::size_t(i)]) continue;
        const PixelRect r = ClipRect(s.X, s.Y, s.width(), s.height(), sheet);
        placed_[std::size_t(i)] = r;
        if (r.empty()) continue;
        // bottom() is exclusive, hence the - 1: rows 60 to 69 fall in buckets 0 and 1, while a
        // sprite ending at bottom 64 stays in bucket 0.
        for (int b = r.y / kBucketRows; b <= (r.bottom() - 1) / kBucketRows; ++b)
            buckets_[std::size_t(b)].push_back(i);
    }
}

const std::vector<int>& ComposedSheetRows::spritesInRows(int first, int count) const {
    const int firstBucket = first / kBucketRows, lastBucket = (first + count - 1) / kBucketRows;
    if (firstBucket == lastBucket) return buckets_[std::size_t(firstBucket)];
    // The result may refer to this per-thread list, so it holds only until the next call on the
    // same thread.
    thread_local std::vector<int> merged;
    merged.clear();
    for (int b = firstBucket; b <= lastBucket; ++b) {
        merged.insert(merged.end(), buckets_[std::size_t(b)].begin(), buckets_[std::size_t(b)].end());
    }
    // A sprite in several buckets appears several times. Sorting restores document order, which
    // blending depends on, and brings duplicates together for unique.
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

const Rgba* ComposedSheetRows::rows(int first, int count, std::vector<Rgba>& scratch) const {
    // Clears what an earlier band left in the buffer, since sprites are blended over it.
    scratch.assign(std::size_t(width_) * std::size_t(count), Rgba{});
    if (count <= 0 || width_ == 0) return scratch.data();
    const PixelRect band{0, first, width_, count};
    for (int i : spritesInRows(first, count)) {
        const PixelRect r = Intersect(placed_[std::size_t(i)], band);
        if (r.empty()) continue;
        const SpriteLayer& s = document_.Sprite(i);
        // With X = -5 the clipped part starts at 0, so the first 5 image columns are skipped.
        const int imageX = r.x - s.X;
        for (int y = r.y; y < r.bottom(); ++y) {
            Rgba* dest = scratch.data() + std::size_t(y - first) * std::size_t(width_) + r.x;
            const Rgba* source = s.Image.row(y - s.Y) + imageX;
            // The first sprite is copied, so its transparent pixels keep their colour values.
            if (i == 0) {
                std::memcpy(dest, source, std::size_t(r.width) * sizeof(Rgba));
            } else {
                BlendRowLinear(dest, source, std::size_t(r.width));
            }
        }
    }
    return scratch.data();
}

bool ComposedSheetRows::fullyOpaque() const {
    if (width_ == 0 || height_ == 0) return false;
    // A pixel that no sprite reaches stays transparent: most sheets are settled here.
    std::int64_t covered = 0;
    // Overlaps count more than once, so too small a sum proves a gap, but a large enough one
    // proves nothing and the pixels must be checked.
    for (const PixelRect& r : placed_) covered += r.area();
    if (covered < std::int64_t(width_) * height_) return false;

    constexpr int kBandRows = 256;
    std::atomic<bool> seeThrough{false};
    // A height of 600 gives 3 bands, the last with 88 rows.
    ParallelFor(std::size_t((height_ + kBandRows - 1) / kBandRows), [&](std::size_t band) {
        // A stale value merely costs composing one more band.
        if (seeThrough.load(std::memory_order_relaxed)) return;
        thread_local std::vector<Rgba> scratch;
        const int first = int(band) * kBandRows;
        const int count = std::min(kBandRows, height_ - first);
        const Rgba* pixels = rows(first, count, scratch);
        const std::size_t n = std::size_t(width_) * std::size_t(count);
        if (!std::all_of(pixels, pixels + n, [](Rgba p) { return p.a == 255; })) seeThrough.store(true);
    });
    return !seeThrough.load();
}

}  // namespace tl
