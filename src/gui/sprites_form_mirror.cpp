// How the main window's widgets follow the document and the editor's command state.

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "editor/app_settings.h"
#include "gui/class_clash_marks.h"
#include "gui/load_form.h"
#include "gui/sheet_zone.h"
#include "gui/sprite_thumbnail.h"
#include "gui/sprites_form.h"

namespace tl {
namespace {

// "Undo Move", or plain "Undo" when there is nothing to undo.
QString StepCaption(const char* verb, const std::string& step) {
    QString caption = QString::fromUtf8(verb);
    if (!step.empty()) caption += QLatin1Char(' ') + QString::fromStdString(step);
    return caption;
}

}  // namespace

void TMainForm::UpdateCommands() {
    const CommandState state = editor_.State();
    InsertLayer->setEnabled(state.sheetStarted);
    AddLayer->setEnabled(state.sheetStarted);
    ProjectOptions->setEnabled(state.sheetStarted);
    ArrangeSprites->setEnabled(state.hasSprites);
    KeepInPlace->setEnabled(state.spriteSelected);
    StylesheetOptions->setEnabled(state.sheetStarted);
    SheetPanel->setVisible(state.sheetStarted);
    DelLayerItem->setEnabled(state.spriteSelected);
    DelLayer->setEnabled(state.spriteSelected);
    ExportCSSCode->setEnabled(state.hasSprites);
    ExportZIPPack->setEnabled(state.hasSprites);
    ExportImage->setEnabled(state.hasSprites);
    SavePrj->setEnabled(state.canSave);
    UndoItem->setEnabled(state.canUndo);
    UndoItem->setText(StepCaption("Undo", state.undoName));
    RedoItem->setEnabled(state.canRedo);
    RedoItem->setText(StepCaption("Redo", state.redoName));
}

std::string TMainForm::StatusText() const { return Status->text().toStdString(); }

void TMainForm::SetStatusText(const std::string& text) { Status->setText(QString::fromStdString(text)); }

void TMainForm::showPosition(const SpriteLayer& sprite) {
    // The fields show what they can; what they show stands for the real position.
    const QSignalBlocker blockX(PosX), blockY(PosY);
    PosX->setValue(std::clamp(sprite.X, -kPositionFieldLimit, kPositionFieldLimit));
    PosY->setValue(std::clamp(sprite.Y, -kPositionFieldLimit, kPositionFieldLimit));
}

void TMainForm::setSizeFields(int width, int height) {
    const QSignalBlocker blockW(SheetWidthField), blockH(SheetHeightField);
    SheetWidthField->setValue(width);
    SheetHeightField->setValue(height);
}

// ---- the editor's listener ------------------------------------------------------------------

void TMainForm::LoadStarted() {
    loading_ = true;
    LayerList->setUpdatesEnabled(false);
    LoadBox->Start();
}

void TMainForm::LoadProgress(std::size_t done, std::size_t total) { LoadBox->SetProgress(done, total); }

void TMainForm::LoadFinished() {
    loading_ = false;
    LayerList->setUpdatesEnabled(true);
    MarkClassClashes(*LayerList, editor_.Document());
    LoadBox->Finish();
}

void TMainForm::GridChanged() { Zone->RequestRedraw(); }

// ---- the document's observer ----------------------------------------------------------------

void TMainForm::SpriteAdded(int index) {
    const SheetDocument& document = editor_.Document();
    const SpriteLayer& sprite = document.Sprite(index);
    auto* row = new QListWidgetItem(SpriteThumbnail(sprite.Image, LayerList->iconSize().width()),
                                    QString::fromStdString(sprite.Name));
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    LayerList->insertItem(index, row);
    // While files load the marks wait for the end, so a long load is not quadratic.
    if (LayerList->updatesEnabled()) MarkClassClashes(*LayerList, document);
}

void TMainForm::SpriteRemoved(int index) {
    // Qt makes a neighbouring row current when the current one goes, and in single selection
    // that selects it; a removal leaves no sprite selected, so that selection is undone
    // before anyone hears of it.
    QItemSelectionModel* selection = LayerList->selectionModel();
    const QSignalBlocker block(selection);
    delete LayerList->takeItem(index);
    selection->clear();
    MarkClassClashes(*LayerList, editor_.Document());
}

void TMainForm::SpriteRenamed(int index) {
    const QString name = QString::fromStdString(editor_.Document().Sprite(index).Name);
    if (QListWidgetItem* row = LayerList->item(index)) row->setText(name);
    MarkClassClashes(*LayerList, editor_.Document());
    // An undone rename shows in the field too; typing leaves the field (and its cursor) alone.
    if (editor_.Document().SelectedIndex() == index && NameBox->text() != name) {
        const QSignalBlocker block(NameBox);
        NameBox->setText(name);
    }
}

void TMainForm::SpriteMoved(int index) {
    if (editor_.Document().SelectedIndex() == index) showPosition(editor_.Document().Sprite(index));
}

void TMainForm::SpritesCleared() { LayerList->clear(); }

void TMainForm::StylesheetChanged() { MarkClassClashes(*LayerList, editor_.Document()); }

void TMainForm::SheetResized() {
    // The fields show the size as far as they can (a grown sheet may pass their 2048); the
    // sheet keeps its size until a field is changed.
    setSizeFields(editor_.Document().ZoneW(), editor_.Document().ZoneH());
}

void TMainForm::SelectionChanged() {
    const SheetDocument& document = editor_.Document();
    const std::optional<int> index = document.SelectedIndex();
    SpritePanel->setVisible(index.has_value());
    QItemSelectionModel* selection = LayerList->selectionModel();
    if (!index) {
        if (selection->hasSelection()) selection->clearSelection();
        return;
    }
    const QModelIndex row = LayerList->model()->index(*index, 0);
    if (!selection->isSelected(row) || selection->selectedRows().size() != 1) {
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    }
    const SpriteLayer& sprite = document.Sprite(*index);
    {
        const QSignalBlocker block(NameBox);
        NameBox->setText(QString::fromStdString(sprite.Name));
    }
    showPosition(sprite);
    showPinned(sprite);
}

}  // namespace tl
