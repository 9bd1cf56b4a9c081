// Arranging the sheet and the pins that arranging respects.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>

#include "gui/arrange_form.h"
#include "gui/sprites_form.h"

namespace tl {

// The entry starts whatever state addCommand gives it; UpdateCommands later enables it only while
// the sheet has sprites.
void TMainForm::buildArrangeCommand() {
    ArrangeSprites =
        addCommand(EditMenu, "ArrangeSprites", "Arrange Sprites...", QKeySequence(Qt::CTRL | Qt::Key_R),
                   AppIcon::Grid, [this] { ArrangeSpritesWithDialog(); });
}

QWidget* TMainForm::buildKeepInPlace(QWidget* panel) {
    KeepInPlace = new QCheckBox(QStringLiteral("Keep in place"), panel);
    KeepInPlace->setObjectName(QStringLiteral("KeepInPlace"));
    KeepInPlace->setToolTip(
        QStringLiteral("Arrange Sprites leaves this sprite where it is; moving a sprite by hand ticks it"));
    // clicked, not toggled: showing another sprite's pin is no change of it.
    connect(KeepInPlace, &QCheckBox::clicked, this,
            [this](bool checked) { RunCommand([this, checked] { editor_.PinSelected(checked); }); });
    return KeepInPlace;
}

void TMainForm::ArrangeSpritesWithDialog() {
    // The box is made once, with the window as its Qt parent, and kept, so Prepare must run at
    // each opening to match the current document.
    if (!ArrangeBox) ArrangeBox = new TArrangeBox(this);
    ArrangeBox->Prepare(editor_.Document());
    if (ui_.RunModal(*ArrangeBox) != QDialog::Accepted) return;
    editor_.ArrangeSprites(ArrangeBox->Options());
}

void TMainForm::showPinned(const SpriteLayer& sprite) {
    // setChecked emits toggled but not clicked, so showing a pin never reaches PinSelected; the
    // blocker silences toggled as well.
    const QSignalBlocker block(KeepInPlace);
    KeepInPlace->setChecked(sprite.Pinned);
}

void TMainForm::SpritePinChanged(int index) {
    // An empty selection equals no index, so a pin changed on an unselected sprite leaves the box
    // alone; SelectionChanged fills it later.
    if (editor_.Document().SelectedIndex() == index) showPinned(editor_.Document().Sprite(index));
}

}  // namespace tl
