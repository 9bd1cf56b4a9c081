#include "editor/sheet_editor.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "editor/add_sprite_files.h"
#include "editor/app_settings.h"
#include "export/styled_package.h"
#include "export/zip_package.h"
#include "imageio/image_decoder.h"
#include "imageio/input_formats.h"
#include "model/add_sprites.h"
#include "model/arrange_edit.h"
#include "model/stylesheet_edit.h"
#include "platform/file_io.h"
#include "platform/image_read_ahead.h"
#include "platform/parallel.h"
#include "project/project_file.h"

namespace tl {
namespace {

constexpr int kDialogSizeMin = 8;

// How often the windows paint while image files decode in the background.
constexpr std::chrono::milliseconds kProgressInterval{25};

// Positions are 32-bit, as in project files; a step past the limit wraps.
std::int32_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The value a field stands for: its shown limit stands for the real value beyond it.
std::int32_t FieldValue(int fieldValue, std::int32_t current, int minimum, int maximum) {
    return fieldValue == std::clamp(current, minimum, maximum) ? current : fieldValue;
}

std::int32_t SizeFieldValue(int value) { return std::clamp(value, kSheetSizeFieldMin, kSheetSizeFieldMax); }

}  // namespace

SheetEditor::SheetEditor(UserInteraction& ui) : ui_(ui), view_(document_), history_(document_) {
    document_.AddObserver(this);
    history_.SetOnChanged([this] { stateChanged(); });
}

SheetEditor::~SheetEditor() { document_.RemoveObserver(this); }

CommandState SheetEditor::State() const {
    CommandState state;
    state.sheetStarted = sheetStarted_;
    state.spriteSelected = document_.SelectedIndex().has_value();
    state.hasSprites = document_.SpriteCount() > 0;
    state.canSave = hadSprites_;
    state.canUndo = history_.CanUndo();
    state.canRedo = history_.CanRedo();
    state.undoName = history_.UndoName();
    state.redoName = history_.RedoName();
    return state;
}

void SheetEditor::setStatus(const std::string& text) {
    if (listener_) listener_->StatusChanged(text);
}

void SheetEditor::stateChanged() {
    if (listener_) listener_->CommandStateChanged();
}

void SheetEditor::SpriteAdded(int) {
    hadSprites_ = true;
    stateChanged();
}
void SheetEditor::SpriteRemoved(int) { stateChanged(); }
void SheetEditor::SpritesCleared() { stateChanged(); }
void SheetEditor::ModifiedChanged() { stateChanged(); }

void SheetEditor::SelectionChanged() {
    view_.UpdateSelectionHighlight();
    stateChanged();
}

// ---- saving, opening, replacing -------------------------------------------------------------

Answer SheetEditor::AskToSaveChanges() {
    if (!document_.Modified || document_.SpriteCount() == 0) return Answer::No;
    return ui_.AskYesNoCancel("Modified project",
                              "Your project has been modified.\rDo you want to save changes?");
}

bool SheetEditor::MayDiscardChanges() {
    switch (AskToSaveChanges()) {
        case Answer::Cancel:
            return false;
        case Answer::Yes:
            // The user asked to keep the changes: without a saved file nothing may replace them.
            return SaveProject();
        case Answer::No:
            break;
    }
    return true;
}

bool SheetEditor::SaveProject() {
    FileDialogRequest request;
    request.filter = "Tessaloom Projects(*.tlp)|*.tlp";
    request.defaultExtension = ".tlp";
    request.confirmOverwrite = true;
    request.kind = FileKind::Projects;
    // The project's own name is proposed, in its own folder once it has one.
    request.initialName = projectPath_.empty() ? document_.FileName : projectPath_;
    const std::optional<std::string> path = ui_.ChooseFileToSave(request);
    if (!path) return false;
    SaveProjectFile(document_, *path);
    // Only a written file saves the changes; a failed save leaves them marked.
    history_.MarkSaved();
    document_.FileName = FileNameOfPath(*path);
    projectPath_ = *path;
    setStatus(kStatusPrefix + document_.FileName);
    if (listener_) listener_->ProjectFileChanged(*path);
    return true;
}

std::optional<SheetSettings> SheetEditor::OpenProject(const SheetSettings& dialogValues) {
    if (!MayDiscardChanges()) return std::nullopt;
    FileDialogRequest request;
    request.filter = "Tessaloom Project(*.tlp)|*.tlp";
    request.defaultExtension = ".tlp";
    request.kind = FileKind::Projects;
    const std::optional<std::vector<std::string>> paths = ui_.ChooseFilesToOpen(request);
    if (!paths || paths->empty()) return std::nullopt;
    return OpenProjectFile(paths->front(), dialogValues);
}

std::optional<SheetSettings> SheetEditor::OpenProjectAfterPrompt(const std::string& path,
                                                                 const SheetSettings& dialogValues) {
    if (!MayDiscardChanges()) return std::nullopt;
    return OpenProjectFile(path, dialogValues);
}

std::optional<SheetSettings> SheetEditor::OpenProjectFile(const std::string& path,
                                                          const SheetSettings& dialogValues) {
    // Everything is read and decoded before anything changes, so a failure leaves the
    // document as it was.
    LoadedProject project = ReadProjectFile(path, dialogValues);
    const bool described = project.HasDescription;
    const SheetSettings settings = project.Settings;
    ApplyLoadedProject(document_, std::move(project));
    sheetStarted_ = true;
    // The document is what the file holds (or, for an empty project, a fresh sheet).
    document_.SetModified(false);
    history_.Reset();
    if (!described) return std::nullopt;  // the sheet is reset and nothing else changes
    projectPath_ = path;
    setStatus(kStatusPrefix + document_.FileName);
    if (listener_) listener_->ProjectFileChanged(path);
    return settings;
}

void SheetEditor::ExportZipPackage() {
    FileDialogRequest request;
    request.filter = "ZIP Archives (*.zip)|*.zip";
    request.defaultExtension = ".zip";
    request.confirmOverwrite = true;
    request.kind = FileKind::Exports;
    const std::optional<std::string> path = ui_.ChooseFileToSave(request);
    if (!path) return;
    WriteDocumentZipPackage(document_, *path);
    history_.MarkSaved();
    setStatus(kStatusPrefix + FileNameOfPath(*path) + "/sprites.css");
}

void SheetEditor::NewSheet(const SheetProperties& chosen) {
    // A new sheet leaves Modified as it was: an empty sheet asks nothing anyway.
    const bool wasModified = document_.Modified;
    sheetStarted_ = true;
    document_.ClearSprites();
    document_.SetSettings(chosen.settings);
    // The stylesheet choices belong to the project: a new sheet starts from the plain stylesheet.
    document_.SetStylesheetSettings({});
    document_.ResizeSheet(SizeFieldValue(chosen.size.width), SizeFieldValue(chosen.size.height));
    document_.SetModified(wasModified);
    history_.Reset();
    setStatus(kNewSheetStatusText);
}

SheetSize SheetEditor::SizeForDialog() const {
    return {std::clamp(document_.ZoneW(), kDialogSizeMin, kSheetSizeFieldMax),
            std::clamp(document_.ZoneH(), kDialogSizeMin, kSheetSizeFieldMax)};
}

void SheetEditor::ApplyProjectProperties(const SheetProperties& chosen) {
    const SheetSize before{document_.ZoneW(), document_.ZoneH()};
    auto sizeOf = [](int field, std::int32_t current) {
        const std::int32_t value = FieldValue(field, current, kDialogSizeMin, kSheetSizeFieldMax);
        return value == current ? current : SizeFieldValue(value);
    };
    const SheetSize after{sizeOf(chosen.size.width, before.width), sizeOf(chosen.size.height, before.height)};
    if (after == before && chosen.settings == document_.Settings()) return;
    history_.Do(std::make_unique<SheetPropertiesEdit>(before, document_.Settings(), after, chosen.settings));
}

void SheetEditor::ApplyStylesheetSettings(const StylesheetSettings& chosen) {
    if (chosen == document_.Stylesheet()) return;
    history_.Do(std::make_unique<StylesheetSettingsEdit>(document_.Stylesheet(), chosen));
}

// ---- adding and removing ------------------------------------------------------------------

void SheetEditor::AddSprites() {
    FileDialogRequest request;
    request.filter = InputFormatsFileFilter();
    request.defaultExtension = ".png";
    request.allowMultiple = true;
    request.withImagePreview = true;
    request.kind = FileKind::Images;
    const std::optional<std::vector<std::string>> files = ui_.ChooseFilesToOpen(request);
    if (!files) return;
    AddSpriteFiles(*files);
}

void SheetEditor::AddSpriteFiles(const std::vector<std::string>& files) {
    // Before any file is read: even a load that fails at its first file counts as a change.
    document_.SetModified(true);
    const std::optional<int> selectedBefore = document_.SelectedIndex();
    const SheetSize before{document_.ZoneW(), document_.ZoneH()};
    const int first = document_.SpriteCount();
    if (listener_) listener_->LoadStarted();
    std::exception_ptr failure;
    try {
        // The files decode on every core while the windows go on painting and the bar counts
        // them. The sprites join the sheet only once the files up to the first failure are in,
        // all together, so nothing is drawn or laid out once per sprite.
        const std::vector<SpriteFile> spriteFiles = SpriteFilesToAdd(document_, files);
        std::vector<std::string> spritePaths;
        for (const SpriteFile& file : spriteFiles) spritePaths.push_back(file.path);
        ImageReadAhead readAhead(spritePaths, LoadImageFile, PixelsHeld(document_), WorkerCount());
        while (!readAhead.WaitUntilSettled(kProgressInterval)) {
            if (listener_) listener_->LoadProgress(readAhead.Finished(), spritePaths.size());
        }
        if (listener_) listener_->LoadProgress(readAhead.Finished(), spritePaths.size());
        std::size_t next = 0;
        AddSpriteFilesWithCompanions(document_, spriteFiles,
                                     [&](const std::string&) { return readAhead.Take(next++); });
    } catch (...) {
        // Loading stops at the failing file; the sprites before it stay, as one step, and the
        // windows are brought back to order before the failure is reported.
        failure = std::current_exception();
    }
    if (listener_) listener_->LoadFinished();
    if (document_.SpriteCount() > 0) Select(document_.SpriteCount() - 1);
    const int added = document_.SpriteCount() - first;
    if (added > 0) {
        history_.Record(std::make_unique<AddSpritesEdit>(first, added, before,
                                                         SheetSize{document_.ZoneW(), document_.ZoneH()}),
                        selectedBefore);
    }
    if (failure) std::rethrow_exception(failure);
}

void SheetEditor::RemoveSelected() {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    history_.Do(std::make_unique<RemoveSpriteEdit>(*index));
}

// ---- selecting, naming, moving ------------------------------------------------------------

void SheetEditor::Select(std::optional<int> index) {
    // Moves or renames after another selection are steps of their own.
    history_.EndMerging();
    document_.SelectSprite(index);
}

void SheetEditor::RenameSelected(std::string name) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index || document_.Sprite(*index).Name == name) return;
    history_.Do(std::make_unique<RenameSpriteEdit>(*index, document_.Sprite(*index).Name, std::move(name)));
}

