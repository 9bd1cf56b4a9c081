#include "render/sheet_view.h"

#include <algorithm>

#include "render/blend.h"
#include "render/layer_drawing.h"

namespace tl {

SheetView::SheetView(SheetDocument& document) : document_(document) { document_.AddObserver(this); }

SheetView::~SheetView() { document_.RemoveObserver(this); }

// ---- document changes -------------------------------------------------------------------

void SheetView::SpriteAdded(int index) {
    // A sprite put back below the frozen one belongs in the lower cache; one above it is
    // missing from the index of the upper sprites.
    if (frozen_ && index <= *frozen_) ReleaseFreeze();
    upper_.clear();
    fullNeeded_ = true;
}

void SheetView::SpriteRemoved(int /*index*/) {
    ReleaseFreeze();
    fullNeeded_ = true;
}

void SheetView::SpritesCleared() {
    ReleaseFreeze();
    fullNeeded_ = true;
}

void SheetView::SheetResized() {
    ReleaseFreeze();
    fullNeeded_ = true;
}

void SheetView::SpriteMoving(int index) {
    // Every move may be the first of many (a drag, undo and redo of a move): the view shows
    // the sprite where it still is, so the caches can start from here.
    FreezeAllBut(index);
}

void SheetView::SpriteMoved(int index) {
    if (frozen_ && index == *frozen_) {
        frozenMovedSinceDrawn_ = true;
        return;
    }
    fullNeeded_ = true;
    if (frozen_ && index < *frozen_) lowerValid_ = false;
    if (frozen_ && index > *frozen_) upper_.clear();
}

void SheetView::SelectionChanged() { fullNeeded_ = true; }

// ---- freeze ----------------------------------------------------------------------------

void SheetView::FreezeAllBut(int index) {
    if (index < 0 || index >= document_.SpriteCount()) {
        ReleaseFreeze();
        return;
    }
    if (frozen_ == index) return;
    ReleaseFreeze();
    frozen_ = index;
    // Nothing else changed since the last redraw, so the view shows this sprite where it is:
    // the next redraw may start from there.
    if (viewValid_ && !fullNeeded_) RecordDrawnMovingSprite();
}

void SheetView::ReleaseFreeze() {
    // Moves of the frozen sprite were left to the next redraw of its footprint; without the
    // freeze that redraw has to be a full one.
    if (frozenMovedSinceDrawn_) fullNeeded_ = true;
    frozenMovedSinceDrawn_ = false;
    frozen_.reset();
    drawnMoving_.reset();
    lower_ = RgbaImage();
    lowerValid_ = false;
    upper_.clear();
}

void SheetView::UpdateSelectionHighlight() {
    const auto selected = document_.SelectedIndex();
    if (!selected) return;
    const SpriteLayer& s = document_.Sprite(*selected);
    if (s.width() == highlightW_ && s.height() == highlightH_) return;
    highlightW_ = s.width();
    highlightH_ = s.height();
    fullNeeded_ = true;
}

// ---- geometry --------------------------------------------------------------------------

PixelRect SheetView::HighlightRect() const {
    const auto selected = document_.SelectedIndex();
    if (!selected) return {};
    const SpriteLayer& s = document_.Sprite(*selected);
    return ClipRect(s.X, s.Y, highlightW_, highlightH_, ViewRect());
}

PixelRect SheetView::Footprint(int index) const {
    PixelRect r = SpriteRect(document_, index, 0, 0, ViewRect());
    if (document_.SelectedIndex() == index) r = BoundingBox(r, HighlightRect());
    return r;
}

void SheetView::RecordDrawnMovingSprite() {
    drawnMoving_ = frozen_;
    frozenMovedSinceDrawn_ = false;
    if (!frozen_) return;
    const SpriteLayer& s = document_.Sprite(*frozen_);
    drawnX_ = s.X;
    drawnY_ = s.Y;
    drawnFootprint_ = Footprint(*frozen_);
}

const ViewBackground& SheetView::BackgroundFor(const GridSettings& settings) {
    if (!background_ || !background_->Fits(view_.width(), view_.height(), settings)) {
        background_.emplace(view_.width(), view_.height(), settings);
    }
    return *background_;
}

// ---- drawing ---------------------------------------------------------------------------

void SheetView::PaintHighlight(RgbaImage& image, const PixelRect& clip) const {
    const PixelRect r = Intersect(HighlightRect(), clip);
    for (int y = r.y; y < r.bottom(); ++y)
        BlendSpanLinear(image.row(y) + r.x, kHighlightColour, std::size_t(r.width));
}

const RgbaImage& SheetView::Redraw(const GridSettings& settings) {
    changed_.clear();
    const int w = std::max(document_.ZoneW(), 0), h = std::max(document_.ZoneH(), 0);
    if (view_.width() != w || view_.height() != h) {
        view_ = RgbaImage(w, h);
        viewValid_ = false;
    }
    if (!(settings == drawnSettings_)) fullNeeded_ = true;
    if (lowerValid_ && !(settings == lowerSettings_)) lowerValid_ = false;

    if (!viewValid_ || fullNeeded_ || (frozen_ && drawnMoving_ != frozen_)) {
        RenderAll(settings);
        if (!view_.empty()) changed_.push_back(ViewRect());
    } else if (frozen_) {
        RedrawMovedSprite(settings);
    }
    // Otherwise nothing changed since the last redraw: every change but a move of the frozen
    // sprite asks for a full one.
    drawnSettings_ = settings;
    viewValid_ = true;
    fullNeeded_ = false;
    RecordDrawnMovingSprite();
    return view_;
}

void SheetView::RenderAll(const GridSettings& settings) {
    const PixelRect area = ViewRect();
    if (area.empty()) return;
    const ViewBackground& background = BackgroundFor(settings);
    const RowBands bands(area);
    const int count = document_.SpriteCount();
    auto blendSprites = [&](RgbaImage& image, const std::vector<int>& sprites, const PixelRect& band) {
        for (int i : sprites) {
            const SpriteLayer& s = document_.Sprite(i);
            BlendImageInto(image, s.Image, s.X, s.Y, band);
        }
    };

    if (!frozen_) {
        const auto lists = SpritesByBand(document_, 0, count, 0, 0, bands, area);
        bands.run([&](const PixelRect& band) {
            background.Paint(view_, band);
            blendSprites(view_, lists[std::size_t(bands.bandOfRow(band.y))], band);
            PaintHighlight(view_, band);
        });
        return;
    }

    // The lower pixels are final once the frozen sprite's turn comes; keep them and go on
    // from a copy.
    const int f = *frozen_;
    const bool buildLower = !lowerValid_;
    if (buildLower && (lower_.width() != area.width || lower_.height() != area.height)) {
        lower_ = RgbaImage(area.width, area.height);
    }
    const auto lowerLists =
        buildLower ? SpritesByBand(document_, 0, f, 0, 0, bands, area) : std::vector<std::vector<int>>();
    const auto restLists = SpritesByBand(document_, f, count, 0, 0, bands, area);
    bands.run([&](const PixelRect& band) {
        const std::size_t b = std::size_t(bands.bandOfRow(band.y));
        if (buildLower) {
            background.Paint(lower_, band);
            blendSprites(lower_, lowerLists[b], band);
        }
        CopyRect(view_, lower_, band);
        blendSprites(view_, restLists[b], band);
        PaintHighlight(view_, band);
    });
    lowerValid_ = true;
    lowerSettings_ = settings;
    if (!upper_.valid) BuildUpperIndex();
}

void SheetView::RedrawMovedSprite(const GridSettings& settings) {
    const SpriteLayer& moving = document_.Sprite(*frozen_);
    if (moving.X == drawnX_ && moving.Y == drawnY_) return;
    if (!lowerValid_) {
        // The cache went with a change below the sprite (or was never built): build it,
        // which repaints the whole view from the same pixels.
        RenderAll(settings);
        changed_.push_back(ViewRect());
        return;
    }
    if (!upper_.valid) BuildUpperIndex();

    const PixelRect before = drawnFootprint_, after = Footprint(*frozen_);
    std::vector<PixelRect> dirty;
    const PixelRect both = BoundingBox(before, after);
    // One rectangle round both when that is not larger than the two apart (a short step).
    if (both.area() <= before.area() + after.area()) {
        dirty.push_back(both);
    } else {
        dirty.push_back(before);
        dirty.push_back(after);
    }
    for (const PixelRect& r : dirty) {
        if (r.empty()) continue;
        RecomposeRect(r, UpperSpritesIn(r));
        changed_.push_back(r);
    }
}

void SheetView::RecomposeRect(const PixelRect& rect, const std::vector<int>& upperSprites) {
    CopyRect(view_, lower_, rect);
    const SpriteLayer& moving = document_.Sprite(*frozen_);
    BlendImageInto(view_, moving.Image, moving.X, moving.Y, rect);
    for (int i : upperSprites) {
        const SpriteLayer& s = document_.Sprite(i);
        BlendImageInto(view_, s.Image, s.X, s.Y, rect);
    }
    PaintHighlight(view_, rect);
}

void SheetView::BuildUpperIndex() {
    constexpr int kBucket = 1 << UpperIndex::kShift;
    const PixelRect area = ViewRect();
    upper_.columns = (area.width + kBucket - 1) / kBucket;
    upper_.rows = (area.height + kBucket - 1) / kBucket;
    upper_.buckets.assign(std::size_t(upper_.columns) * std::size_t(upper_.rows), {});
    for (int i = *frozen_ + 1; i < document_.SpriteCount(); ++i) {
        const PixelRect r = SpriteRect(document_, i, 0, 0, area);
        if (r.empty()) continue;
        for (int by = r.y >> UpperIndex::kShift; by <= (r.bottom() - 1) >> UpperIndex::kShift; ++by) {
            for (int bx = r.x >> UpperIndex::kShift; bx <= (r.right() - 1) >> UpperIndex::kShift; ++bx) {
                upper_.buckets[std::size_t(by) * std::size_t(upper_.columns) + std::size_t(bx)].push_back(i);
            }
        }
    }
    upper_.valid = true;
}

std::vector<int> SheetView::UpperSpritesIn(const PixelRect& rect) const {
    std::vector<int> found;
    for (int by = rect.y >> UpperIndex::kShift; by <= (rect.bottom() - 1) >> UpperIndex::kShift; ++by) {
        for (int bx = rect.x >> UpperIndex::kShift; bx <= (rect.right() - 1) >> UpperIndex::kShift; ++bx) {
            for (int i : upper_.buckets[std::size_t(by) * std::size_t(upper_.columns) + std::size_t(bx)]) {
                if (!Intersect(SpriteRect(document_, i, 0, 0, ViewRect()), rect).empty()) found.push_back(i);
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace tl
