#include "gui/sheet_zone.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace tl {

QImage WrapForPainting(const RgbaImage& image) {
    if (image.empty()) return QImage();
    // Rgba is packed r, g, b, a bytes in this order: Format_RGBA8888 on every byte order.
    return QImage(reinterpret_cast<const uchar*>(image.data()), image.width(), image.height(),
                  qsizetype(image.width()) * qsizetype(sizeof(Rgba)), QImage::Format_RGBA8888);
}

SheetZone::SheetZone(SheetView& view, SheetDocument& document, const GridSettings& grid, QWidget* parent)
    : QWidget(parent), view_(view), document_(document), grid_(grid) {
    setObjectName(QStringLiteral("Zone"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button release the drag; they arrive only with tracking on.
    setMouseTracking(true);
    // A click on the view gives it the keys that nudge and delete the selected sprite.
    setFocusPolicy(Qt::StrongFocus);
    document_.AddObserver(this);
    SheetResized();
}

SheetZone::~SheetZone() { document_.RemoveObserver(this); }

void SheetZone::RequestRedraw() {
    dirty_ = true;
    // Rendering tells which rectangles changed, and only those are repainted (at the zoom,
    // they may be many times larger). A command renders when it ends; a change outside any
    // command is rendered once the events queued before it are handled.
    if (renderPosted_) return;
    renderPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        renderPosted_ = false;
        try {
            RenderIfDirty();
        } catch (const std::exception&) {
            // As in a paint: the command that asked for the picture reports the failure.
        }
    });
}

ViewZoom SheetZone::MaxZoom() const {
    return ViewZoom::LargestFitting(document_.ZoneW(), document_.ZoneH(), QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void SheetZone::fitToSheet() {
    // A sheet that grew may no longer fit a widget at the zoom it had.
    if (zoom_.Exponent() > MaxZoom().Exponent()) zoom_ = MaxZoom();
    setFixedSize(int(zoom_.ViewLength(std::max(document_.ZoneW(), 0))),
                 int(zoom_.ViewLength(std::max(document_.ZoneH(), 0))));
}

void SheetZone::SheetResized() {
    fitToSheet();
    dirty_ = true;
    update();
}

void SheetZone::SetZoom(ViewZoom zoom) {
    if (zoom.Exponent() > MaxZoom().Exponent()) zoom = MaxZoom();
    if (zoom == zoom_) return;
    zoom_ = zoom;
    fitToSheet();
    update();
}

QPoint SheetZone::SheetPointAt(QPoint viewPoint) const {
    return {int(zoom_.SheetCoordinate(viewPoint.x())), int(zoom_.SheetCoordinate(viewPoint.y()))};
}

QRect SheetZone::ViewRectOf(const PixelRect& sheetRect) const {
    const PixelRect r = zoom_.ViewRect(sheetRect);
    return {r.x, r.y, r.width, r.height};
}

void SheetZone::RenderIfDirty() {
    if (!dirty_) return;
    // Rendering may reallocate the buffer that the old picture reads.
    picture_ = QImage();
    const RgbaImage& image = view_.Redraw(grid_);
    dirty_ = false;
    picture_ = WrapForPainting(image);
    for (const PixelRect& r : view_.ChangedRects()) update(ViewRectOf(r));
}

void SheetZone::paintZoomed(QPainter& painter, const QRect& area) {
    const PixelRect viewRect{area.x(), area.y(), area.width(), area.height()};
    RenderZoomed(view_.Image(), zoom_, viewRect, zoomed_);
    painter.drawImage(area.topLeft(), WrapForPainting(zoomed_));
}

void SheetZone::paintEvent(QPaintEvent* event) {
    try {
        RenderIfDirty();
    } catch (const std::exception&) {
        // The command that asked for the picture reports the failure; paint what there is.
    }
    QPainter painter(this);
    // After a failed render the picture may be smaller than the view; the rest gets the
    // window's colour.
    const QRect covered = picture_.isNull() ? QRect()
                                            : QRect(0, 0, int(zoom_.ViewLength(picture_.width())),
                                                    int(zoom_.ViewLength(picture_.height())));
    for (const QRect& area : event->region()) {
        const QRect shown = area & covered;
        if (!shown.isEmpty()) {
            if (zoom_.IsOneToOne()) {
                painter.drawImage(shown, picture_, shown);
            } else {
                paintZoomed(painter, shown);
            }
        }
        for (const QRect& r : QRegion(area).subtracted(covered)) painter.fillRect(r, palette().window());
    }
}

void SheetZone::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (input_) input_->ZonePressed(event->button(), event->modifiers(), SheetPointAt(p), p);
}

void SheetZone::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (input_) input_->ZoneMoved(event->buttons(), event->modifiers(), SheetPointAt(p), p);
}

void SheetZone::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (input_) input_->ZoneReleased(event->button(), event->modifiers(), SheetPointAt(p), p);
}

void SheetZone::keyPressEvent(QKeyEvent* event) {
    if (input_ && input_->ZoneKeyPressed(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tl
