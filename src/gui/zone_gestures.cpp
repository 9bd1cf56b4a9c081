#include "gui/zone_gestures.h"

#include <QApplication>
#include <QKeyEvent>

#include "model/sprite_at.h"

namespace tl {

ZoneGestures::ZoneGestures(SheetEditor& editor, SheetZone& zone, CommandRunner run)
    : editor_(editor), zone_(zone), run_(std::move(run)) {}

void ZoneGestures::ZonePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                               QPoint viewPoint) {
    // Every press starts the measure of the next drag step.
    lastPoint_ = sheetPoint;
    if (button != Qt::LeftButton) return;
    pressViewPoint_ = viewPoint;
    const bool ctrl = modifiers & Qt::ControlModifier;
    clickPending_ = !ctrl;
    const std::optional<int> selected = editor_.Document().SelectedIndex();
    grabbedSelected_ =
        !ctrl && selected && SpriteHolds(editor_.Document(), *selected, sheetPoint.x(), sheetPoint.y());
}

void ZoneGestures::ZoneMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                             QPoint viewPoint) {
    run_([&] { move(buttons, modifiers, sheetPoint, viewPoint); });
}

void ZoneGestures::move(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                        QPoint viewPoint) {
    // A press that moves away is no click; the hand's small tremble still is one.
    if (clickPending_ &&
        (viewPoint - pressViewPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        clickPending_ = false;
    }
    const bool leftHeld = buttons & Qt::LeftButton;
    const bool ctrlDrag = modifiers & Qt::ControlModifier;
    const bool plainDrag = grabbedSelected_ && !clickPending_;
    const bool gesture = leftHeld && (ctrlDrag || plainDrag) && editor_.Document().SelectedIndex();
    if (!gesture) {
        // The drag ends here, and with it its step of the history.
        if (dragging_) editor_.EndGesture();
        dragging_ = false;
        zone_.setCursor(Qt::ArrowCursor);
        return;
    }
    if (!dragging_) editor_.EndGesture();
    // The selected sprite follows the mouse's movement wherever the mouse is; only gesture
    // moves record the point, so the first step counts from the press.
    dragging_ = true;
    zone_.setCursor(Qt::SizeAllCursor);
    editor_.DragSelectedBy(std::int64_t(sheetPoint.x()) - lastPoint_.x(),
                           std::int64_t(sheetPoint.y()) - lastPoint_.y());
    lastPoint_ = sheetPoint;
}

void ZoneGestures::ZoneReleased(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint sheetPoint, QPoint) {
    if (button != Qt::LeftButton) return;
    const bool click = clickPending_ && !dragging_;
    clickPending_ = false;
    grabbedSelected_ = false;
    run_([&] {
        // The next drag, even of the same sprite, is a step of its own.
        editor_.EndGesture();
        if (click) editor_.Select(TopmostSpriteAt(editor_.Document(), sheetPoint.x(), sheetPoint.y()));
    });
}

bool ZoneGestures::nudge(int key, bool onePixel) {
    if (onePixel) {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        run_([&] { editor_.NudgeSelected(dx, dy); });
        return true;
    }
    const ArrowStep step = key == Qt::Key_Left    ? ArrowStep::Left
                           : key == Qt::Key_Right ? ArrowStep::Right
                           : key == Qt::Key_Up    ? ArrowStep::Up
                                                  : ArrowStep::Down;
    run_([&] { editor_.StepSelected(step); });
    return true;
}

bool ZoneGestures::ZoneKeyPressed(const QKeyEvent& event) {
    // Without a selected sprite the keys scroll the view as usual.
    if (!editor_.Document().SelectedIndex()) return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (modifiers == Qt::NoModifier) return nudge(event.key(), false);
            if (modifiers == Qt::ShiftModifier) return nudge(event.key(), true);
            return false;
        case Qt::Key_Delete:
            if (modifiers != Qt::NoModifier) return false;
            run_([this] { editor_.RemoveSelected(); });
            return true;
        default:
            return false;
    }
}

}  // namespace tl
