#pragma once

#include <QMainWindow>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/app_icons.h"
#include "dialogs/user_interaction.h"
#include "document/document_observer.h"
#include "document/sheet_document.h"
#include "project/project_file.h"
#include "render/grid.h"
#include "render/sheet_view.h"

class QAbstractButton;
class QAction;
class QItemSelection;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tl {

class SheetZone;
class TAboutBox;
class TCodeBox;
class TGridBox;
class TLoadBox;
class TNewBox;
class TSpritesBox;

// What the main window takes from its surroundings.
struct AppEnvironment {
    // The folder searched for the help file; empty: the executable's folder.
    std::string programFolder;
};

// The main window: it owns the one sheet document, the grid settings and the view's picture
// for the whole run, creates the other windows once, and runs every command of its menus
// and panels. Commands reach dialogs, message boxes and desktop services only through
// UserInteraction, so that each flow runs headless in tests.
class TMainForm : public QMainWindow, private DocumentObserver {
    Q_OBJECT

public:
    explicit TMainForm(UserInteraction& ui, AppEnvironment environment = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    SheetDocument& Document() { return document_; }
    const GridSettings& Grid() const { return grid_; }
    std::string StatusText() const;
    void SetStatusText(const std::string& text);

    // Runs a command: a failure it throws goes to the general error report; afterwards the
    // sheet view renders what the command asked for.
    void RunCommand(const std::function<void()>& command);

    // Command handlers (the menus and buttons run them through RunCommand).
    void MakeNewClick();
    bool SavePrjClick();  // true when the project was written
    void LoadPrjClick();
    // Open Project's work after its dialog: also how a project named on the command line opens.
    void OpenProject(const std::string& path);
    void ExportCSSCodeClick();
    void ExportZIPPackClick();
    void ExportImageClick();
    void CloseAppClick();
    void InsertLayerClick();
    void DelLayerClick();
    void ConfigGridClick();
    void ProjectOptionsClick();
    void MenuItem3Click();
    void OpenHelpClick();
    void ShowAboutBoxClick();
    void OpenWWWClick();
    void OpenFBClick();
    void InfoBntClick();
    void FileMenuClick();
    void MoveUpClick();
    void MoveDownClick();
    void MoveLeftClick();
    void MoveRightClick();

    // The unsaved-changes prompt: No, without asking, unless the sheet has sprites and changes.
    Answer AskToSaveChanges();
    // The close request: true when the window may close.
    bool FormCloseQuery();

    // Menus and entries.
    QMenu* FileMenu;
    QMenu* EditMenu;
    QMenu* HelpMenu;
    QAction* MakeNew;
    QAction* SavePrj;
    QAction* LoadPrj;
    QAction* ExportCSSCode;
    QAction* ExportZIPPack;
    QAction* ExportImage;
    QAction* CloseApp;
    QAction* InsertLayer;
    QAction* DelLayerItem;
    QAction* ConfigGrid;
    QAction* ProjectOptions;
    QAction* MenuItem3;
    QAction* OpenHelp;
    QAction* ShowAboutBox;
    QAction* OpenWWW;
    QAction* OpenFB;

    QLabel* Status;

    // The sprite panel.
    QWidget* SpritePanel;
    QLineEdit* NameBox;
    QToolButton* MoveUp;
    QToolButton* MoveLeft;
    QToolButton* MoveRight;
    QToolButton* MoveDown;
    QSpinBox* PosX;
    QSpinBox* PosY;
    QPushButton* DelSprite;
    QPushButton* AddLayer2;  // "Configure Grid"
    QToolButton* InfoBnt;

    // The sheet panel.
    QWidget* LayerPanel;
    QSpinBox* ZoneW;
    QSpinBox* ZoneH;
    QListWidget* LayerList;
    QToolButton* AddLayer;
    QToolButton* DelLayer;

    QScrollArea* ScrollBox1;
    SheetZone* Zone;

    // The other windows, created once after the main window in this order.
    TGridBox* GridBox;
    TSpritesBox* SpritesBox;
    TCodeBox* CodeBox;
    TNewBox* NewBox;
    TLoadBox* LoadBox;
    TAboutBox* AboutBox;

signals:
    // The window closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildMenus();
    QWidget* buildSpritePanel();
    QWidget* buildSheetPanel();
    QAction* addCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                        AppIcon icon, std::function<void()> handler);
    // Runs handler through RunCommand whenever the button is clicked.
    void wireButton(QAbstractButton* button, std::function<void()> handler);

    // Selecting, naming and moving.
    void LayerListSelectItem(const QItemSelection& selected);
    bool NameBoxKeyPress(const QString& typed, int key);
    void NameBoxChange();
    void PosXChange();
    void PosYChange();
    void ZoneMouseDown(QPoint point);
    void ZoneMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint point);
    void ZoneWChange();
    void ZoneHChange();
    void moveCurrentBy(std::int64_t dx, std::int64_t dy);
    void showPosition(const SpriteLayer& sprite);

    // Sheet state shared by New, Project Properties and Open.
    void enableSheetCommands();
    void setSizeFields(int width, int height);
    void resizeSheetToSizeFields();
    ProjectSettings dialogValues() const;

    // DocumentObserver: the sprite list and the view follow the document.
    void SpriteAdded(int index) override;
    void SpriteRemoved(int index) override;
    void SpriteRenamed(int index) override;
    void SpritesCleared() override;
    void SheetResized() override;
    void SelectionChanged() override;

    UserInteraction& ui_;
    AppEnvironment environment_;
    SheetDocument document_;
    GridSettings grid_;
    SheetView view_;
    QIcon spriteIcon_;
    QPoint lastPoint_;
    bool dragging_ = false;  // the view shows the move cursor
    int commandDepth_ = 0;
    bool destroying_ = false;
};

}  // namespace tl