void SheetEditor::moveSelected(std::int32_t x, std::int32_t y, MoveGesture gesture) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    const SpriteLayer& s = document_.Sprite(*index);
    if (s.X == x && s.Y == y) return;
    history_.Do(std::make_unique<MoveSpriteEdit>(*index, s.X, s.Y, x, y, gesture));
}

void SheetEditor::MoveSelectedToFields(int fieldX, int fieldY) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    const SpriteLayer& s = document_.Sprite(*index);
    moveSelected(FieldValue(fieldX, s.X, -kPositionFieldLimit, kPositionFieldLimit),
                 FieldValue(fieldY, s.Y, -kPositionFieldLimit, kPositionFieldLimit), MoveGesture::Fields);
}

void SheetEditor::StepSelected(ArrowStep step) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    // The arrows step by a grid cell plus the padding, so with a padding they leave the grid.
    const std::int64_t across = std::int64_t(grid_.CellW) + document_.Pad;
    const std::int64_t down = std::int64_t(grid_.CellH) + document_.Pad;
    std::int64_t dx = 0, dy = 0;
    switch (step) {
        case ArrowStep::Up:
            dy = -down;
            break;
        case ArrowStep::Down:
            dy = down;
            break;
        case ArrowStep::Left:
            dx = -across;
            break;
        case ArrowStep::Right:
            dx = across;
            break;
    }
    const SpriteLayer& s = document_.Sprite(*index);
    moveSelected(Wrap32(s.X + dx), Wrap32(s.Y + dy), MoveGesture::Arrows);
}

