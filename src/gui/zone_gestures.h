#pragma once

#include <QPoint>
#include <functional>

#include "editor/sheet_editor.h"
#include "gui/sheet_zone.h"

namespace tl {

// What the mouse and the keys do in the sheet view:
// - a click (press and release without moving, no Ctrl at the press) selects the topmost
//   sprite under the pointer, or clears the selection on empty sheet;
// - a drag with Ctrl moves the selected sprite wherever it was grabbed, a press with Ctrl never
//   changes the selection; a plain drag that starts on the selected sprite moves it too;
// - the arrow keys step the selected sprite as the arrow buttons do, Shift+arrow by one pixel,
//   and Delete removes it.
// Every change goes through the editor, so a drag is one step of the history.
class ZoneGestures : public SheetZoneInput {
public:
    // run runs a command the way the main window runs its commands.
    using CommandRunner = std::function<void(const std::function<void()>&)>;

    ZoneGestures(SheetEditor& editor, SheetZone& zone, CommandRunner run);

    // True from the first move of a drag until a move without the gesture: the position fields
    // then only display.
    bool Dragging() const { return dragging_; }

    void ZonePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                     QPoint viewPoint) override;
    void ZoneMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                   QPoint viewPoint) override;
    void ZoneReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint sheetPoint,
                      QPoint viewPoint) override;
    bool ZoneKeyPressed(const QKeyEvent& event) override;

private:
    void move(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint sheetPoint, QPoint viewPoint);
    bool nudge(int key, bool onePixel);

    SheetEditor& editor_;
    SheetZone& zone_;
    CommandRunner run_;
    QPoint lastPoint_;              // sheet pixel that the next drag step counts from
    QPoint pressViewPoint_;         // where the left button went down, in view pixels
    bool clickPending_ = false;     // a plain press that has not moved away yet
    bool grabbedSelected_ = false;  // a plain press on the selected sprite
    bool dragging_ = false;         // the view shows the move cursor
};

}  // namespace tl
