/*
 * Lets the user write the composed sheet in one of four formats and change the settings that go
 * with them. Each export asks for a path first, stops if there is none, then writes the file and
 * names it in the status text. WebP and the smaller PNG forms go through exportWithProgress, which
 * finishes encoding before it writes; plain PNG, JPEG and BMP call their export functions
 * directly. The work of each export runs inside RunGuarded. The background colour and PNG level
 * live in fields, so they outlast a single export.
 */
#include "gui/eximages_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "editor/guarded_command.h"
#include "export/sheet_image_file.h"
#include "gui/image_form_options.h"
#include "gui/progress_job.h"
#include "platform/file_io.h"
#include "render/blend.h"

namespace tl {

namespace {

// Red sits in the low byte and blue in the third, so 0x00FF8000 becomes red 0, green 128, blue
// 255. The top byte is ignored.
QColor ToQColor(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

TSpritesBox::TSpritesBox(SheetDocument& document, UserInteraction& ui,
                         std::function<void(const std::string&)> setStatusText, QWidget* parent)
    : QDialog(parent),
      document_(document),
      ui_(ui),
      setStatusText_(std::move(setStatusText)),
      progressDelayMs_(kProgressWindowDelayMs) {
    setObjectName("SpritesBox");
    setWindowTitle("Export Spritesheet");

    PngLevelLabel = new QLabel("PNG Compression:", this);
    PngLevelCombo = new QComboBox(this);
    // The order of these items must match the switch in ExportPng, which turns index 0, 1 and 2
    // into a level. Index 1 agrees with the initial pngLevel_.
    PngLevelCombo->addItems({"Fastest", "Default", "Maximum"});
    PngLevelCombo->setCurrentIndex(1);

    JpegQualityLabel = new QLabel(this);
    JpegQualitySlider = new QSlider(Qt::Horizontal, this);
    JpegQualitySlider->setRange(20, 100);
    JpegQualitySlider->setValue(95);

    BackgroundColourLabel = new QLabel("Background Color for JPEG/BMP:", this);
    BackgroundColourButton = new QPushButton(this);
    // Passing the field to its own setter changes no value; it paints the swatch for the initial
    // colour, which the button would otherwise lack until the first pick.
    setBackgroundColour(backgroundColour_);

    ExportPngButton = new QPushButton("Export PNG", this);
    ExportJpegButton = new QPushButton("Export JPEG", this);
    ExportBmpButton = new QPushButton("Export BMP", this);
    ExportWebpButton = new QPushButton("Export WebP", this);
    ExportWebpButton->setObjectName("ExportWebP");
    CancelButton = new QPushButton("Cancel", this);
    // Enter must not close the dialog through a default button: it stays open between exports.
    for (QPushButton* button :
         {ExportPngButton, ExportJpegButton, ExportBmpButton, ExportWebpButton, CancelButton}) {
        button->setAutoDefault(false);
    }
    FormOptions = new TImageFormOptions(this);
    // An optimised or palette PNG is the 8-bit sheet in its own smallest form: the level of the
    // plain 16-bit export does not apply to it.
    const auto followForm = [this] { PngLevelCombo->setEnabled(FormOptions->PngForm().plain()); };
    // toggled is sent after the box has changed, so PngForm() already sees the new state. These
    // two boxes are enough to watch, since PngForm() uses the quality range and dithering only
    // when Palette is ticked.
    connect(FormOptions->Optimise, &QCheckBox::toggled, this, followForm);
    connect(FormOptions->Palette, &QCheckBox::toggled, this, followForm);

    auto* settings = new QGridLayout;
    settings->addWidget(PngLevelLabel, 0, 0);
    settings->addWidget(PngLevelCombo, 0, 1);
    settings->addWidget(JpegQualityLabel, 1, 0);
    settings->addWidget(JpegQualitySlider, 1, 1);
    settings->addWidget(BackgroundColourLabel, 2, 0);
    settings->addWidget(BackgroundColourButton, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportPngButton);
    buttons->addWidget(ExportJpegButton);
    buttons->addWidget(ExportBmpButton);
    buttons->addWidget(ExportWebpButton);
    buttons->addStretch();
    buttons->addWidget(CancelButton);

    // Constructed with the dialog as parent, this becomes its layout, and it takes ownership of
    // the two inner layouts that were made without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(FormOptions);
    layout->addStretch();
    layout->addLayout(buttons);

    // The slider got its value before valueChanged was connected, so the first label text needs
    // this call.
    ShowJpegQuality();
    connect(JpegQualitySlider, &QSlider::valueChanged, this, [this] { ShowJpegQuality(); });
    connect(BackgroundColourButton, &QPushButton::clicked, this, [this] { PickBackgroundColour(); });
    connect(ExportPngButton, &QPushButton::clicked, this, [this] { ExportPng(); });
    connect(ExportJpegButton, &QPushButton::clicked, this, [this] { ExportJpeg(); });
    connect(ExportBmpButton, &QPushButton::clicked, this, [this] { ExportBmp(); });
    connect(ExportWebpButton, &QPushButton::clicked, this, [this] { ExportWebp(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int TSpritesBox::Execute() { return ui_.RunModal(*this); }

std::string TSpritesBox::chooseFile(const char* filter, const char* defaultExtension) {
    FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.confirmOverwrite = true;
    request.kind = FileKind::Exports;
    // No answer becomes an empty string, the one value that the export methods test for before
    // they go on.
    return ui_.ChooseFileToSave(request).value_or(std::string());
}

void TSpritesBox::reportExported(const std::string& path) {
    setStatusText_("Spritesheet:" + FileNameOfPath(path));
}

void TSpritesBox::ExportPng() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("PNG Images|*.png", ".png");
        if (path.empty()) return;
        // A form that is not plain leaves here, so the level combo is read for the plain export
        // alone. The return ends the lambda, and exportWithProgress makes its own status report.
        if (const SheetImageChoice choice = FormOptions->Choice(SheetFileType::Png); !choice.png.plain()) {
            return exportWithProgress(path, choice);
        }
        switch (PngLevelCombo->currentIndex()) {
            case 0:
                pngLevel_ = PngLevel::Fastest;
                break;
            case 1:
                pngLevel_ = PngLevel::Default;
                break;
            case 2:
                pngLevel_ = PngLevel::Maximum;
                break;
            default:
                break;  // no selection: the previous export's level stays in force
        }
        ExportSheetPng(document_, path, pngLevel_);
        reportExported(path);
    });
}

void TSpritesBox::ExportJpeg() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("JPEG Images|*.jpg;*.jpeg;*.jfif", ".jpg");
        if (path.empty()) return;
        ExportSheetJpeg(document_, path, JpegQualitySlider->value(), ColorToRgba(backgroundColour_));
        reportExported(path);
    });
}

void TSpritesBox::ExportBmp() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("BMP Images|*.bmp", ".bmp");
        if (path.empty()) return;
        ExportSheetBmp(document_, path, JpegQualitySlider->value(), ColorToRgba(backgroundColour_));
        reportExported(path);
    });
}

