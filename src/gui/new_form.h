#pragma once

#include <QDialog>

#include "model/sheet_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tl {

// The "Project Properties" dialog of New and of Project Properties. Created once: its fields
// keep the user's last entries between openings, apart from what the commands write into it.
// Nothing it shows reaches the document before OK.
class TNewBox : public QDialog {
    Q_OBJECT

public:
    explicit TNewBox(QWidget* parent = nullptr);

    QSpinBox* SheetWidthField;   // 8 to 2048
    QSpinBox* SheetHeightField;  // 8 to 2048
    QSpinBox* PaddingField;      // -12 to 200
    QLineEdit* ExtraCodeEdit;    // extra code for every sprite's rule
    QLineEdit* ClassPrefixEdit;
    QCheckBox* VerticalCheck;  // tiling direction
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* GridButton;

    // What the fields hold.
    SheetProperties Choice() const;
    void ShowSize(SheetSize size);
    void ShowSettings(const SheetSettings& settings);

signals:
    // The "Configure Grid" button.
    void gridRequested();
};

}  // namespace tl
