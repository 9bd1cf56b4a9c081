// The editing commands of the main window: adding and removing sprites, selecting, naming
// and moving them, the sheet size, New, Project Properties and the grid.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "app/app_settings.h"
#include "app/sheet_zone.h"
#include "app/sprites_form.h"
#include "codecs/image_decoder.h"
#include "dialogs/grid_form.h"
#include "dialogs/load_form.h"
#include "dialogs/new_form.h"
#include "document/add_sprites.h"
#include "render/blend.h"

namespace tl {
namespace {

constexpr const char* kPictureFilter =
    "All Supported Graphics|*.bmp;*.png;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff;*.gif|"
    "Bitmaps (*.bmp)|*.bmp|"
    "Portable Network Graphic (*.png)|*.png|"
    "Joint Picture Expert Group (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|"
    "Tagged Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
    "Graphics Interchange Format (*.gif)|*.gif";

constexpr int kPositionLimit = 2048;

// Positions are 32-bit, as in project files; a step past the limit wraps.
std::int32_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The position a field stands for. A field cannot show a position beyond its range and then
// shows its limit; that shown limit stands for the sprite's real position, so that showing a
// far sprite never drags it to the limit.
std::int32_t FieldPosition(int fieldValue, std::int32_t current) {
    return fieldValue == std::clamp(current, -kPositionLimit, kPositionLimit) ? current : fieldValue;
}

bool IsBlank(QChar c) { return c.unicode() <= 32; }

}  // namespace

// ---- adding and removing -------------------------------------------------------------------

void TMainForm::InsertLayerClick() {
    FileDialogRequest request;
    request.filter = kPictureFilter;
    request.defaultExtension = ".png";
    request.allowMultiple = true;
    request.withImagePreview = true;
    const std::optional<std::vector<std::string>> files = ui_.ChooseFilesToOpen(request);
    if (!files) return;

    LayerPanel->show();
    // Before any file is read: even a load that fails at its first file counts as a change.
    document_.Modified = true;

    LayerList->setUpdatesEnabled(false);
    LoadBox->Start();
    std::exception_ptr failure;
    try {
        AddSpritesFromFiles(document_, *files, LoadImageFile, [this](std::size_t done, std::size_t total) {
            Zone->RequestRedraw();
            LoadBox->SetProgress(done, total);
        });
    } catch (...) {
        // Loading stops at the failing file; the sprites before it stay and the window is
        // brought back to order before the failure is reported.
        failure = std::current_exception();
    }
    LayerList->setUpdatesEnabled(true);
    LoadBox->Finish();

    if (document_.SpriteCount() > 0) document_.SelectSprite(document_.SpriteCount() - 1);
    Zone->RequestRedraw();
    if (failure) std::rethrow_exception(failure);
}

void TMainForm::DelLayerClick() {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    document_.SelectSprite(std::nullopt);
    document_.RemoveSprite(*index);
    Zone->RequestRedraw();
    document_.Modified = true;
}

// ---- selecting and naming ------------------------------------------------------------------

void TMainForm::LayerListSelectItem(const QItemSelection& selected) {
    const QModelIndexList rows = LayerList->selectionModel()->selectedRows();
    if (rows.size() != 1 || selected.isEmpty()) {
        SpritePanel->hide();
        DelLayer->setEnabled(false);
        DelLayerItem->setEnabled(false);
        document_.SelectSprite(std::nullopt);
        return;
    }
    const int index = rows.front().row();
    SpritePanel->show();
    DelLayer->setEnabled(true);
    DelLayerItem->setEnabled(true);
    document_.SelectSprite(index);
    view_.UpdateSelectionHighlight();
    // Each write runs the field's change step when it changes the text, which marks the
    // document modified and, for the position, asks for a redraw that shows the highlight.
    NameBox->setText(QString::fromStdString(document_.Sprite(index).Name));
    showPosition(document_.Sprite(index));
}

bool TMainForm::NameBoxKeyPress(const QString& typed, int key) {
    const bool backspace = key == Qt::Key_Backspace;
    const bool digit = typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
    if (!backspace && !digit) return true;
    // A class name cannot start with a digit: refuse one while the field holds nothing but
    // blanks, and refuse Backspace there too.
    const QString text = NameBox->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !IsBlank(c); });
}

void TMainForm::NameBoxChange() {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    document_.RenameSprite(*index, NameBox->text().toStdString());
    document_.Modified = true;
}

// ---- moving --------------------------------------------------------------------------------

void TMainForm::PosXChange() {
    const std::optional<int> index = document_.SelectedIndex();
    if (dragging_ || !index) return;  // during a drag the fields only display
    view_.FreezeAllBut(*index);
    const SpriteLayer& sprite = document_.Sprite(*index);
    document_.MoveSprite(*index, FieldPosition(PosX->value(), sprite.X), sprite.Y);
    Zone->RequestRedraw();
    document_.Modified = true;
}

void TMainForm::PosYChange() {
    const std::optional<int> index = document_.SelectedIndex();
    if (dragging_ || !index) return;
    view_.FreezeAllBut(*index);
    const SpriteLayer& sprite = document_.Sprite(*index);
    document_.MoveSprite(*index, sprite.X, FieldPosition(PosY->value(), sprite.Y));
    Zone->RequestRedraw();
    document_.Modified = true;
}

void TMainForm::showPosition(const SpriteLayer& sprite) {
    const std::int32_t x = sprite.X, y = sprite.Y;
    PosX->setValue(std::clamp(x, -kPositionLimit, kPositionLimit));
    PosY->setValue(std::clamp(y, -kPositionLimit, kPositionLimit));
}

