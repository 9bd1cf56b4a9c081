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

    PW = MakeSpin(8, 2048, 512, "Main image width in pixels", this);
    PW->setObjectName(QStringLiteral("PW"));
    PH = MakeSpin(8, 2048, 512, "Main image height in pixels", this);
    PH->setObjectName(QStringLiteral("PH"));
    iPad = MakeSpin(-12, 200, 0, "Extra space arround image in pixels", this);
    iPad->setObjectName(QStringLiteral("iPad"));
    ECode = new QLineEdit(this);
    ECode->setObjectName(QStringLiteral("ECode"));
    SpriteEdit = new QLineEdit(QStringLiteral("sprite-"), this);
    SpriteEdit->setObjectName(QStringLiteral("SpriteEdit"));
    SpriteEdit->setToolTip(QStringLiteral("Class name cannot start with number"));
    Verticall = new QCheckBox(QStringLiteral("Tile sprites vertically"), this);
    Verticall->setObjectName(QStringLiteral("Verticall"));
    Verticall->setChecked(true);

    OKBtn1 = new QPushButton(QStringLiteral("OK"), this);
    OKBtn1->setObjectName(QStringLiteral("OKBtn1"));
    OKBtn1->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    GridBtn = new QPushButton(QStringLiteral("Configure Grid"), this);
    GridBtn->setObjectName(QStringLiteral("GridBtn"));

    iPad->setMinimumWidth(90);
    auto* padRow = new QHBoxLayout;
    padRow->addWidget(iPad);
    auto* unit = new QLabel(QStringLiteral("px"), this);
    QFont bold = unit->font();
    bold.setBold(true);
    unit->setFont(bold);
    padRow->addWidget(unit);
    padRow->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), PW);
    form->addRow(QStringLiteral("Height:"), PH);
    form->addRow(QStringLiteral("Padding:"), padRow);
    form->addRow(QStringLiteral("Extra code for sprite class:"), ECode);
    form->addRow(QStringLiteral("CSS Sprite Class Prefix:"), SpriteEdit);
    form->addRow(QString(), Verticall);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(GridBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn1);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(GridBtn, &QPushButton::clicked, this, &TNewBox::GridBtnClick);
    connect(OKBtn1, &QPushButton::clicked, this, &TNewBox::OKBtn1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &TNewBox::CancelBtnClick);
}

SheetProperties TNewBox::Choice() const {
    return {{PW->value(), PH->value()},
            {iPad->value(), SpriteEdit->text().toStdString(), ECode->text().toStdString(),
             Verticall->isChecked()}};
}

void TNewBox::ShowSize(SheetSize size) {
    PW->setValue(size.width);
    PH->setValue(size.height);
}

void TNewBox::ShowSettings(const SheetSettings& settings) {
    SpriteEdit->setText(QString::fromStdString(settings.Class));
    Verticall->setChecked(settings.Vertical);
    ECode->setText(QString::fromStdString(settings.CSS));
    iPad->setValue(settings.Pad);
}

void TNewBox::GridBtnClick() { emit gridRequested(); }
void TNewBox::OKBtn1Click() { accept(); }
void TNewBox::CancelBtnClick() { reject(); }

}  // namespace tl
