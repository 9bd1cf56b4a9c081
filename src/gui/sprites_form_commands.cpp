// The main window's commands that need its own widgets or dialogs; everything else goes
// straight to the sheet editor.

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <algorithm>

#include "editor/app_settings.h"
#include "editor/guarded_command.h"
#include "gui/grid_form.h"
#include "gui/new_form.h"
#include "gui/remembered_settings.h"
#include "gui/sheet_zone.h"
#include "gui/sprites_form.h"
#include "gui/stylesheet_form.h"
#include "gui/zone_gestures.h"

namespace tl {
namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

}  // namespace

void TMainForm::RunCommand(const std::function<void()>& command) {
    if (destroying_) return;
    ++commandDepth_;
    RunGuarded(ui_, command);
    // Render once when the outermost command ends, so a failure to render is reported too.
    if (commandDepth_ == 1) RunGuarded(ui_, [this] { Zone->RenderIfDirty(); });
    --commandDepth_;
}

void TMainForm::NewSheet() {
    if (!editor_.MayDiscardChanges()) return;
    if (ui_.RunModal(*NewBox) != QDialog::Accepted) return;
    editor_.NewSheet(NewBox->Choice());
}

void TMainForm::EditProjectProperties() {
    // The dialog shows the sheet as it is, so that OK without touching the size keeps it.
    NewBox->ShowSize(editor_.SizeForDialog());
    if (ui_.RunModal(*NewBox) != QDialog::Accepted) return;
    editor_.ApplyProjectProperties(NewBox->Choice());
}

void TMainForm::EditStylesheetOptions() {
    StylesheetBox->Show(editor_.Document().Stylesheet());
    if (ui_.RunModal(*StylesheetBox) != QDialog::Accepted) return;
    editor_.ApplyStylesheetSettings(StylesheetBox->Choice());
}

void TMainForm::OpenProjectFromDialog() {
    if (const std::optional<SheetSettings> opened = editor_.OpenProject(NewBox->Choice().settings)) {
        NewBox->ShowSettings(*opened);
    }
}

void TMainForm::OpenProject(const std::string& path) {
    if (const std::optional<SheetSettings> opened =
            editor_.OpenProjectFile(path, NewBox->Choice().settings)) {
        NewBox->ShowSettings(*opened);
    }
}

void TMainForm::RemoveSelectedSprite() {
    editor_.RemoveSelected();
    // The sprite panel hides with the removal; the focus would fall on the next field, the
    // sheet's width, where a stray key resizes the sheet.
    LayerList->setFocus();
}

void TMainForm::ConfigureGrid() {
    if (ui_.RunModal(*GridBox) != QDialog::Accepted) return;
    editor_.SetGrid(GridBox->Chosen(editor_.Grid()));
    settings_->SetValue(remembered::kGridVisible, editor_.Grid().ShowGrid);
}

void TMainForm::OpenHelpFile() {
    const QString folder = environment_.programFolder.empty()
                               ? QCoreApplication::applicationDirPath()
                               : QString::fromStdString(environment_.programFolder);
    for (const char* candidate : kHelpFileCandidates) {
        const QString help = QDir::cleanPath(folder + QLatin1Char('/') + QString::fromUtf8(candidate));
        if (QFileInfo(help).isFile()) {
            ui_.OpenDocument(help.toStdString());
            return;
        }
    }
    ui_.ShowMessage("App component missing",
                    "Missing help file! I can't find the \"tessaloom.chm\"\r"
                    "Well it could be worse,but I guess you should reinstall program.",
                    MessageIcon::Information);
}

void TMainForm::ShowMovingHints() {
    ui_.ShowMessage(kApplicationTitle,
                    "*You can move layers freely by holding CTRL and draging\r\r"
                    "by holding mouse Left button.\r"
                    "*When padding is set the grid is ignored when\r"
                    "using a movement arrows above.",
                    MessageIcon::None);
}

void TMainForm::SelectListedSprite(const QItemSelection& selected) {
    const QModelIndexList rows = LayerList->selectionModel()->selectedRows();
    if (rows.size() != 1 || selected.isEmpty()) {
        editor_.Select(std::nullopt);
    } else {
        editor_.Select(rows.front().row());
    }
}

bool TMainForm::NameFieldAccepts(const QString& typed, int key) {
    const bool backspace = key == Qt::Key_Backspace;
    const bool digit = typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
    if (!backspace && !digit) return true;
    // A class name cannot start with a digit: refuse one while the field holds nothing but
    // blanks, and refuse Backspace there too.
    const QString text = NameBox->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !IsBlank(c); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NameBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!NameFieldAccepts(key->text(), key->key())) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MoveSelectedToPositionFields() {
    if (gestures_->Dragging()) return;  // during a drag the fields only display
    editor_.MoveSelectedToFields(PosX->value(), PosY->value());
}

}  // namespace tl
