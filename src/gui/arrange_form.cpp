/*
 * Runs the dialog in which packing options are picked and the resulting sheet size and fill are
 * shown. Prepare turns the document into two packer inputs, one with identical pictures linked and
 * one without. A changed field restarts a short timer, and when it runs out UpdatePreview packs
 * the matching input and keeps the result in preview_. OK is enabled only while such a result
 * exists. The document is read but not changed here, and Prepare has to come before the first
 * preview because the inputs are filled only there.
 */
#include "gui/arrange_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <initializer_list>

#include "base/rgba_image.h"
#include "model/sheet_packing.h"

namespace tl {
namespace {

// Large sets take a noticeable moment to pack, so typing a side waits for a pause.
constexpr int kPreviewPauseMs = 150;
// The largest side the field offers; larger sheets are the command-line tool's.
constexpr int kMaxSideField = 65536;

// Paired by position with kLayoutCaptions: the combo box index is used directly as an index into
// this table, so an entry added to one has to go in the same place in the other.
constexpr PackLayout kLayouts[] = {PackLayout::Column, PackLayout::Row, PackLayout::Shelf,
                                   PackLayout::MaxRects};
constexpr const char* kLayoutCaptions[] = {"Column (one below the other)", "Row (side by side)",
                                           "Shelf (rows of similar height)", "MaxRects (tightest)"};
// Paired by position with kOrderCaptions: picking index 2, "Height", gives PackOrder::Height.
constexpr PackOrder kOrders[] = {PackOrder::AsListed, PackOrder::Name, PackOrder::Height,
                                 PackOrder::Width,    PackOrder::Area, PackOrder::LongestSide};
constexpr const char* kOrderCaptions[] = {"As listed", "Name", "Height", "Width", "Area", "Longest side"};

}  // namespace

TArrangeBox::TArrangeBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ArrangeBox"));
    setWindowTitle(QStringLiteral("Arrange Sprites"));

    LayoutBox = new QComboBox(this);
    LayoutBox->setObjectName(QStringLiteral("LayoutBox"));
    for (const char* caption : kLayoutCaptions) LayoutBox->addItem(QString::fromUtf8(caption));
    // Index 3 is MaxRects in kLayouts. The starting values are set before the signals are
    // connected below, so building the dialog starts no preview.
    LayoutBox->setCurrentIndex(3);
    OrderBox = new QComboBox(this);
    OrderBox->setObjectName(QStringLiteral("OrderBox"));
    for (const char* caption : kOrderCaptions) OrderBox->addItem(QString::fromUtf8(caption));
    MaxSide = new QSpinBox(this);
    MaxSide->setObjectName(QStringLiteral("MaxSide"));
    MaxSide->setRange(1, kMaxSideField);
    MaxSide->setValue(int(kDefaultMaxSheetSide));
    MaxSide->setSuffix(QStringLiteral(" px"));
    PowerOfTwo = new QCheckBox(QStringLiteral("Power-of-two sides"), this);
    PowerOfTwo->setObjectName(QStringLiteral("PowerOfTwo"));
    Square = new QCheckBox(QStringLiteral("Square sheet"), this);
    Square->setObjectName(QStringLiteral("Square"));
    ShareIdentical = new QCheckBox(QStringLiteral("Share identical pictures"), this);
    ShareIdentical->setObjectName(QStringLiteral("ShareIdentical"));
    ShareIdentical->setToolTip(
        QStringLiteral("Sprites with the same pixels take one place; the sheet holds the picture once"));
    PreviewLabel = new QLabel(this);
    PreviewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    PreviewLabel->setWordWrap(true);
    PreviewLabel->setMinimumHeight(40);
    auto* pinsNote = new QLabel(QStringLiteral("Sprites kept in place stay where they are."), this);
    pinsNote->setEnabled(false);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Layout:"), LayoutBox);
    form->addRow(QStringLiteral("Order:"), OrderBox);
    form->addRow(QStringLiteral("Largest sheet side:"), MaxSide);
    form->addRow(QString(), PowerOfTwo);
    form->addRow(QString(), Square);
    form->addRow(QString(), ShareIdentical);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pinsNote);
    layout->addWidget(PreviewLabel);
    layout->addWidget(Buttons);

    // Each change restarts the single shot: with changes at 0, 100 and 200 ms the packing runs
    // once, at about 350 ms.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(kPreviewPauseMs);
    connect(previewTimer_, &QTimer::timeout, this, [this] { UpdatePreview(); });
    connect(LayoutBox, &QComboBox::currentIndexChanged, this, [this] { optionsChanged(); });
    connect(OrderBox, &QComboBox::currentIndexChanged, this, [this] { optionsChanged(); });
    connect(MaxSide, &QSpinBox::valueChanged, this, [this] { optionsChanged(); });
    for (QCheckBox* box : {PowerOfTwo, Square, ShareIdentical}) {
        connect(box, &QCheckBox::toggled, this, [this] { optionsChanged(); });
    }
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK stands for what the preview shows, never for one still waiting to be computed.
        if (previewTimer_->isActive()) UpdatePreview();
        // Without a packing the dialog stays open, and the label already gives the reason.
        if (preview_) accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Needed at each opening, since the inputs are taken from the document at this moment and later
