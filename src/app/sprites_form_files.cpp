// The file commands of the main window: the unsaved-changes prompt, Save Project, Open
// Project and the ZIP package.

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "app/app_settings.h"
#include "app/sheet_zone.h"
#include "app/sprites_form.h"
#include "core/file_io.h"
#include "dialogs/new_form.h"
#include "output/zip_package.h"

namespace tl {

Answer TMainForm::AskToSaveChanges() {
    if (!document_.Modified || document_.SpriteCount() == 0) return Answer::No;
    return ui_.AskYesNoCancel("Modified project",
                              "Your project has been modified.\rDo you want to save changes?");
}

bool TMainForm::SavePrjClick() {
    FileDialogRequest request;
    request.filter = "Tessaloom Projects(*.tlp)|*.tlp";
    request.defaultExtension = ".tlp";
    request.confirmOverwrite = true;
    const std::optional<std::string> path = ui_.ChooseFileToSave(request);
    if (!path) return false;
    SaveProjectFile(document_, *path);
    // Only a written file saves the changes; a failed save leaves them marked.
    document_.Modified = false;
    document_.FileName = FileNameOfPath(*path);
    SetStatusText(kStatusPrefix + document_.FileName);
    return true;
}

void TMainForm::LoadPrjClick() {
    switch (AskToSaveChanges()) {
        case Answer::Cancel:
            return;
        case Answer::Yes:
            // The user asked to keep the changes: opening over them without a save would lose them.
            if (!SavePrjClick()) return;
            break;
        case Answer::No:
            document_.Modified = false;
            break;
    }
    FileDialogRequest request;
    request.filter = "Tessaloom Project(*.tlp)|*.tlp";
    request.defaultExtension = ".tlp";
    const std::optional<std::vector<std::string>> paths = ui_.ChooseFilesToOpen(request);
    if (!paths || paths->empty()) return;
    OpenProject(paths->front());
}

void TMainForm::OpenProject(const std::string& path) {
    // Everything is read and decoded before anything changes, so a failure leaves the sheet,
    // the list, the view, the dialog and the status line as they were.
    LoadedProject project = ReadProjectFile(path, dialogValues());
    const bool described = project.HasDescription;
    const ProjectSettings settings = project.Settings;
    const bool wasModified = document_.Modified;
    ApplyLoadedProject(document_, std::move(project));
    document_.Modified = wasModified;

    enableSheetCommands();
    LayerPanel->show();
    Zone->RequestRedraw();
    if (!described) return;  // an empty project: the sheet is reset and nothing else changes

    NewBox->SpriteEdit->setText(QString::fromStdString(settings.Class));
    NewBox->Verticall->setChecked(settings.Vertical);
    NewBox->ECode->setText(QString::fromStdString(settings.CSS));
    NewBox->iPad->setValue(settings.Pad);
    setSizeFields(document_.ZoneW(), document_.ZoneH());
    resizeSheetToSizeFields();
    document_.FileName = FileNameOfPath(path);
    SetStatusText(kStatusPrefix + document_.FileName);
}

void TMainForm::ExportZIPPackClick() {
    FileDialogRequest request;
    request.filter = "ZIP Archives (*.zip)|*.zip";
    request.defaultExtension = ".zip";
    request.confirmOverwrite = true;
    const std::optional<std::string> path = ui_.ChooseFileToSave(request);
    if (!path) return;
    WriteZipPackage(document_, *path);
    document_.Modified = false;
    SetStatusText(kStatusPrefix + FileNameOfPath(*path) + "/sprites.css");
}

}  // namespace tl
