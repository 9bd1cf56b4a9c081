/*
 * Offers the settings for smaller PNG and WebP files and turns them into the option structures
 * that an export takes. The widgets are the only state: PngForm, Webp and Choice read them afresh
 * on each call. Signals between the widgets keep the quality range in order and disable the fields
 * that have no effect at the moment.
 */
#include "gui/image_form_options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <initializer_list>

namespace tl {
namespace {

// All three quality fields share the range 0 to 100, and the value given must lie inside it or the
// spin box would clamp it.
QSpinBox* QualityField(const char* name, int value, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setRange(0, 100);
    field->setValue(value);
    return field;
}

}  // namespace

TImageFormOptions::TImageFormOptions(QWidget* parent) : QGroupBox(QStringLiteral("Smaller files"), parent) {
    setObjectName(QStringLiteral("ImageFormOptions"));
    Optimise = new QCheckBox(QStringLiteral("Optimise (lossless)"), this);
    Optimise->setObjectName(QStringLiteral("Optimise"));
    Optimise->setToolTip(QStringLiteral("The smallest PNG with the same pixels; takes longer to write"));
    Palette = new QCheckBox(QStringLiteral("Palette (lossy)"), this);
    Palette->setObjectName(QStringLiteral("Palette"));
    Palette->setToolTip(QStringLiteral("At most 256 colours, chosen to reach the quality range"));
    MinQuality = QualityField("MinQuality", 65, this);
    MaxQuality = QualityField("MaxQuality", 90, this);
    Dither = new QCheckBox(QStringLiteral("Dithering"), this);
    Dither->setObjectName(QStringLiteral("Dither"));
    Dither->setChecked(true);
    WebpLossy = new QCheckBox(QStringLiteral("Lossy WebP, quality"), this);
    WebpLossy->setObjectName(QStringLiteral("WebpLossy"));
    WebpLossy->setToolTip(QStringLiteral("Without it a WebP is lossless: every pixel reads back identical"));
    WebpQuality = QualityField("WebpQuality", 80, this);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Quality"), this));
    range->addWidget(MinQuality);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(MaxQuality);
    range->addWidget(Dither);
    range->addStretch();
    auto* webp = new QHBoxLayout;
    webp->addWidget(WebpLossy);
    webp->addWidget(WebpQuality);
    webp->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(Optimise, 0, 0, 1, 2);
    layout->addWidget(Palette, 1, 0);
    layout->addLayout(range, 1, 1);
    layout->addLayout(webp, 2, 0, 1, 2);

    for (QCheckBox* box : {Palette, WebpLossy}) {
        connect(box, &QCheckBox::toggled, this, [this] { updateEnabling(); });
    }
    // The range stays in order whichever end is moved.
    connect(MinQuality, &QSpinBox::valueChanged, this, [this](int v) {
        if (MaxQuality->value() < v) MaxQuality->setValue(v);
    });
    connect(MaxQuality, &QSpinBox::valueChanged, this, [this](int v) {
        if (MinQuality->value() > v) MinQuality->setValue(v);
    });
    // The handlers above run only on a change, so the initial state has to be set once by hand.
    updateEnabling();
}

void TImageFormOptions::updateEnabling() {
    const bool palette = Palette->isChecked();
    // The list type is spelled out because spin boxes and a check box have no common pointer type
    // that could be deduced.
    for (QWidget* field : std::initializer_list<QWidget*>{MinQuality, MaxQuality, Dither})
        field->setEnabled(palette);
    // A palette image is always stored in its smallest lossless form.
    Optimise->setEnabled(!palette);
    WebpQuality->setEnabled(WebpLossy->isChecked());
}

SheetImageForm TImageFormOptions::PngForm() const {
    SheetImageForm form;
    // Disabling Optimise does not clear its tick, so one made before Palette was ticked still
    // counts here.
    form.optimize = Optimise->isChecked();
    if (Palette->isChecked())
        form.palette = PaletteOptions{MinQuality->value(), MaxQuality->value(), Dither->isChecked()};
    return form;
}

WebpOptions TImageFormOptions::Webp() const {
    WebpOptions options;
    // When the box is not ticked, lossyQuality is left as WebpOptions sets it, and the number in
    // the disabled field is ignored.
    if (WebpLossy->isChecked()) options.lossyQuality = WebpQuality->value();
    return options;
}

// Both option sets are filled in whatever the type is, so type has to tell which of them applies.
SheetImageChoice TImageFormOptions::Choice(SheetFileType type) const { return {type, PngForm(), Webp()}; }

}  // namespace tl
