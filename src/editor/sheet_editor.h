#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/user_interaction.h"
#include "model/document_observer.h"
#include "model/edit_history.h"
#include "model/pack_options.h"
#include "model/sheet_document.h"
#include "model/sheet_edits.h"
#include "render/grid.h"
#include "render/sheet_view.h"

namespace tl {

// What the windows show of the editor, told as it happens. Every hook does nothing unless
// overridden.
class SheetEditorListener {
public:
    virtual ~SheetEditorListener() = default;
    virtual void StatusChanged(const std::string& /*text*/) {}
    // Add Sprite Layer reads its files between these two.
    virtual void LoadStarted() {}
    virtual void LoadProgress(std::size_t /*done*/, std::size_t /*total*/) {}
    virtual void LoadFinished() {}
    virtual void GridChanged() {}
    // A project was saved to or opened from this file.
    virtual void ProjectFileChanged(const std::string& /*path*/) {}
    // Something that CommandState reads changed.
    virtual void CommandStateChanged() {}
};

// Which commands can run now, computed from the document and its history.
struct CommandState {
    bool sheetStarted = false;    // Add Sprite Layer, Project Properties
    bool spriteSelected = false;  // Remove Sprite Layer
    bool hasSprites = false;      // the exports
    bool canSave = false;         // Save Project: once the sheet had sprites, for good
    bool canUndo = false;
    bool canRedo = false;
    std::string undoName, redoName;
};

enum class ArrowStep { Up, Down, Left, Right };

// The sheet's commands without any widget: it owns the document, its edit history, the grid
// settings and the view picture, asks the user only through UserInteraction, and takes what
// dialogs chose as plain structs. Every change of the document is a step of the history.
class SheetEditor : private DocumentObserver {
public:
    explicit SheetEditor(UserInteraction& ui);
    ~SheetEditor() override;
    SheetEditor(const SheetEditor&) = delete;
    SheetEditor& operator=(const SheetEditor&) = delete;

    SheetDocument& Document() { return document_; }
    const SheetDocument& Document() const { return document_; }
    const GridSettings& Grid() const { return grid_; }
    SheetView& View() { return view_; }
    CommandState State() const;
    void SetListener(SheetEditorListener* listener) { listener_ = listener; }

    // The unsaved-changes prompt: No, without asking, unless the sheet has sprites and changes.
    Answer AskToSaveChanges();
    // The prompt before the document is replaced or the program ends; true to go on.
    bool MayDiscardChanges();

    bool SaveProject();  // true when the project was written
    // Opens a project; dialogValues stand in for the settings of a project without any.
    // Returns the opened settings for the dialog to show, or nothing.
    std::optional<SheetSettings> OpenProject(const SheetSettings& dialogValues);
    // A project chosen without the open dialog (dropped on the window, picked from the recent
    // ones): the unsaved-changes prompt, then OpenProjectFile.
    std::optional<SheetSettings> OpenProjectAfterPrompt(const std::string& path,
                                                        const SheetSettings& dialogValues);
    // Open Project's work after its dialog: also how a project named on the command line opens.
    std::optional<SheetSettings> OpenProjectFile(const std::string& path, const SheetSettings& dialogValues);
    void ExportZipPackage();
    void NewSheet(const SheetProperties& chosen);
    // The size the Project Properties dialog shows for the sheet: its real size as far as
    // the dialog's fields reach.
    SheetSize SizeForDialog() const;
    void ApplyProjectProperties(const SheetProperties& chosen);
    // Stylesheet Options confirmed: one step of the history, none when nothing changed.
    void ApplyStylesheetSettings(const StylesheetSettings& chosen);

    // Add Sprite Layer: the image dialog, then AddSpriteFiles with the files it gives.
    void AddSprites();
    // Adds image files as sprites, in this order, as one step; stops at the first file that
    // cannot be read, keeping the sprites before it, and throws its error.
    void AddSpriteFiles(const std::vector<std::string>& files);
    void RemoveSelected();
    void Select(std::optional<int> index);
    void RenameSelected(std::string name);
    // The position and size fields cannot show every value; one showing its limit stands for
    // the real value, so that showing a far sprite or a grown sheet never changes it.
    void MoveSelectedToFields(int fieldX, int fieldY);
    void StepSelected(ArrowStep step);
    // A keyboard nudge by whole pixels: a step like the arrow buttons', of any length.
    void NudgeSelected(std::int64_t dx, std::int64_t dy);
    void DragSelectedBy(std::int64_t dx, std::int64_t dy);
    // A drag ended (or starts): the next move is a step of its own.
    void EndGesture() { history_.EndMerging(); }
    void ResizeToFields(int fieldWidth, int fieldHeight);
    // "Keep in place": packing leaves a pinned sprite where it is.
    void PinSelected(bool pinned);
    // Arranges every sprite that is not pinned as one step; a set that cannot fit throws
    // tl::Error saying why and changes nothing.
    void ArrangeSprites(const PackOptions& options);

    void SetGrid(const GridSettings& grid);
    void SetNoBackground(bool none);

    void Undo();
    void Redo();

private:
    void moveSelected(std::int32_t x, std::int32_t y, MoveGesture gesture);
    void setStatus(const std::string& text);
    void stateChanged();

    // DocumentObserver: the enabling follows the document.
    void SpriteAdded(int index) override;
    void SpriteRemoved(int index) override;
    void SpritesCleared() override;
    void SelectionChanged() override;
    void ModifiedChanged() override;

    UserInteraction& ui_;
    SheetDocument document_;
    GridSettings grid_;
    SheetView view_;
    EditHistory history_;
    SheetEditorListener* listener_ = nullptr;
    bool sheetStarted_ = false;
    bool hadSprites_ = false;
    std::string projectPath_;  // the project file last saved or opened, with its folder
};

}  // namespace tl
