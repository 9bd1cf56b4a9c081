#include "gui/sheet_viewport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "gui/sheet_zone.h"

namespace tl {
namespace {

constexpr int kWheelNotch = 120;  // Qt's angle delta of one notch of a common wheel

}  // namespace

SheetViewport::SheetViewport(QScrollArea& area, SheetZone& zone, SheetDocument& document, QObject* parent)
    : QObject(parent), area_(area), zone_(zone), document_(document) {
    document_.AddObserver(this);
    // Wheel turns with Ctrl over the view and over the empty area beside a small sheet both
    // zoom; the view's own are caught before it passes them on.
    area_.viewport()->installEventFilter(this);
    zone_.installEventFilter(this);
}

SheetViewport::~SheetViewport() { document_.RemoveObserver(this); }

ViewZoom SheetViewport::Zoom() const { return zone_.Zoom(); }

void SheetViewport::ZoomAround(ViewZoom zoom, QPoint viewportPoint) {
    const ViewZoom before = zone_.Zoom();
    QScrollBar* h = area_.horizontalScrollBar();
    QScrollBar* v = area_.verticalScrollBar();
    // The sheet position under the point, in sheet pixels with their fractions.
    const QPoint inView = viewportPoint - zone_.pos();
    const double sheetX = inView.x() / before.Factor(), sheetY = inView.y() / before.Factor();
    zone_.SetZoom(zoom);
    if (zone_.Zoom() == before) return;
    h->setValue(int(std::lround(sheetX * zone_.Zoom().Factor())) - viewportPoint.x());
    v->setValue(int(std::lround(sheetY * zone_.Zoom().Factor())) - viewportPoint.y());
    if (onZoomChanged_) onZoomChanged_();
}

void SheetViewport::ZoomKeepingSelection(ViewZoom zoom) {
    const std::optional<int> selected = document_.SelectedIndex();
    if (!selected) {
        ZoomAround(zoom, QPoint(0, 0));
        return;
    }
    // Zoom round the sprite's centre where it is shown now (or the nearest visible point),
    // then make sure the whole sprite is in view.
    const SpriteLayer& s = document_.Sprite(*selected);
    const QRect shown = zone_.ViewRectOf({s.X, s.Y, std::max(s.width(), 1), std::max(s.height(), 1)});
    const QRect visible = area_.viewport()->rect();
    QPoint anchor = shown.center() + zone_.pos();
    anchor.setX(std::clamp(anchor.x(), visible.left(), visible.right()));
    anchor.setY(std::clamp(anchor.y(), visible.top(), visible.bottom()));
    ZoomAround(zoom, anchor);
    Reveal(*selected);
}

void SheetViewport::Fit() {
    const QSize room = area_.maximumViewportSize();
    ZoomAround(ViewZoom::LargestFitting(document_.ZoneW(), document_.ZoneH(), room.width(), room.height()),
               QPoint(0, 0));
    area_.horizontalScrollBar()->setValue(0);
    area_.verticalScrollBar()->setValue(0);
}

void SheetViewport::Reveal(int index) {
    if (index < 0 || index >= document_.SpriteCount()) return;
    const SpriteLayer& s = document_.Sprite(index);
    const QRect shown =
        zone_.ViewRectOf({s.X, s.Y, std::max(s.width(), 1), std::max(s.height(), 1)}) & zone_.rect();
    if (shown.isEmpty()) return;
    const QSize room = area_.viewport()->size();
    // Margins of half the sprite show all of it when it fits; otherwise its top-left part.
    const int w = std::min(shown.width(), room.width()), h = std::min(shown.height(), room.height());
    area_.ensureVisible(shown.x() + w / 2, shown.y() + h / 2, w / 2, h / 2);
}

void SheetViewport::SelectionChanged() {
    if (const std::optional<int> selected = document_.SelectedIndex()) Reveal(*selected);
}

bool SheetViewport::eventFilter(QObject* watched, QEvent* event) {
    const bool onZone = watched == &zone_;
    if ((onZone || watched == area_.viewport()) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const QPoint atPointer = wheel->position().toPoint() + (onZone ? zone_.pos() : QPoint());
            wheelRemainder_ += wheel->angleDelta().y();
            const int notches = wheelRemainder_ / kWheelNotch;
            wheelRemainder_ -= notches * kWheelNotch;
            if (notches != 0) {
                ZoomAround(ViewZoom(zone_.Zoom().Exponent() + notches), atPointer);
            }
            wheel->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tl