void TMainForm::moveCurrentBy(std::int64_t dx, std::int64_t dy) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    view_.FreezeAllBut(*index);
    const SpriteLayer& sprite = document_.Sprite(*index);
    document_.MoveSprite(*index, Wrap32(sprite.X + dx), Wrap32(sprite.Y + dy));
    showPosition(document_.Sprite(*index));
    Zone->RequestRedraw();
    document_.Modified = true;
}

// The arrows step by a grid cell plus the padding, so with a padding they leave the grid.
void TMainForm::MoveUpClick() { moveCurrentBy(0, -(std::int64_t(grid_.CellH) + document_.Pad)); }
void TMainForm::MoveDownClick() { moveCurrentBy(0, std::int64_t(grid_.CellH) + document_.Pad); }
void TMainForm::MoveLeftClick() { moveCurrentBy(-(std::int64_t(grid_.CellW) + document_.Pad), 0); }
void TMainForm::MoveRightClick() { moveCurrentBy(std::int64_t(grid_.CellW) + document_.Pad, 0); }

void TMainForm::ZoneMouseDown(QPoint point) { lastPoint_ = point; }

void TMainForm::ZoneMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint point) {
    const std::optional<int> index = document_.SelectedIndex();
    const bool gesture = (modifiers & Qt::ControlModifier) && (buttons & Qt::LeftButton) && index;
    if (!gesture) {
        dragging_ = false;
        Zone->setCursor(Qt::ArrowCursor);
        view_.ReleaseFreeze();
        return;
    }
    // The selected sprite follows the mouse's movement wherever the mouse is; only gesture
    // moves record the point, so the first step counts from the press.
    dragging_ = true;
    Zone->setCursor(Qt::SizeAllCursor);
    const SpriteLayer& sprite = document_.Sprite(*index);
    document_.MoveSprite(*index, Wrap32(std::int64_t(sprite.X) + point.x() - lastPoint_.x()),
                         Wrap32(std::int64_t(sprite.Y) + point.y() - lastPoint_.y()));
    showPosition(document_.Sprite(*index));
    view_.FreezeAllBut(*index);
    document_.Modified = true;
    Zone->RequestRedraw();
    lastPoint_ = point;
}

// ---- sheet size ----------------------------------------------------------------------------

void TMainForm::ZoneWChange() {
    resizeSheetToSizeFields();
    Zone->RequestRedraw();
}

void TMainForm::ZoneHChange() {
    resizeSheetToSizeFields();
    Zone->RequestRedraw();
}

void TMainForm::setSizeFields(int width, int height) {
    const QSignalBlocker blockW(ZoneW), blockH(ZoneH);
    ZoneW->setValue(width);
    ZoneH->setValue(height);
}

void TMainForm::resizeSheetToSizeFields() { document_.ResizeSheet(ZoneW->value(), ZoneH->value()); }

// ---- New and Project Properties ------------------------------------------------------------

void TMainForm::MakeNewClick() {
    switch (AskToSaveChanges()) {
        case Answer::Cancel:
            return;
        case Answer::Yes:
            // The user asked to keep the changes: without a saved file there is no new sheet.
            if (!SavePrjClick()) return;
            break;
        case Answer::No:
            break;
    }
    if (ui_.RunModal(*NewBox) != QDialog::Accepted) return;
    enableSheetCommands();
    document_.ClearSprites();
    document_.Pad = NewBox->iPad->value();
    setSizeFields(NewBox->PW->value(), NewBox->PH->value());
    document_.Class = NewBox->SpriteEdit->text().toStdString();
    document_.CSS = NewBox->ECode->text().toStdString();
    LayerPanel->show();
    resizeSheetToSizeFields();
    Zone->RequestRedraw();
    SetStatusText(kNewSheetStatusText);
}

void TMainForm::ProjectOptionsClick() {
    if (ui_.RunModal(*NewBox) != QDialog::Accepted) return;
    setSizeFields(NewBox->PW->value(), NewBox->PH->value());
    resizeSheetToSizeFields();
    Zone->RequestRedraw();
    document_.CSS = NewBox->ECode->text().toStdString();
    document_.Class = NewBox->SpriteEdit->text().toStdString();
    document_.Pad = NewBox->iPad->value();
}

ProjectSettings TMainForm::dialogValues() const {
    ProjectSettings values;
    values.Pad = NewBox->iPad->value();
    values.Class = NewBox->SpriteEdit->text().toStdString();
    values.CSS = NewBox->ECode->text().toStdString();
    values.Vertical = NewBox->Verticall->isChecked();
    return values;
}

// ---- grid ----------------------------------------------------------------------------------

void TMainForm::ConfigGridClick() {
    if (ui_.RunModal(*GridBox) != QDialog::Accepted) return;
    // The background choice took effect when it was made; everything else applies now.
    grid_.CellW = GridBox->WSpin->value();
    grid_.CellH = GridBox->HSpin->value();
    grid_.LineWidth = static_cast<float>(GridBox->LineSpin->value());
    grid_.LineRGBA = ColorToRgba(GridBox->LineColour());
    grid_.BackRGBA = ColorToRgba(GridBox->BackColour());
    grid_.SolidLines = GridBox->SolidLine->isChecked();
    grid_.ShowGrid = GridBox->VisableGrid->isChecked();
    Zone->RequestRedraw();
}

}  // namespace tl
