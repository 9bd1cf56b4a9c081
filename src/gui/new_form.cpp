/*
 * Builds the dialog that edits a sheet's size and settings, and translates between its widgets and
 * plain values. The constructor creates the widgets, lays them out and wires the buttons. ShowSize
 * and ShowSettings then write values in, and Choice reads the current ones back, so the fields
 * themselves are the only state. Grid configuration is passed on as a signal.
 */
#include "gui/new_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tl {
namespace {

// The range is set before the value: a new QSpinBox holds 0 to 99, so a start value of 512 set
// first would be cut to 99.
QSpinBox* MakeSpin(int minimum, int maximum, int value, const char* tooltip, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setToolTip(QString::fromUtf8(tooltip));
    return spin;
}

}  // namespace

TNewBox::TNewBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewBox"));
    setWindowTitle(QStringLiteral("Project Properties"));
    setFixedSize(446, 381);

    SheetWidthField = MakeSpin(8, 2048, 512, "Main image width in pixels", this);
    SheetWidthField->setObjectName(QStringLiteral("PW"));
    SheetHeightField = MakeSpin(8, 2048, 512, "Main image height in pixels", this);
    SheetHeightField->setObjectName(QStringLiteral("PH"));
    PaddingField = MakeSpin(-12, 200, 0, "Extra space arround image in pixels", this);
    PaddingField->setObjectName(QStringLiteral("iPad"));
    ExtraCodeEdit = new QLineEdit(this);
    ExtraCodeEdit->setObjectName(QStringLiteral("ECode"));
    ClassPrefixEdit = new QLineEdit(QStringLiteral("sprite-"), this);
    ClassPrefixEdit->setObjectName(QStringLiteral("SpriteEdit"));
    ClassPrefixEdit->setToolTip(QStringLiteral("Class name cannot start with number"));
    VerticalCheck = new QCheckBox(QStringLiteral("Tile sprites vertically"), this);
    VerticalCheck->setObjectName(QStringLiteral("Verticall"));
    VerticalCheck->setChecked(true);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OKBtn1"));
    // Enter pressed in one of the fields acts as OK.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelBtn"));
    GridButton = new QPushButton(QStringLiteral("Configure Grid"), this);
    GridButton->setObjectName(QStringLiteral("GridBtn"));

    PaddingField->setMinimumWidth(90);
    auto* padRow = new QHBoxLayout;
    padRow->addWidget(PaddingField);
    auto* unit = new QLabel(QStringLiteral("px"), this);
    QFont bold = unit->font();
    bold.setBold(true);
    unit->setFont(bold);
    padRow->addWidget(unit);
    padRow->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), SheetWidthField);
    form->addRow(QStringLiteral("Height:"), SheetHeightField);
    form->addRow(QStringLiteral("Padding:"), padRow);
    form->addRow(QStringLiteral("Extra code for sprite class:"), ExtraCodeEdit);
    form->addRow(QStringLiteral("CSS Sprite Class Prefix:"), ClassPrefixEdit);
    form->addRow(QString(), VerticalCheck);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(GridButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    // Constructed on the dialog, this layout becomes its top layout; the form and button rows
    // added below pass into its ownership.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);

    // The dialog stays open here, since only the two connections below end it.
    connect(GridButton, &QPushButton::clicked, this, &TNewBox::gridRequested);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Rejecting hides the dialog without resetting the fields, so the entries typed before Cancel
    // are still there.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The braces fill SheetProperties by position: size, then padding, class prefix, extra code and
// direction. Prefix and extra code are both strings, so swapping them would compile unnoticed.
SheetProperties TNewBox::Choice() const {
    return {{SheetWidthField->value(), SheetHeightField->value()},
            {PaddingField->value(), ClassPrefixEdit->text().toStdString(),
             ExtraCodeEdit->text().toStdString(), VerticalCheck->isChecked()}};
}

// The spin boxes clamp to their range: a width of 3000 shows as 2048, and Choice then returns
// 2048.
void TNewBox::ShowSize(SheetSize size) {
    SheetWidthField->setValue(size.width);
    SheetHeightField->setValue(size.height);
}

void TNewBox::ShowSettings(const SheetSettings& settings) {
    ClassPrefixEdit->setText(QString::fromStdString(settings.Class));
    VerticalCheck->setChecked(settings.Vertical);
    ExtraCodeEdit->setText(QString::fromStdString(settings.CSS));
    PaddingField->setValue(settings.Pad);
}

}  // namespace tl
