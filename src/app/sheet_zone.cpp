#include "app/sheet_zone.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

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
    document_.AddObserver(this);
    SheetResized();
}

SheetZone::~SheetZone() { document_.RemoveObserver(this); }

void SheetZone::RequestRedraw() {
    ++requests_;
    dirty_ = true;
    update();
}

void SheetZone::SheetResized() {
    setFixedSize(std::max(document_.ZoneW(), 0), std::max(document_.ZoneH(), 0));
    dirty_ = true;
    update();
}

void SheetZone::RenderIfDirty() {
    if (!dirty_) return;
    // Rendering may reallocate the buffer that the old picture reads.
    picture_ = QImage();
    const RgbaImage& image = view_.Redraw(grid_);
    dirty_ = false;
    picture_ = WrapForPainting(image);
    for (const PixelRect& r : view_.ChangedRects()) update(QRect(r.x, r.y, r.width, r.height));
}

void SheetZone::paintEvent(QPaintEvent* event) {
    try {
        RenderIfDirty();
    } catch (const std::exception&) {
        // The command that asked for the picture reports the failure; paint what there is.
    }
    QPainter painter(this);
    const QRect area = event->rect();
    if (!picture_.isNull()) painter.drawImage(area, picture_, area);
    const QRect covered = picture_.isNull() ? QRect() : picture_.rect();
    if (!covered.contains(area)) {
        const QRegion rest = QRegion(area).subtracted(covered);
        for (const QRect& r : rest) painter.fillRect(r, palette().window());
    }
}

void SheetZone::SetMouseHandlers(MouseDown down, MouseMove move) {
    mouseDown_ = std::move(down);
    mouseMove_ = std::move(move);
}

void SheetZone::mousePressEvent(QMouseEvent* event) {
    if (mouseDown_) mouseDown_(event->button(), event->modifiers(), event->position().toPoint());
}

void SheetZone::mouseMoveEvent(QMouseEvent* event) {
    if (mouseMove_) mouseMove_(event->buttons(), event->modifiers(), event->position().toPoint());
}

}  // namespace tl