void SheetEditor::NudgeSelected(std::int64_t dx, std::int64_t dy) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    const SpriteLayer& s = document_.Sprite(*index);
    moveSelected(Wrap32(s.X + dx), Wrap32(s.Y + dy), MoveGesture::Arrows);
}

void SheetEditor::DragSelectedBy(std::int64_t dx, std::int64_t dy) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index) return;
    const SpriteLayer& s = document_.Sprite(*index);
    moveSelected(Wrap32(s.X + dx), Wrap32(s.Y + dy), MoveGesture::Drag);
}

void SheetEditor::ResizeToFields(int fieldWidth, int fieldHeight) {
    const SheetSize before{document_.ZoneW(), document_.ZoneH()};
    const SheetSize after{FieldValue(fieldWidth, before.width, kSheetSizeFieldMin, kSheetSizeFieldMax),
                          FieldValue(fieldHeight, before.height, kSheetSizeFieldMin, kSheetSizeFieldMax)};
    if (after == before) return;
    history_.Do(std::make_unique<ResizeSheetEdit>(before, after));
}

void SheetEditor::PinSelected(bool pinned) {
    const std::optional<int> index = document_.SelectedIndex();
    if (!index || document_.Sprite(*index).Pinned == pinned) return;
    history_.EndMerging();
    history_.Do(std::make_unique<PinSpriteEdit>(*index, pinned));
}

void SheetEditor::ArrangeSprites(const PackOptions& options) {
    history_.EndMerging();
    std::unique_ptr<EditCommand> arrangement = MakeArrangeEdit(document_, options);
    if (arrangement) history_.Do(std::move(arrangement));
}

// ---- grid and history ---------------------------------------------------------------------

void SheetEditor::SetGrid(const GridSettings& grid) {
    grid_ = grid;
    if (listener_) listener_->GridChanged();
}

void SheetEditor::SetNoBackground(bool none) {
    // The choice counts at once but shows from the next redraw on, as the grid dialog's
    // other fields wait for its OK.
    grid_.NoBackground = none;
}

void SheetEditor::Undo() { history_.Undo(); }

void SheetEditor::Redo() { history_.Redo(); }

}  // namespace tl
