#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "render/grid.h"
#include "render/sheet_view.h"

namespace tl {

// Our pixels as a Qt image for painting, without copying: the result reads image's buffer
// and is valid only while image lives unchanged in size. The one place where the desktop
// program turns an RgbaImage into a QImage.
QImage WrapForPainting(const RgbaImage& image);

// The sheet view: shows the picture that SheetView renders, at 1:1, exactly the sheet's size.
// It renders only when asked to (a redraw request) and when its size changed; everything else
// that changes the document shows at the next request.
class SheetZone : public QWidget {
public:
    using MouseDown = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    using MouseMove = std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)>;

    SheetZone(SheetView& view, const GridSettings& grid, QWidget* parent = nullptr);

    // Asks for a new picture; it is rendered once by the next RenderIfDirty or paint.
    void RequestRedraw();
    // The sheet took a new size: the picture is made anew at that size.
    void SheetSizeChanged(int width, int height);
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
    SheetView& view_;
    const GridSettings& grid_;
    QImage picture_;
    bool dirty_ = true;
    int requests_ = 0;
    MouseDown mouseDown_;
    MouseMove mouseMove_;
};

}  // namespace tl
