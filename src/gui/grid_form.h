#pragma once

#include <QDialog>
#include <cstdint>

#include "render/grid.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tl {

class UserInteraction;

// The "Configure Grid" dialog. Created once and kept: after Cancel its controls keep what the
// user set, and the next OK applies it. Only the background choice acts at once.
class TGridBox : public QDialog {
    Q_OBJECT

public:
    explicit TGridBox(UserInteraction& ui, QWidget* parent = nullptr);

    // The colours of the two colour buttons, 0x00BBGGRR.
    std::uint32_t LineColour() const { return lineColour_; }
    std::uint32_t BackColour() const { return backColour_; }

    // current with what the dialog's fields hold; the background choice is told on its own.
    GridSettings Chosen(GridSettings current) const;

    QSpinBox* CellWidthField;
    QSpinBox* CellHeightField;
    QDoubleSpinBox* LineWidthField;
    QPushButton* LineColourButton;
    QPushButton* BackColourButton;
    QToolButton* NoBackgroundButton;
    QCheckBox* SolidLinesCheck;
    QCheckBox* VisibleCheck;
    QPushButton* OkButton;
    QPushButton* CancelButton;

signals:
    // The background choice, told the moment the user makes it (true: no background colour).
    void noBackgroundChanged(bool noBackground);

private:
    void PickLineColour();
    void PickBackColour();
    // Runs the shared colour dialog; false when the user cancels.
    bool pickColour(std::uint32_t& colour);

    UserInteraction& ui_;
    std::uint32_t lineColour_;
    std::uint32_t backColour_;
    // The colour the shared colour dialog opens on: the one last chosen in it, black until the
    // first pick.
    std::uint32_t lastPicked_ = 0;
};

}  // namespace tl