void TSpritesBox::ExportWebp() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("WebP Images|*.webp", ".webp");
        if (path.empty()) return;
        // Lossless and lossy WebP both take the progress path; the choice tells the encoder which
        // one is wanted.
        exportWithProgress(path, FormOptions->Choice(SheetFileType::Webp));
    });
}

// The encoding callback holds document_ and choice by reference, so both must stay valid until
// RunWithProgress returns. The result is complete in memory before the file is touched, so a
// cancel or a failed encoding leaves an existing file at this path as it was.
void TSpritesBox::exportWithProgress(const std::string& path, const SheetImageChoice& choice) {
    std::optional<Bytes> bytes;
    try {
        bytes = RunWithProgress(
            this, "Writing " + QString::fromStdString(FileNameOfPath(path)),
            [&](ProgressSpan progress) { return EncodeSheetImage(document_, choice, progress); },
            progressDelayMs_);
    } catch (const Error& error) {
        // The encoder is given no path, so its message gets the file added here. The new error
        // then leaves for the RunGuarded in ExportPng or ExportWebp. The write below is outside
        // this try, so its errors pass unchanged.
        throw Error(FileMessage(path, error.what()));
    }
    if (!bytes) {
        setStatusText_("Export cancelled: nothing was written to " + FileNameOfPath(path));
        return;
    }
    WriteFileAtomically(path, *bytes);
    reportExported(path);
}

void TSpritesBox::ShowJpegQuality() {
    // arg() replaces %1 and leaves the last percent sign alone: a value of 95 gives "JPEG Quality:
    // 95%".
    JpegQualityLabel->setText(QString("JPEG Quality: %1%").arg(JpegQualitySlider->value()));
}

void TSpritesBox::PickBackgroundColour() {
    RunGuarded(ui_, [this] {
        // The dialog opens on lastPicked_, not on the current background: before the first pick
        // that is black, while the background is white.
        const std::optional<std::uint32_t> chosen = ui_.ChooseColour(lastPicked_);
        if (!chosen) return;
        // The mask keeps the stored colour in the 0x00BBGGRR form, so 0xFF123456 would be kept as
        // 0x00123456.
        lastPicked_ = *chosen & 0x00FFFFFF;
        setBackgroundColour(lastPicked_);
    });
}

void TSpritesBox::setBackgroundColour(std::uint32_t colour) {
    backgroundColour_ = colour;
    QPixmap swatch(48, 16);
    swatch.fill(ToQColor(colour));
    BackgroundColourButton->setIcon(QIcon(swatch));
    // Without a matching icon size the button would shrink the 48 by 16 swatch to the style's
    // usual icon size.
    BackgroundColourButton->setIconSize(swatch.size());
}

}  // namespace tl
