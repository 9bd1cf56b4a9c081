#pragma once

#include <QMainWindow>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/sheet_editor.h"
#include "editor/user_interaction.h"
#include "gui/app_icons.h"
#include "gui/file_drop.h"
#include "model/document_observer.h"

class QAbstractButton;
class QCheckBox;
class QAction;
class QItemSelection;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QToolButton;

namespace tl {

class SheetViewport;
class RememberedSettings;
class SheetZone;
class ZoneGestures;
class TAboutBox;
class TArrangeBox;
class TCodeBox;
class TGridBox;
class TLoadBox;
class TNewBox;
class TStylesheetBox;
class TSpritesBox;

// What the main window takes from its surroundings.
struct AppEnvironment {
    // The folder searched for the help file; empty: the executable's folder.
    std::string programFolder;
    // Where the window remembers its size, layout, grid and recent projects between runs;
    // none: for this run only.
    std::shared_ptr<RememberedSettings> settings;
};

// The main window: it builds the widgets, creates the other windows once, and forwards its
// menus, buttons and fields to the sheet editor, which runs the commands. The widgets mirror
// the document and the editor's command state as they change.
class TMainForm : public QMainWindow, private DocumentObserver, private SheetEditorListener {
    Q_OBJECT

public:
    explicit TMainForm(UserInteraction& ui, AppEnvironment environment = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    SheetEditor& Editor() { return editor_; }
    SheetDocument& Document() { return editor_.Document(); }
    const GridSettings& Grid() const { return editor_.Grid(); }
    std::string StatusText() const;
    void SetStatusText(const std::string& text);

    // Runs a command: a failure it throws goes to the general error report; afterwards the
    // sheet view renders what changed.
    void RunCommand(const std::function<void()>& command);

    // Open Project's work after its dialog: also how a project named on the command line opens.
    void OpenProject(const std::string& path);

    // The close request: true when the window may close.
    bool MayClose();

    // Menus and entries.
    QMenu* FileMenu;
    QMenu* EditMenu;
    QMenu* ViewMenu;
    QMenu* HelpMenu;
    QAction* MakeNew;
    QAction* SavePrj;
    QAction* LoadPrj;
    QMenu* RecentMenu;  // "Recent Projects"
    QAction* ExportCSSCode;
    QAction* ExportZIPPack;
    QAction* ExportImage;
    QAction* CloseApp;
    QAction* UndoItem;
    QAction* RedoItem;
    QAction* InsertLayer;
    QAction* DelLayerItem;
    QAction* ConfigGrid;
    QAction* ProjectOptions;
    QAction* ArrangeSprites;
    QAction* StylesheetOptions;
    QAction* OpenCalculator;
    QAction* ZoomInItem;
    QAction* ZoomOutItem;
    QAction* ActualSizeItem;
    QAction* FitItem;
    QAction* OpenHelp;
    QAction* ShowAboutBox;
    QAction* OpenWebsite;
    QAction* OpenFacebook;

    QLabel* Status;
    QLabel* ZoomLabel;  // the view's zoom, at the status bar's right
    // The project's file name and whether it has unsaved changes, beside the status line.
    QLabel* ProjectState;

    // The sprite panel.
    QWidget* SpritePanel;
    QLineEdit* NameBox;
    QToolButton* MoveUp;
    QToolButton* MoveLeft;
    QToolButton* MoveRight;
    QToolButton* MoveDown;
    QSpinBox* PosX;
    QSpinBox* PosY;
    QCheckBox* KeepInPlace;
    QPushButton* DelSprite;
    QPushButton* ConfigureGridButton;  // "Configure Grid"
    QToolButton* MovingHintsButton;

    // The sheet panel.
    QWidget* SheetPanel;
    QSpinBox* SheetWidthField;
    QSpinBox* SheetHeightField;
    QListWidget* LayerList;
    QToolButton* AddLayer;
    QToolButton* DelLayer;

    QSplitter* PanelSplitter;  // the sprite panel, the sheet view and the sheet panel
    QScrollArea* SheetScrollArea;
    SheetZone* Zone;
    SheetViewport* Viewport;

    // The other windows, created once after the main window in this order.
    TGridBox* GridBox;
    TSpritesBox* SpritesBox;
    TCodeBox* CodeBox;
    TNewBox* NewBox;
    TStylesheetBox* StylesheetBox;
    TLoadBox* LoadBox;
    TAboutBox* AboutBox;
    TArrangeBox* ArrangeBox = nullptr;  // made at its first opening

signals:
    // The window closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dragged from a file manager: images are added, a project is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void buildViewMenu();
    void buildSheetView(QWidget* parent);
    QWidget* buildSpritePanel();
    QWidget* buildSheetPanel();
    QAction* addCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                        AppIcon icon, std::function<void()> handler);
    // Runs handler through RunCommand whenever the button is clicked.
    void wireButton(QAbstractButton* button, std::function<void()> handler);
    // Arranging and pins (sprites_form_arrange.cpp).
    void buildArrangeCommand();
    QWidget* buildKeepInPlace(QWidget* panel);
    void ArrangeSpritesWithDialog();
    void showPinned(const SpriteLayer& sprite);

    // Commands that need a dialog of their own or the widgets' state.
    void NewSheet();
    void OpenProjectFromDialog();
    void RemoveSelectedSprite();
    void ConfigureGrid();
    void EditProjectProperties();
    void EditStylesheetOptions();
    void OpenHelpFile();
    void ShowMovingHints();
    void SelectListedSprite(const QItemSelection& selected);
    bool NameFieldAccepts(const QString& typed, int key);
    void MoveSelectedToPositionFields();
    void DropFiles(const FileDrop& drop);

    // What the window remembers between runs.
    void RestoreWindowMemory();
    void SaveWindowMemory();
    std::vector<std::string> RecentProjects() const;
    void SetRecentProjects(const std::vector<std::string>& recent);
    void RebuildRecentMenu();
    void OpenRecentProject(const std::string& path);
    void ShowProjectState();

    // The widgets follow the document and the command state.
    void UpdateCommands();
    void showPosition(const SpriteLayer& sprite);
    void setSizeFields(int width, int height);
    void SpriteAdded(int index) override;
    void SpriteRemoved(int index) override;
    void SpriteRenamed(int index) override;
    void SpriteMoved(int index) override;
    void SpritePinChanged(int index) override;
    void SpritesCleared() override;
    void StylesheetChanged() override;
    void SheetResized() override;
    void SelectionChanged() override;
    void ModifiedChanged() override { ShowProjectState(); }

    // SheetEditorListener.
    void StatusChanged(const std::string& text) override { SetStatusText(text); }
    void LoadStarted() override;
    void LoadProgress(std::size_t done, std::size_t total) override;
    void LoadFinished() override;
    void GridChanged() override;
    void CommandStateChanged() override { UpdateCommands(); }
    void ProjectFileChanged(const std::string& path) override;

    UserInteraction& ui_;
    AppEnvironment environment_;
    std::shared_ptr<RememberedSettings> settings_;
    SheetEditor editor_;
    std::unique_ptr<ZoneGestures> gestures_;
    bool loading_ = false;  // image files are being read: no drop and no close meanwhile
    int commandDepth_ = 0;
    bool destroying_ = false;
};

}  // namespace tl
