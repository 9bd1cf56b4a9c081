#include "gui/grid_form.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/user_interaction.h"
#include "render/blend.h"

namespace tl {
namespace {

constexpr std::uint32_t Bgr(int r, int g, int b) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

// A colour button shows its colour as its face.
void ShowColour(QPushButton* button, std::uint32_t colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); "
                                         "border: 1px solid #606060; min-height: 20px; }")
                              .arg(colour & 0xFF)
                              .arg((colour >> 8) & 0xFF)
                              .arg((colour >> 16) & 0xFF));
}

// Small squares of the transparency checkerboard crossed by a red line: no background.
QIcon NoBackgroundPicture() {
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int y = 0; y < 16; y += 4) {
        for (int x = (y / 4) % 2 * 4; x < 16; x += 8) painter.fillRect(x, y, 4, 4, QColor(200, 200, 200));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.drawLine(2, 14, 14, 2);
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(picture);
}

}  // namespace

TGridBox::TGridBox(UserInteraction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), lineColour_(Bgr(255, 106, 0)), backColour_(Bgr(40, 40, 40)) {
    setObjectName(QStringLiteral("GridBox"));
    setWindowTitle(QStringLiteral("Configure Grid"));

    Label1 = new QLabel(QStringLiteral("Width:"), this);
    WSpin = new QSpinBox(this);
    WSpin->setObjectName(QStringLiteral("WSpin"));
    WSpin->setRange(1, 1024);
    WSpin->setValue(32);
    Label2 = new QLabel(QStringLiteral("Height:"), this);
    HSpin = new QSpinBox(this);
    HSpin->setObjectName(QStringLiteral("HSpin"));
    HSpin->setRange(1, 1024);
    HSpin->setValue(32);
    Label3 = new QLabel(QStringLiteral("Line Width:"), this);
    LineSpin = new QDoubleSpinBox(this);
    LineSpin->setObjectName(QStringLiteral("LineSpin"));
    LineSpin->setDecimals(1);
    LineSpin->setRange(0.1, 10.0);
    LineSpin->setSingleStep(0.1);
    LineSpin->setValue(0.3);
    LineSpin->setToolTip(QStringLiteral("Grid line tickness"));
    Label4 = new QLabel(QStringLiteral("Line Color:"), this);
    LineColor = new QPushButton(this);
    LineColor->setObjectName(QStringLiteral("LineColor"));
    Label5 = new QLabel(QStringLiteral("Background Color:"), this);
    BackColor = new QPushButton(this);
    BackColor->setObjectName(QStringLiteral("BackColor"));
    NoneBack = new QToolButton(this);
    NoneBack->setObjectName(QStringLiteral("NoneBack"));
    NoneBack->setIcon(NoBackgroundPicture());
    NoneBack->setToolTip(QStringLiteral("No background colour: show the transparency checkerboard"));
    SolidLine = new QCheckBox(QStringLiteral("Solid line style"), this);
    SolidLine->setObjectName(QStringLiteral("SolidLine"));
    SolidLine->setChecked(true);
    VisableGrid = new QCheckBox(QStringLiteral("Visible"), this);
    VisableGrid->setObjectName(QStringLiteral("VisableGrid"));
    OKBtn1 = new QPushButton(QStringLiteral("OK"), this);
    OKBtn1->setObjectName(QStringLiteral("OKBtn1"));
    OKBtn1->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ShowColour(LineColor, lineColour_);
    ShowColour(BackColor, backColour_);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(WSpin, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(HSpin, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(LineSpin, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(LineColor, 3, 1);
    grid->addWidget(Label5, 4, 0);
    auto* backRow = new QHBoxLayout;
    backRow->addWidget(BackColor, 1);
    backRow->addWidget(NoneBack);
    grid->addLayout(backRow, 4, 1);
    grid->addWidget(SolidLine, 5, 0, 1, 2);
    grid->addWidget(VisableGrid, 6, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn1);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(LineColor, &QPushButton::clicked, this, &TGridBox::LineColorClick);
    connect(BackColor, &QPushButton::clicked, this, &TGridBox::BackColorClick);
    connect(NoneBack, &QToolButton::clicked, this, &TGridBox::NoneBackClick);
    connect(OKBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TGridBox::pickColour(std::uint32_t& colour) {
    const std::optional<std::uint32_t> chosen = ui_.ChooseColour(colorD_);
    if (!chosen) return false;
    colorD_ = *chosen & 0x00FFFFFF;
    colour = colorD_;
    return true;
}

void TGridBox::LineColorClick() {
    if (pickColour(lineColour_)) ShowColour(LineColor, lineColour_);
}

void TGridBox::BackColorClick() {
    if (!pickColour(backColour_)) return;
    ShowColour(BackColor, backColour_);
    emit noBackgroundChanged(false);
}

void TGridBox::NoneBackClick() { emit noBackgroundChanged(true); }

GridSettings TGridBox::Chosen(GridSettings current) const {
    current.CellW = WSpin->value();
    current.CellH = HSpin->value();
    current.LineWidth = static_cast<float>(LineSpin->value());
    current.LineRGBA = ColorToRgba(LineColour());
    current.BackRGBA = ColorToRgba(BackColour());
    current.SolidLines = SolidLine->isChecked();
    current.ShowGrid = VisableGrid->isChecked();
    return current;
}

}  // namespace tl
