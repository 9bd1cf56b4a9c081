#pragma once

#include <QDialog>
#include <cstdint>

#include "render/grid.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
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
    // The colour the shared colour dialog opens on: the one last chosen in it.
    std::uint32_t LastPickedColour() const { return colorD_; }

    // current with what the dialog's fields hold; the background choice is told on its own.
    GridSettings Chosen(GridSettings current) const;

    void LineColorClick();
    void BackColorClick();
    void NoneBackClick();

    QLabel* Label1;
    QSpinBox* WSpin;
    QLabel* Label2;
    QSpinBox* HSpin;
    QLabel* Label3;
    QDoubleSpinBox* LineSpin;
    QLabel* Label4;
    QPushButton* LineColor;
    QLabel* Label5;
    QPushButton* BackColor;
    QToolButton* NoneBack;
    QCheckBox* SolidLine;
    QCheckBox* VisableGrid;
    QPushButton* OKBtn1;
    QPushButton* CancelBtn;

signals:
    // The background choice, told the moment the user makes it (true: no background colour).
    void noBackgroundChanged(bool noBackground);

private:
    // Runs the shared colour dialog; false when the user cancels.
    bool pickColour(std::uint32_t& colour);

    UserInteraction& ui_;
    std::uint32_t lineColour_;
    std::uint32_t backColour_;
    std::uint32_t colorD_ = 0;  // black until the first pick
};

}  // namespace tl
