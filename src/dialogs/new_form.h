#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tl {

// The "Project Properties" dialog of New and of Project Properties. Created once and never
// refilled from the document: its fields keep the user's last entries between openings.
class TNewBox : public QDialog {
    Q_OBJECT

public:
    explicit TNewBox(QWidget* parent = nullptr);

    QSpinBox* PW;           // sheet width, 8 to 2048
    QSpinBox* PH;           // sheet height, 8 to 2048
    QSpinBox* iPad;         // padding, -12 to 200
    QLineEdit* ECode;       // extra code for every sprite's rule
    QLineEdit* SpriteEdit;  // class prefix
    QCheckBox* Verticall;   // tiling direction
    QPushButton* OKBtn1;
    QPushButton* CancelBtn;
    QPushButton* GridBtn;

signals:
    // Every change of the check box, at once, whatever the dialog's result will be.
    void verticalChanged(bool vertical);
    // The "Configure Grid" button.
    void gridRequested();

private:
    void VerticallChange();
    void GridBtnClick();
    void OKBtn1Click();
    void CancelBtnClick();
};

}  // namespace tl
