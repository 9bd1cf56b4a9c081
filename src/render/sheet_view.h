#pragma once

#include <optional>
#include <vector>

#include "base/rgba_image.h"
#include "model/sheet_document.h"
#include "render/grid.h"
#include "render/pixel_rect.h"
#include "render/view_background.h"

namespace tl {

// The picture of the sheet view: background (checkerboard or BackRGBA), grid, sprites and
// the selection highlight, as a function of the document, the grid settings and the
// selection. The desktop's view widget only paints what Redraw returns.
//
// Moving one sprite is the hot path: the view freezes every sprite it is told is moving.
// FreezeAllBut(i) keeps a cached image of background,
// grid and every sprite below i, and an index of where the sprites above i lie. A redraw
// after moving i then only recomposes the pixels that i (and its highlight) covered before
// and covers now: the cached lower pixels, i, the sprites above that reach into those
// pixels, and the highlight, in the same order as a full redraw. Blending runs sprite by
// sprite exactly as when composing everything afresh, so the picture is identical.
class SheetView : public DocumentObserver {
public:
    explicit SheetView(SheetDocument& document);
    ~SheetView() override;
    SheetView(const SheetView&) = delete;
    SheetView& operator=(const SheetView&) = delete;

    // Brings the view image up to date and returns it: ZoneW x ZoneH, always the whole
    // picture. Only the parts that changed since the last call are recomputed.
    const RgbaImage& Redraw(const GridSettings& settings);
    const RgbaImage& Image() const { return view_; }
    // The rectangles of the image that the last Redraw changed: the whole image after a full
    // render, none when nothing changed. A widget repaints only these.
    const std::vector<PixelRect>& ChangedRects() const { return changed_; }
    // Makes the next Redraw render everything.
    void InvalidateAll() { fullNeeded_ = true; }

    // Sizes the selection highlight to the current sprite's image. The highlight keeps that
    // size until the next call, and is drawn at the current sprite's position whenever a
    // sprite is current.
    void UpdateSelectionHighlight();
    int HighlightWidth() const { return highlightW_; }
    int HighlightHeight() const { return highlightH_; }
    static constexpr Rgba kHighlightColour{0, 148, 255, 100};

    // Caches everything but sprite index for the redraws while it moves; the caches are built
    // at the next Redraw. Freezing the sprite already frozen keeps them.
    void FreezeAllBut(int index);
    void ReleaseFreeze();
    std::optional<int> FrozenIndex() const { return frozen_; }
    bool HoldsLowerCache() const { return lowerValid_; }
    bool HoldsUpperCache() const { return upper_.valid; }

    void SpriteAdded(int index) override;
    void SpriteRemoved(int index) override;
    void SpriteMoving(int index) override;
    void SpriteMoved(int index) override;
    void SpritesCleared() override;
    void SheetResized() override;
    void SelectionChanged() override;

private:
    // Where the sprites above the frozen one lie: buckets of kBucket x kBucket pixels, each
    // listing (ascending) the sprites that reach into it.
    struct UpperIndex {
        static constexpr int kShift = 6;
        bool valid = false;
        int columns = 0, rows = 0;
        std::vector<std::vector<int>> buckets;
        void clear() {
            valid = false;
            buckets.clear();
        }
    };

    PixelRect ViewRect() const { return {0, 0, view_.width(), view_.height()}; }
    PixelRect HighlightRect() const;
    PixelRect Footprint(int index) const;
    const ViewBackground& BackgroundFor(const GridSettings& settings);

    void RenderAll(const GridSettings& settings);
    void RedrawMovedSprite(const GridSettings& settings);
    void RecomposeRect(const PixelRect& rect, const std::vector<int>& upperSprites);
    std::vector<int> UpperSpritesIn(const PixelRect& rect) const;
    void BuildUpperIndex();
    void PaintHighlight(RgbaImage& image, const PixelRect& clip) const;
    void RecordDrawnMovingSprite();

    SheetDocument& document_;
    RgbaImage view_;
    bool viewValid_ = false;
    bool fullNeeded_ = true;
    GridSettings drawnSettings_;
    std::vector<PixelRect> changed_;

    int highlightW_ = 0, highlightH_ = 0;

    std::optional<int> frozen_;
    RgbaImage lower_;  // background, grid and the sprites below the frozen one
    bool lowerValid_ = false;
    GridSettings lowerSettings_;
    UpperIndex upper_;
    bool frozenMovedSinceDrawn_ = false;

    // The moving sprite as the view image shows it, for knowing which pixels a move touches.
    std::optional<int> drawnMoving_;
    std::int32_t drawnX_ = 0, drawnY_ = 0;
    PixelRect drawnFootprint_;

    std::optional<ViewBackground> background_;
};

}  // namespace tl
