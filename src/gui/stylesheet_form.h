#pragma once

#include <QDialog>

#include "model/stylesheet_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tl {

// Edit > Stylesheet Options: the stylesheet's choices and what the ZIP package holds. It only
// shows and collects settings; the main window applies them as one step of the history.
class TStylesheetBox : public QDialog {
    Q_OBJECT

public:
    explicit TStylesheetBox(QWidget* parent = nullptr);

    void Show(const StylesheetSettings& settings);
    StylesheetSettings Choice() const;

    QCheckBox* StatesCheck;
    QCheckBox* PercentCheck;
    QCheckBox* RetinaCheck;
    QLineEdit* AddressEdit;
    QComboBox* CacheBustCombo;
    QComboBox* PackageImageCombo;
    QCheckBox* ScssCheck;
    QCheckBox* LessCheck;
    QCheckBox* StylusCheck;
    QCheckBox* JsonCheck;
};

}  // namespace tl
