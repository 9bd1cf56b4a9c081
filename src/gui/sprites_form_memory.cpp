// What the main window remembers between runs: its place and layout, the grid's visibility, the
// zoom and the recent projects; and the project's name and state beside the status line.

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSplitter>

#include "editor/recent_projects.h"
#include "gui/grid_form.h"
#include "gui/new_form.h"
#include "gui/remembered_settings.h"
#include "gui/sheet_viewport.h"
#include "gui/sheet_zone.h"
#include "gui/sprites_form.h"
#include "platform/file_io.h"

namespace tl {

// Puts back what SaveWindowMemory stored. Each value is applied only when it is there, so a
// missing one leaves the current state untouched.
void TMainForm::RestoreWindowMemory() {
    // The first start keeps the size and place the window was built with.
    const QByteArray geometry = settings_->Value(remembered::kWindowGeometry).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    const QByteArray state = settings_->Value(remembered::kWindowState).toByteArray();
    if (!state.isEmpty()) restoreState(state);
    const QByteArray panels = settings_->Value(remembered::kPanels).toByteArray();
    if (!panels.isEmpty()) PanelSplitter->restoreState(panels);
    // Contains is asked first because a missing value would read as false and hide the grid.
    if (settings_->Contains(remembered::kGridVisible)) {
        // Works on a copy of the editor's grid, so that only the visibility changes and the other
        // grid settings stay.
        GridSettings grid = editor_.Grid();
        grid.ShowGrid = settings_->Value(remembered::kGridVisible).toBool();
        // The grid dialog's check box takes the same value as the editor, so the two start out
        // agreeing.
        GridBox->VisibleCheck->setChecked(grid.ShowGrid);
        editor_.SetGrid(grid);
    }
    // A missing exponent would read as 0, which could not be told from a stored 0.
    if (settings_->Contains(remembered::kZoomExponent))
        Viewport->ZoomKeepingSelection(ViewZoom(settings_->Value(remembered::kZoomExponent).toInt()));
    RebuildRecentMenu();
    ShowProjectState();
}

// Every key written here is one RestoreWindowMemory reads. The recent projects are not among them,
// since SetRecentProjects stores them at each change. One Flush at the end covers all the values.
void TMainForm::SaveWindowMemory() {
    settings_->SetValue(remembered::kWindowGeometry, saveGeometry());
    settings_->SetValue(remembered::kWindowState, saveState());
    settings_->SetValue(remembered::kPanels, PanelSplitter->saveState());
    settings_->SetValue(remembered::kGridVisible, editor_.Grid().ShowGrid);
    settings_->SetValue(remembered::kZoomExponent, Zone->Zoom().Exponent());
    settings_->Flush();
}

// The settings are the only store of the list; nothing is cached in the window. With nothing
// stored the result is empty.
std::vector<std::string> TMainForm::RecentProjects() const {
    std::vector<std::string> recent;
    for (const QString& path : settings_->Value(remembered::kRecentProjects).toStringList()) {
        recent.push_back(path.toStdString());
    }
    return recent;
}

// The list must be stored before the menu is rebuilt, because RebuildRecentMenu reads it back from
// the settings.
void TMainForm::SetRecentProjects(const std::vector<std::string>& recent) {
    QStringList paths;
    for (const std::string& path : recent) paths << QString::fromStdString(path);
    settings_->SetValue(remembered::kRecentProjects, paths);
    settings_->Flush();
    RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
    RecentMenu->clear();
    const std::vector<std::string> recent = RecentProjects();
    // With no recent projects the whole submenu is greyed instead of opening empty.
    RecentMenu->menuAction()->setEnabled(!recent.empty());
    // Raised before use, so the first entry is 1. A second path ending in icons.tlp becomes "&2
    // icons.tlp", and the ampersand makes 2 its access key. The name is filled in after the
    // number, so a percent sign in it is not taken for a place marker.
    int number = 0;
    for (const std::string& path : recent) {
        // "&1 name.tlp", with the whole path where the pointer rests.
        const QString caption =
            QStringLiteral("&%1 %2").arg(++number).arg(QString::fromStdString(FileNameOfPath(path)));
        QAction* entry = RecentMenu->addAction(caption);
        entry->setToolTip(QString::fromStdString(path));
        entry->setStatusTip(QString::fromStdString(path));
        // The path is captured by value because the local list is gone by the time the entry is
        // chosen.
        connect(entry, &QAction::triggered, this,
                [this, path] { RunCommand([this, &path] { OpenRecentProject(path); }); });
    }
}

void TMainForm::OpenRecentProject(const std::string& path) {
    // A folder at that path counts as gone too, since isFile is true only for files.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        SetRecentProjects(WithoutRecentProject(RecentProjects(), path));
        ui_.ShowMessage("Recent Projects",
                        "The project " + path + " is no longer there.\rIt has been taken off the list.",
                        MessageIcon::Warning);
        return;
    }
    // Without a result the New dialog keeps its settings; they change only when a project did
    // open.
    if (const std::optional<SheetSettings> opened =
            editor_.OpenProjectAfterPrompt(path, NewBox->Choice().settings)) {
        NewBox->ShowSettings(*opened);
    }
}

// Reads the stored list, lets WithRecentProject work the path in, and stores the result, which
// also rebuilds the menu.
void TMainForm::ProjectFileChanged(const std::string& path) {
    SetRecentProjects(WithRecentProject(RecentProjects(), path));
    ShowProjectState();
}

void TMainForm::ShowProjectState() {
    const SheetDocument& document = editor_.Document();
    // A sheet without a file name shows as "Untitled"; once changed it reads "Untitled (unsaved
    // changes)".
    QString text =
        document.FileName.empty() ? QStringLiteral("Untitled") : QString::fromStdString(document.FileName);
    if (document.Modified) text += QStringLiteral(" (unsaved changes)");
    ProjectState->setText(text);
}

}  // namespace tl
