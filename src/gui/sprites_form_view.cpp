// The main window's sheet view: its scroll area, the mouse and keys inside it, and the View
// menu's zoom.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include "gui/sheet_viewport.h"
#include "gui/sheet_zone.h"
#include "gui/sprites_form.h"
#include "gui/zone_gestures.h"

namespace tl {

// The order matters: the gestures are built on Zone, and the viewport on both the scroll area and
// Zone.
void TMainForm::buildSheetView(QWidget* parent) {
    SheetScrollArea = new QScrollArea(parent);
    SheetScrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    // Otherwise the scroll area would resize Zone to fit itself; Zone's own size has to decide how
    // far it scrolls.
    SheetScrollArea->setWidgetResizable(false);
    SheetScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Zone = new SheetZone(editor_.View(), editor_.Document(), editor_.Grid());
    // Gestures run their commands through RunCommand, so their failures are reported and the view
    // renders afterwards, as for a menu command.
    gestures_ = std::make_unique<ZoneGestures>(
        editor_, *Zone, [this](const std::function<void()>& command) { RunCommand(command); });
    // Zone gets a plain pointer while gestures_ keeps ownership, so the gestures must stay alive
    // as long as Zone uses them.
    Zone->SetInput(gestures_.get());
    SheetScrollArea->setWidget(Zone);
    Viewport = new SheetViewport(*SheetScrollArea, *Zone, editor_.Document(), this);
    // The label is looked up when the zoom changes, so ZoomLabel must exist before the first
    // change, not before this line.
    Viewport->SetOnZoomChanged([this] { ZoomLabel->setText(QString::fromUtf8(Zone->Zoom().PercentText())); });
}

void TMainForm::buildViewMenu() {
    ZoomInItem = addCommand(ViewMenu, "ZoomInItem", "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_Plus),
                            AppIcon::ZoomIn, [this] { Viewport->ZoomIn(); });
    // Ctrl+= is the same key without Shift on most keyboards.
    ZoomInItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutItem = addCommand(ViewMenu, "ZoomOutItem", "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_Minus),
                             AppIcon::ZoomOut, [this] { Viewport->ZoomOut(); });
    ActualSizeItem =
        addCommand(ViewMenu, "ActualSizeItem", "&Actual Size", QKeySequence(Qt::CTRL | Qt::Key_0),
                   AppIcon::ActualSize, [this] { Viewport->ActualSize(); });
    // The empty key sequence leaves this entry without a shortcut.
    FitItem = addCommand(ViewMenu, "FitItem", "&Fit", QKeySequence(), AppIcon::ZoomFit,
                         [this] { Viewport->Fit(); });
}

}  // namespace tl
