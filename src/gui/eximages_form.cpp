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

    Label1 = new QLabel("PNG Compression:", this);
    PNGBox = new QComboBox(this);
    PNGBox->addItems({"Fastest", "Default", "Maximum"});
    PNGBox->setCurrentIndex(1);

    Label2 = new QLabel(this);
    JBar = new QSlider(Qt::Horizontal, this);
    JBar->setRange(20, 100);
    JBar->setValue(95);

    Label3 = new QLabel("Background Color for JPEG/BMP:", this);
    ColorBtn = new QPushButton(this);
    setButtonColour(buttonColour_);

    ExportPNG = new QPushButton("Export PNG", this);
    ExportJPG = new QPushButton("Export JPEG", this);
    ExportBMP = new QPushButton("Export BMP", this);
    ExportWebP = new QPushButton("Export WebP", this);
    ExportWebP->setObjectName("ExportWebP");
    CancelBtn = new QPushButton("Cancel", this);
    // Enter must not close the dialog through a default button: it stays open between exports.
    for (QPushButton* button : {ExportPNG, ExportJPG, ExportBMP, ExportWebP, CancelBtn}) {
        button->setAutoDefault(false);
    }
    FormOptions = new TImageFormOptions(this);
    // An optimised or palette PNG is the 8-bit sheet in its own smallest form: the level of the
    // plain 16-bit export does not apply to it.
    const auto followForm = [this] { PNGBox->setEnabled(FormOptions->PngForm().plain()); };
    connect(FormOptions->Optimise, &QCheckBox::toggled, this, followForm);
    connect(FormOptions->Palette, &QCheckBox::toggled, this, followForm);

    auto* settings = new QGridLayout;
    settings->addWidget(Label1, 0, 0);
    settings->addWidget(PNGBox, 0, 1);
    settings->addWidget(Label2, 1, 0);
    settings->addWidget(JBar, 1, 1);
    settings->addWidget(Label3, 2, 0);
    settings->addWidget(ColorBtn, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportPNG);
    buttons->addWidget(ExportJPG);
    buttons->addWidget(ExportBMP);
    buttons->addWidget(ExportWebP);
    buttons->addStretch();
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(FormOptions);
    layout->addStretch();
    layout->addLayout(buttons);

    JBarChange();
    connect(JBar, &QSlider::valueChanged, this, [this] { JBarChange(); });
    connect(ColorBtn, &QPushButton::clicked, this, [this] { ColorBtnClick(); });
    connect(ExportPNG, &QPushButton::clicked, this, [this] { ExportPNGClick(); });
    connect(ExportJPG, &QPushButton::clicked, this, [this] { ExportJPGClick(); });
    connect(ExportBMP, &QPushButton::clicked, this, [this] { ExportBMPClick(); });
    connect(ExportWebP, &QPushButton::clicked, this, [this] { ExportWebPClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

int TSpritesBox::Execute() { return ui_.RunModal(*this); }

std::string TSpritesBox::chooseFile(const char* filter, const char* defaultExtension) {
    FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.confirmOverwrite = true;
    request.kind = FileKind::Exports;
    return ui_.ChooseFileToSave(request).value_or(std::string());
}

void TSpritesBox::reportExported(const std::string& path) {
    setStatusText_("Spritesheet:" + FileNameOfPath(path));
}

void TSpritesBox::ExportPNGClick() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("PNG Images|*.png", ".png");
        if (path.empty()) return;
        if (const SheetImageChoice choice = FormOptions->Choice(SheetFileType::Png); !choice.png.plain()) {
            return exportInForm(path, choice);
        }
        switch (PNGBox->currentIndex()) {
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

void TSpritesBox::ExportJPGClick() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("JPEG Images|*.jpg;*.jpeg;*.jfif", ".jpg");
        if (path.empty()) return;
        ExportSheetJpeg(document_, path, JBar->value(), ColorToRgba(buttonColour_));
        reportExported(path);
    });
}

void TSpritesBox::ExportBMPClick() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("BMP Images|*.bmp", ".bmp");
        if (path.empty()) return;
        ExportSheetBmp(document_, path, JBar->value(), ColorToRgba(buttonColour_));
        reportExported(path);
    });
}

void TSpritesBox::ExportWebPClick() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseFile("WebP Images|*.webp", ".webp");
        if (path.empty()) return;
        exportInForm(path, FormOptions->Choice(SheetFileType::Webp));
    });
}

void TSpritesBox::exportInForm(const std::string& path, const SheetImageChoice& choice) {
    std::optional<Bytes> bytes;
    try {
        bytes = RunWithProgress(
            this, "Writing " + QString::fromStdString(FileNameOfPath(path)),
            [&](ProgressSpan progress) { return EncodeSheetImage(document_, choice, progress); },
            progressDelayMs_);
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    if (!bytes) {
        setStatusText_("Export cancelled: nothing was written to " + FileNameOfPath(path));
        return;
    }
    WriteFileAtomically(path, *bytes);
    reportExported(path);
}

void TSpritesBox::JBarChange() { Label2->setText(QString("JPEG Quality: %1%").arg(JBar->value())); }

void TSpritesBox::ColorBtnClick() {
    RunGuarded(ui_, [this] {
        const std::optional<std::uint32_t> chosen = ui_.ChooseColour(colorDColour_);
        if (!chosen) return;
        colorDColour_ = *chosen & 0x00FFFFFF;
        setButtonColour(colorDColour_);
    });
}

void TSpritesBox::CancelBtnClick() { reject(); }

void TSpritesBox::setButtonColour(std::uint32_t colour) {
    buttonColour_ = colour;
    QPixmap swatch(48, 16);
    swatch.fill(ToQColor(colour));
    ColorBtn->setIcon(QIcon(swatch));
    ColorBtn->setIconSize(swatch.size());
}

}  // namespace tl
