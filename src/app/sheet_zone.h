#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "document/document_observer.h"
#include "document/sheet_document.h"
#include "render/grid.h"
#include "render/sheet_view.h"

namespace tl {

// Our pixels as a Qt image for painting, without copying: the result reads image's buffer
// and is valid only while image lives unchanged in size. The one place where the desktop
// program turns an RgbaImage into a QImage.
QImage WrapForPainting(const RgbaImage& image);

// The sheet view: shows the picture that SheetView renders, at 1:1, exactly the sheet's size.
// It watches the document and asks itself for a redraw at every change; the picture is then
// rendered once, at the next RenderIfDirty or paint.
class SheetZone : public QWidget, private DocumentObserver {
public:
    using MouseDown = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    using MouseMove = std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)>;

    SheetZone(SheetView& view, SheetDocument& document, const GridSettings& grid, QWidget* parent = nullptr);
    ~SheetZone() override;

    // Asks for a new picture; it is rendered once by the next RenderIfDirty or paint.
    void RequestRedraw();
    // Renders the picture if a request or a size change is pending, and repaints the parts
    // that changed. Throws what rendering throws.
    void RenderIfDirty();

    int RedrawRequests() const { return requests_; }
    bool RenderPending() const { return dirty_; }

    void SetMouseHandlers(MouseDown down, MouseMove move);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SpriteAdded(int) override { RequestRedraw(); }
    void SpriteRemoved(int) override { RequestRedraw(); }
    void SpriteMoved(int) override { RequestRedraw(); }
    void SpritesCleared() override { RequestRedraw(); }
    void SheetResized() override;
    void SelectionChanged() override { RequestRedraw(); }

    SheetView& view_;
    SheetDocument& document_;
    const GridSettings& grid_;
    QImage picture_;
    bool dirty_ = true;
    int requests_ = 0;
    MouseDown mouseDown_;
    MouseMove mouseMove_;
};

}  // namespace tl
