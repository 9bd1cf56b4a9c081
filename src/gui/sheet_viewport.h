#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

#include "model/document_observer.h"
#include "model/sheet_document.h"
#include "render/view_zoom.h"

class QScrollArea;

namespace tl {

class SheetZone;

// The scroll area round the sheet view: zooming (around the pointer for Ctrl + wheel, keeping
// the selected sprite or the top-left corner in view for the keys), fitting the sheet, and
// scrolling to a sprite that becomes selected or is added.
class SheetViewport : public QObject, private DocumentObserver {
public:
    SheetViewport(QScrollArea& area, SheetZone& zone, SheetDocument& document, QObject* parent = nullptr);
    ~SheetViewport() override;

    // Told after every change of the zoom.
    void SetOnZoomChanged(std::function<void()> onChanged) { onZoomChanged_ = std::move(onChanged); }

    ViewZoom Zoom() const;
    // Zooms so that the sheet pixel under viewportPoint (a point of the scroll area's
    // viewport) stays under it, as far as the scroll bars reach.
    void ZoomAround(ViewZoom zoom, QPoint viewportPoint);
    // The keyboard's zoom: the selected sprite stays in view, or else the sheet pixel at the
    // view's top-left corner stays there.
    void ZoomKeepingSelection(ViewZoom zoom);
    void ZoomIn() { ZoomKeepingSelection(ViewZoom(Zoom().Exponent() + 1)); }
    void ZoomOut() { ZoomKeepingSelection(ViewZoom(Zoom().Exponent() - 1)); }
    void ActualSize() { ZoomKeepingSelection(ViewZoom(0)); }
    // The largest level at which the whole sheet fits the visible area.
    void Fit();

    // Scrolls as little as needed to show the sprite, or its top-left part when it is larger
    // than the visible area.
    void Reveal(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adding selects the last sprite added, and undoing a removal selects the sprite put
    // back, so following the selection shows added sprites; a project that opens keeps the
    // view at its corner.
    void SelectionChanged() override;
    // A sheet grown past what a widget can show at the zoom lowers the zoom.
    void SheetResized() override {
        if (onZoomChanged_) onZoomChanged_();
    }

    QScrollArea& area_;
    SheetZone& zone_;
    SheetDocument& document_;
    std::function<void()> onZoomChanged_;
    int wheelRemainder_ = 0;  // fine-grained wheels turn by parts of a notch
};

}  // namespace tl
