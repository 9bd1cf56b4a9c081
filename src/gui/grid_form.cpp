/*
 * Collects the grid's cell size, line style and colours in a dialog. The spin boxes and check
 * boxes hold their own values, while the two colours live in fields that the buttons display. OK
 * only closes the dialog with an accepted result; the values are read through Chosen, which merges
 * them into a caller's settings. The choice between a background colour and none takes a separate
 * path, the noBackgroundChanged signal, which is sent while the dialog is still open.
 */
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

// Packs red into the low byte: Bgr(255, 106, 0) gives 0x00006AFF. Nothing is masked, so each part
// must be from 0 to 255 or it would spill into the next one.
constexpr std::uint32_t Bgr(int r, int g, int b) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

// A colour button shows its colour as its face.
void ShowColour(QPushButton* button, std::uint32_t colour) {
    // The shifts undo the packing of Bgr, so 0x00006AFF is written as rgb(255, 106, 0).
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
        // Each row of squares starts 4 pixels off from the one before it: at y = 0 the grey
        // squares are at x = 0 and 8, at y = 4 they are at x = 4 and 12.
        for (int x = (y / 4) % 2 * 4; x < 16; x += 8) painter.fillRect(x, y, 4, 4, QColor(200, 200, 200));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.drawLine(2, 14, 14, 2);
    painter.setPen(QColor(96, 96, 96));
    // The outline of a rectangle is one pen width larger than its size, so 15 fills the 16 pixel
    // picture without losing the right and bottom edges.
    painter.drawRect(0, 0, 15, 15);
    return QIcon(picture);
}

}  // namespace

TGridBox::TGridBox(UserInteraction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), lineColour_(Bgr(255, 106, 0)), backColour_(Bgr(40, 40, 40)) {
    setObjectName(QStringLiteral("GridBox"));
    setWindowTitle(QStringLiteral("Configure Grid"));

    auto* widthLabel = new QLabel(QStringLiteral("Width:"), this);
    CellWidthField = new QSpinBox(this);
    CellWidthField->setObjectName(QStringLiteral("WSpin"));
    // The lower bound of 1 here and for the height keeps a cell size of zero out of Chosen.
    CellWidthField->setRange(1, 1024);
    CellWidthField->setValue(32);
    auto* heightLabel = new QLabel(QStringLiteral("Height:"), this);
    CellHeightField = new QSpinBox(this);
    CellHeightField->setObjectName(QStringLiteral("HSpin"));
    CellHeightField->setRange(1, 1024);
    CellHeightField->setValue(32);
    auto* lineWidthLabel = new QLabel(QStringLiteral("Line Width:"), this);
    LineWidthField = new QDoubleSpinBox(this);
    LineWidthField->setObjectName(QStringLiteral("LineSpin"));
    LineWidthField->setDecimals(1);
    // With one decimal the field moves in tenths, and the minimum of 0.1 keeps the line width
    // above zero.
    LineWidthField->setRange(0.1, 10.0);
    LineWidthField->setSingleStep(0.1);
    LineWidthField->setValue(0.3);
    LineWidthField->setToolTip(QStringLiteral("Grid line tickness"));
    auto* lineColourLabel = new QLabel(QStringLiteral("Line Color:"), this);
    LineColourButton = new QPushButton(this);
    LineColourButton->setObjectName(QStringLiteral("LineColor"));
    auto* backColourLabel = new QLabel(QStringLiteral("Background Color:"), this);
    BackColourButton = new QPushButton(this);
    BackColourButton->setObjectName(QStringLiteral("BackColor"));
    NoBackgroundButton = new QToolButton(this);
    NoBackgroundButton->setObjectName(QStringLiteral("NoneBack"));
    NoBackgroundButton->setIcon(NoBackgroundPicture());
    NoBackgroundButton->setToolTip(
        QStringLiteral("No background colour: show the transparency checkerboard"));
    SolidLinesCheck = new QCheckBox(QStringLiteral("Solid line style"), this);
    SolidLinesCheck->setObjectName(QStringLiteral("SolidLine"));
    SolidLinesCheck->setChecked(true);
    // This box is not ticked here, so Chosen reports a hidden grid until the box is set.
    VisibleCheck = new QCheckBox(QStringLiteral("Visible"), this);
    VisibleCheck->setObjectName(QStringLiteral("VisableGrid"));
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OKBtn1"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelBtn"));
    // The fields already hold the initial colours, but the buttons show them only once they are
    // painted here.
    ShowColour(LineColourButton, lineColour_);
    ShowColour(BackColourButton, backColour_);

    auto* grid = new QGridLayout;
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(CellWidthField, 0, 1);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(CellHeightField, 1, 1);
    grid->addWidget(lineWidthLabel, 2, 0);
    grid->addWidget(LineWidthField, 2, 1);
    grid->addWidget(lineColourLabel, 3, 0);
    grid->addWidget(LineColourButton, 3, 1);
    grid->addWidget(backColourLabel, 4, 0);
    auto* backRow = new QHBoxLayout;
    // The stretch of 1 gives the spare width to the colour button, and the small button beside it
    // keeps its own size.
    backRow->addWidget(BackColourButton, 1);
    backRow->addWidget(NoBackgroundButton);
    grid->addLayout(backRow, 4, 1);
    grid->addWidget(SolidLinesCheck, 5, 0, 1, 2);
    grid->addWidget(VisibleCheck, 6, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(LineColourButton, &QPushButton::clicked, this, &TGridBox::PickLineColour);
    connect(BackColourButton, &QPushButton::clicked, this, &TGridBox::PickBackColour);
    // Only the signal is sent: backColour_ and its button stay as they are, so Chosen still
    // reports that colour.
    connect(NoBackgroundButton, &QToolButton::clicked, this, [this] { emit noBackgroundChanged(true); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The colour is a reference to one of the two colour fields and is left untouched on cancel. Both
// buttons share lastPicked_, so after a red line colour is picked, the background dialog also
// opens on red.
bool TGridBox::pickColour(std::uint32_t& colour) {
    const std::optional<std::uint32_t> chosen = ui_.ChooseColour(lastPicked_);
    if (!chosen) return false;
    lastPicked_ = *chosen & 0x00FFFFFF;
    colour = lastPicked_;
    return true;
}

void TGridBox::PickLineColour() {
    if (pickColour(lineColour_)) ShowColour(LineColourButton, lineColour_);
}

void TGridBox::PickBackColour() {
    if (!pickColour(backColour_)) return;
    ShowColour(BackColourButton, backColour_);
    // Picking a colour ends the choice of no background, even if the same colour is picked again;
    // a cancelled pick returned above and sends nothing. The colour itself is not in the signal
    // and has to be read through BackColour or Chosen.
    emit noBackgroundChanged(false);
}

// The settings come in by value, so the caller's own copy is not changed. Members that are not
// assigned here go back as they came in.
GridSettings TGridBox::Chosen(GridSettings current) const {
    current.CellW = CellWidthField->value();
    current.CellH = CellHeightField->value();
    current.LineWidth = static_cast<float>(LineWidthField->value());
    current.LineRGBA = ColorToRgba(LineColour());
    current.BackRGBA = ColorToRgba(BackColour());
    current.SolidLines = SolidLinesCheck->isChecked();
    current.ShowGrid = VisibleCheck->isChecked();
    return current;
}

}  // namespace tl