// edits to it start no new preview.
void TArrangeBox::Prepare(const SheetDocument& document) {
    PackOptions sharing;
    sharing.shareIdentical = true;
    sharedInput_ = PackInputOf(document, sharing);
    input_ = sharedInput_;
    // Clearing the links in a copy gives the input for separate pictures without comparing pixels
    // again; -1 means the sprite shares with no other.
    for (PackSprite& sprite : input_.sprites) sprite.identicalTo = -1;
    UpdatePreview();
}

// Reads the fields afresh on each call, so while the timer runs it can be ahead of the packing in
// preview_.
PackOptions TArrangeBox::Options() const {
    PackOptions options;
    // currentIndex() is -1 when nothing is selected; max turns that into entry 0 instead of
    // reading in front of the table.
    options.layout = kLayouts[std::max(0, LayoutBox->currentIndex())];
    options.order = kOrders[std::max(0, OrderBox->currentIndex())];
    options.maxSide = MaxSide->value();
    options.powerOfTwo = PowerOfTwo->isChecked();
    options.square = Square->isChecked();
    options.shareIdentical = ShareIdentical->isChecked();
    if (options.layout == PackLayout::Column || options.layout == PackLayout::Row) {
        // Their fields are disabled: what they show does not count.
        options.maxSide = kDefaultMaxSheetSide;
        options.powerOfTwo = options.square = false;
    }
    return options;
}

void TArrangeBox::optionsChanged() {
    // Column and Row place as adding does and grow the sheet as needed: no side to choose.
    const PackLayout layout = Options().layout;
    // The disabled fields keep their values, so going back to Shelf or MaxRects brings back the
    // side chosen earlier.
    const bool sized = layout == PackLayout::Shelf || layout == PackLayout::MaxRects;
    for (QWidget* field : std::initializer_list<QWidget*>{MaxSide, PowerOfTwo, Square})
        field->setEnabled(sized);
    // Starting a running timer begins the pause anew. Until it ends, preview_ and the label still
    // belong to the earlier options.
    previewTimer_->start();
}

void TArrangeBox::UpdatePreview() {
    // Stopped first, so that a direct call is not followed by a second, identical computation when
    // the pause ends.
    previewTimer_->stop();
    const PackOptions options = Options();
    // Cleared before packing: if ComputePacking throws, no result for older options is left
    // behind, and OK is disabled below.
    preview_.reset();
    QString text;
    try {
        preview_ = ComputePacking(options.shareIdentical ? sharedInput_ : input_, options);
        // The fill is a fraction, so 0.875 is shown as 87.5 %.
        text = QStringLiteral("Sheet: %1 × %2 pixels, %3 % filled")
                   .arg(preview_->sheetWidth)
                   .arg(preview_->sheetHeight)
                   .arg(preview_->fill * 100, 0, 'f', 1);
    } catch (const std::exception& e) {
        text = QStringLiteral("Cannot arrange: ") + QString::fromUtf8(e.what());
    }
    PreviewLabel->setText(text);
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(preview_.has_value());
}

}  // namespace tl
