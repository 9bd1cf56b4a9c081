#pragma once

#include <QImage>
#include <QWidget>

#include "model/document_observer.h"
#include "model/sheet_document.h"
#include "render/grid.h"
#include "render/sheet_view.h"
#include "render/view_zoom.h"

class QKeyEvent;

namespace tl {

// Our pixels as a Qt image for painting, without copying: the result reads image's buffer
// and is valid only while image lives unchanged in size. The one place where the desktop
// program turns an RgbaImage into a QImage.
QImage WrapForPainting(const RgbaImage& image);

// What the sheet view hears from the mouse and the keyboard, with the pointer given both in
// sheet pixels and in the view's own pixels.
class SheetZoneInput {
public:
    virtual ~SheetZoneInput() = default;
    virtual void ZonePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                             QPoint viewPoint) = 0;
    virtual void ZoneMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                           QPoint viewPoint) = 0;
    virtual void ZoneReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                              QPoint viewPoint) = 0;
    // True when the key was used; other keys go on to the scroll area around the view.
    virtual bool ZoneKeyPressed(const QKeyEvent& event) = 0;
};

// The sheet view: shows the picture that SheetView renders, at the view's zoom. It watches
// the document and asks itself for a redraw at every change; the picture is then rendered
// once, at the next RenderIfDirty or paint. Zoomed, only the exposed part of the view is
// enlarged (or reduced), never the whole zoomed sheet.
class SheetZone : public QWidget, private DocumentObserver {
public:
    SheetZone(SheetView& view, SheetDocument& document, const GridSettings& grid, QWidget* parent = nullptr);
    ~SheetZone() override;

    // Asks for a new picture; it is rendered once by the next RenderIfDirty or paint.
    void RequestRedraw();
    // Renders the picture if a request or a size change is pending, and repaints the parts
    // that changed. Throws what rendering throws.
    void RenderIfDirty();

    ViewZoom Zoom() const { return zoom_; }
    // Sets the zoom, held at the largest level at which the view's size stays within what a
    // widget can be; resizes the view.
    void SetZoom(ViewZoom zoom);
    // The most the view may zoom this sheet.
    ViewZoom MaxZoom() const;
    QPoint SheetPointAt(QPoint viewPoint) const;
    QRect ViewRectOf(const PixelRect& sheetRect) const;

    void SetInput(SheetZoneInput* input) { input_ = input; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SpriteAdded(int) override { RequestRedraw(); }
    void SpriteRemoved(int) override { RequestRedraw(); }
    void SpriteMoved(int) override { RequestRedraw(); }
    void SpritesCleared() override { RequestRedraw(); }
    void SheetResized() override;
    void SelectionChanged() override { RequestRedraw(); }

    void fitToSheet();
    void paintZoomed(QPainter& painter, const QRect& area);

    SheetView& view_;
    SheetDocument& document_;
    const GridSettings& grid_;
    QImage picture_;
    RgbaImage zoomed_;  // the exposed part of the view at the zoom, reused between paints
    bool dirty_ = true;
    bool renderPosted_ = false;
    ViewZoom zoom_;
    SheetZoneInput* input_ = nullptr;
};

}  // namespace tl
