/*
 * Builds the dialog for the stylesheet and ZIP package options and carries a StylesheetSettings
 * value into its widgets and back out. The widgets are the only state: Show fills them from the
 * settings, and Choice builds a fresh value from what they hold. The main window calls Show before
 * running the dialog and takes Choice only after OK, so Cancel changes nothing in the document.
 * The two drop-down lists are read by position, which ties the order of their entries to the code
 * in Show and Choice.
 */
#include "gui/stylesheet_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tl {
namespace {

// The parent owns the check box, so callers keep the pointer without deleting it. The texts are
// taken as UTF-8.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, const char* tip) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
    check->setObjectName(QString::fromUtf8(name));
    check->setToolTip(QString::fromUtf8(tip));
    return check;
}

}  // namespace

// Only lays out the widgets; their values are not set from any settings here, so Show has to run
// before the dialog is opened.
TStylesheetBox::TStylesheetBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StylesheetBox"));
    setWindowTitle(QStringLiteral("Stylesheet Options"));
    auto* layout = new QVBoxLayout(this);

    auto* rules = new QGroupBox(QStringLiteral("Stylesheet"), this);
    auto* form = new QFormLayout(rules);
    StatesCheck =
        MakeCheck(rules, "StatesCheck", "State rules from names (button__hover gives .button:hover)",
                  "Sprites named NAME__hover, __active, __focus, __focus-visible, __visited, "
                  "__checked or __disabled select NAME with that state");
    PercentCheck = MakeCheck(rules, "PercentCheck", "Positions and sizes in percent",
                             "So that a block may be scaled and still show its whole sprite");
    RetinaCheck =
        MakeCheck(rules, "RetinaCheck", "@2x sheet for high-density screens",
                  "Pictures NAME@2x beside NAME are used for the @2x sheet; the others are doubled");
    form->addRow(StatesCheck);
    form->addRow(PercentCheck);
    form->addRow(RetinaCheck);
    AddressEdit = new QLineEdit(rules);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    // Qt shows this hint only while the field is empty, and it is never part of text(), so Choice
    // returns an empty address then.
    AddressEdit->setPlaceholderText(QStringLiteral("the package's image (sprite.png)"));
    form->addRow(QStringLiteral("Image address:"), AddressEdit);
    CacheBustCombo = new QComboBox(rules);
    CacheBustCombo->setObjectName(QStringLiteral("CacheBustCombo"));
    // The positions stand for CacheBust values: Show casts the setting to an index and Choice
    // casts the index back. Entries must therefore keep the order of the enum, and a new one has
    // to be added in both places.
    CacheBustCombo->addItems({QStringLiteral("None"), QStringLiteral("Query (sprite.png?v=HASH)"),
                              QStringLiteral("File name (sprite.HASH.png)")});
    form->addRow(QStringLiteral("Cache busting:"), CacheBustCombo);
    layout->addWidget(rules);

    auto* package = new QGroupBox(QStringLiteral("ZIP package"), this);
    auto* packageForm = new QFormLayout(package);
    PackageImageCombo = new QComboBox(package);
    PackageImageCombo->setObjectName(QStringLiteral("PackageImageCombo"));
    // PNG must stay at index 0 and WebP at 1, the numbers Show and Choice use.
    PackageImageCombo->addItems(
        {QStringLiteral("PNG (sprite.png)"), QStringLiteral("WebP, lossless (sprite.webp)")});
    packageForm->addRow(QStringLiteral("Sheet image:"), PackageImageCombo);
    ScssCheck = MakeCheck(package, "ScssCheck", "SCSS (sprites.scss)", "Variables and a mixin per sprite");
    LessCheck = MakeCheck(package, "LessCheck", "LESS (sprites.less)", "Variables and a mixin per sprite");
    StylusCheck =
        MakeCheck(package, "StylusCheck", "Stylus (sprites.styl)", "Variables and a mixin per sprite");
    JsonCheck =
        MakeCheck(package, "JsonCheck", "JSON frames (sprites.json)", "The frame hash game frameworks load");
    packageForm->addRow(QStringLiteral("Data files:"), ScssCheck);
    // The empty label keeps this box in the field column, under the one labelled "Data files:".
    packageForm->addRow(QString(), LessCheck);
    packageForm->addRow(QString(), StylusCheck);
    packageForm->addRow(QString(), JsonCheck);
    layout->addWidget(package);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    // accept and reject close the dialog and set the result that the main window compares with
    // QDialog::Accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Sets every widget that Choice reads. The dialog is reused, so this also wipes out edits left
// behind by an earlier Cancel.
void TStylesheetBox::Show(const StylesheetSettings& settings) {
    StatesCheck->setChecked(settings.stateRules);
    PercentCheck->setChecked(settings.percent);
    RetinaCheck->setChecked(settings.retina);
    AddressEdit->setText(QString::fromStdString(settings.imageAddress));
    CacheBustCombo->setCurrentIndex(static_cast<int>(settings.cacheBust));
    // Any format other than WebP is shown as PNG.
    PackageImageCombo->setCurrentIndex(settings.packageImage == PackageImage::Webp ? 1 : 0);
    ScssCheck->setChecked(settings.packageData.scss);
    LessCheck->setChecked(settings.packageData.less);
    StylusCheck->setChecked(settings.packageData.stylus);
    JsonCheck->setChecked(settings.packageData.json);
}

StylesheetSettings TStylesheetBox::Choice() const {
    StylesheetSettings settings;
    settings.stateRules = StatesCheck->isChecked();
    settings.percent = PercentCheck->isChecked();
    settings.retina = RetinaCheck->isChecked();
    // Blanks around the address are dropped: " img/a.png " gives "img/a.png", and a field holding
    // only blanks counts as empty.
    settings.imageAddress = AddressEdit->text().trimmed().toStdString();
    settings.cacheBust = static_cast<CacheBust>(CacheBustCombo->currentIndex());
    // Only index 1 means WebP; any other, even Qt's -1 for no current entry, gives PNG.
    settings.packageImage = PackageImageCombo->currentIndex() == 1 ? PackageImage::Webp : PackageImage::Png;
    // The values are assigned by position, so their order here must follow the order of the
    // members: SCSS, LESS, Stylus, JSON.
    settings.packageData = {ScssCheck->isChecked(), LessCheck->isChecked(), StylusCheck->isChecked(),
                            JsonCheck->isChecked()};
    return settings;
}

}  // namespace tl
