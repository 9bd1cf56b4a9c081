/*
 * Builds the main window and joins its controls to editor_, which owns the changes to the
 * document. The constructor calls buildWindow once; it registers the form with the document and
 * the editor, then makes the menus, the two side panels round the sheet view, the status bar and
 * the boxes. Menu commands, buttons and input fields hand their work to RunCommand, which leads on
 * to the editor, a box or a method of the form. The destructor takes the registrations back while
 * the document still exists, and closeEvent lets the window go only after the editor agrees.
 */
#include "gui/sprites_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/app_settings.h"
#include "editor/guarded_command.h"
#include "gui/about_form.h"
#include "gui/code_form.h"
#include "gui/eximages_form.h"
#include "gui/grid_form.h"
#include "gui/load_form.h"
#include "gui/new_form.h"
#include "gui/remembered_settings.h"
#include "gui/sheet_viewport.h"
#include "gui/sheet_zone.h"
#include "gui/stylesheet_form.h"
#include "gui/zone_gestures.h"
#include "project/project_file.h"

namespace tl {
namespace {

// A flat, non-clickable caption bar over a group of controls.
constexpr int kSpritePanelWidth = 192;
// Like the width above, this is both the panel's minimum width and its starting width in the
// splitter, so a change here affects both.
constexpr int kSheetPanelWidth = 177;

// The colours are palette roles, so the bar follows the desktop's theme. The style sheet sits on
// the label itself and therefore reaches no other widget.
QLabel* CaptionBar(const char* text, QWidget* parent) {
    auto* bar = new QLabel(QString::fromUtf8(text), parent);
    bar->setStyleSheet(
        QStringLiteral("QLabel { background-color: palette(button); border: 1px solid palette(mid);"
                       " padding: 2px 4px; font-weight: bold; }"));
    return bar;
}

// The button shows no text, so the tooltip is the only wording the user gets. The name is the
// object name, by which findChild finds the button.
QToolButton* IconButton(AppIcon icon, const char* name, const char* tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setIcon(MakeIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(QString::fromUtf8(tooltip));
    button->setAutoRaise(true);
    return button;
}

// The range has to come before the value: a new QSpinBox allows 0 to 99, so a sheet width of 512
// set first would be cut to 99. Keyboard tracking stays at Qt's default, on, so typing 250 reports
// 2, 25 and 250, as far as these lie within the range.
QSpinBox* NumberField(const char* name, int minimum, int maximum, int value, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setRange(minimum, maximum);
    field->setValue(value);
    return field;
}

}  // namespace

// settings_ reads the member environment_, because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so environment_ must stay declared
// before settings_. Without settings from the caller the form makes its own RememberedSettings.
TMainForm::TMainForm(UserInteraction& ui, AppEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      ui_(ui),
      environment_(std::move(environment)),
      settings_(environment_.settings ? environment_.settings : std::make_shared<RememberedSettings>()),
      editor_(ui) {
    buildWindow();
}

TMainForm::~TMainForm() {
    // The widgets would go after the editor; nothing may reach the document through them then.
    destroying_ = true;
    // Takes back the two registrations made at the start of buildWindow, so that deleting the
    // widgets below cannot call into a form that is half gone.
    editor_.SetListener(nullptr);
    editor_.Document().RemoveObserver(this);
    // Viewport goes first because it holds a reference to the scroll area. Both are deleted by
    // hand since Qt would delete the form's children only after the members, editor_ among them,
    // are destroyed.
    delete Viewport;  // it and the sheet view observe the document
    delete SheetScrollArea;
}

// The order matters: the panels read the document and are placed in the splitter, the zoom label
// reads Zone, and the size and position come at the end.
void TMainForm::buildWindow() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(kMainCaption));
    setWindowIcon(QIcon(ApplicationPicture()));
    QFont font(QStringLiteral("Tahoma"));
    // A size in pixels keeps the text at 12 pixels whatever the screen's logical resolution; a
    // point size would grow with it.
    font.setPixelSize(12);
    setFont(font);
    setAcceptDrops(true);

    // Document, grid and view start with their own defaults: a vertical 512 x 512 sheet
    // without padding, class prefix or extra code; 32 x 32 grid cells.
    editor_.Document().AddObserver(this);
    editor_.SetListener(this);

    // The menus can be built before the boxes they open: the handlers capture the form and read
    // CodeBox, SpritesBox and AboutBox only when a command is triggered.
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SpritePanel = buildSpritePanel();
    buildSheetView(central);
    SheetPanel = buildSheetPanel();
    // The panels start at their own widths; the user may widen them (a long sprite name).
    PanelSplitter = new QSplitter(Qt::Horizontal, central);
    PanelSplitter->setObjectName(QStringLiteral("PanelSplitter"));
    // Together with the panels' minimum widths, this keeps the user from dragging a side panel
    // shut or narrower than its starting width.
    PanelSplitter->setChildrenCollapsible(false);
    PanelSplitter->addWidget(SpritePanel);
    PanelSplitter->addWidget(SheetScrollArea);
    PanelSplitter->addWidget(SheetPanel);
    // Index 1 is the scroll area, so the sheet view takes the width gained when the window grows
    // and the side panels keep theirs.
    PanelSplitter->setStretchFactor(1, 1);
    // 702 is the window width set further down: 192 for the sprites, 177 for the sheet panel and
    // 702 - 192 - 177 = 333 for the view between them. Changing one 702 means changing the other.
    PanelSplitter->setSizes(
        {kSpritePanelWidth, 702 - kSpritePanelWidth - kSheetPanelWidth, kSheetPanelWidth});
    layout->addWidget(PanelSplitter);
    setCentralWidget(central);

    Status = new QLabel(QString::fromUtf8(kStartStatusText));
    Status->setObjectName(QStringLiteral("Status"));
    statusBar()->addWidget(Status, 1);
    // Needs Zone, so the sheet view has to be built before the status bar is filled.
    ZoomLabel = new QLabel(QString::fromUtf8(Zone->Zoom().PercentText()));
    ZoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    statusBar()->addPermanentWidget(ZoomLabel);
    ProjectState = new QLabel;
    ProjectState->setObjectName(QStringLiteral("ProjectState"));
    statusBar()->addPermanentWidget(ProjectState);

    // Nothing to edit before New or Open.
    SpritePanel->hide();
    UpdateCommands();

    GridBox = new TGridBox(ui_, this);
    connect(GridBox, &TGridBox::noBackgroundChanged, this,
            [this](bool none) { RunCommand([this, none] { editor_.SetNoBackground(none); }); });
    const auto setStatus = [this](const std::string& text) { SetStatusText(text); };
    // The boxes take the form as their parent and so outlive editor_, a member. Their destructors
    // must not touch the document they are given here.
    SpritesBox = new TSpritesBox(editor_.Document(), ui_, setStatus, this);
    CodeBox = new TCodeBox(editor_.Document(), ui_, setStatus, this);
    NewBox = new TNewBox(this);
    StylesheetBox = new TStylesheetBox(this);
    connect(NewBox, &TNewBox::gridRequested, this, [this] { RunCommand([this] { ConfigureGrid(); }); });
    LoadBox = new TLoadBox(this);
    AboutBox = new TAboutBox(
        ApplicationPicture(), [this] { RunCommand([this] { ui_.OpenAddress(kWebsiteAddress); }); }, this);

    resize(702, 506);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // Centres on the part of the screen left free by the desktop's own bars. With 1920 x 1040
        // free at 0, 0 the centre is 959, 519, and the window goes to 608, 266. Without a primary
        // screen the window system chooses the place.
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    // Comes last, because the default size and position above would overwrite any that were
    // restored earlier.
    RestoreWindowMemory();
}

// The menu owns the action, and the connection owns the handler, which is moved into it. Whatever
// the handler captures besides the form must therefore live as long as the action.
QAction* TMainForm::addCommand(QMenu* menu, const char* name, const char* caption,
                               const QKeySequence& shortcut, AppIcon icon, std::function<void()> handler) {
    QAction* action = menu->addAction(MakeIcon(icon), QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { RunCommand(handler); });
    return action;
}

// Gives a button the same path as a menu command, so a failure is handled alike whichever of them
// the user picked.
void TMainForm::wireButton(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = std::move(handler)] { RunCommand(handler); });
}

void TMainForm::buildMenus() {
    FileMenu = menuBar()->addMenu(QStringLiteral("File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    EditMenu = menuBar()->addMenu(QStringLiteral("Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    ViewMenu = menuBar()->addMenu(QStringLiteral("View"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    HelpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));

    MakeNew = addCommand(FileMenu, "MakeNew", "&New sprite sheet...", QKeySequence(Qt::CTRL | Qt::Key_N),
                         AppIcon::NewSheet, [this] { NewSheet(); });
    FileMenu->addSeparator();
    SavePrj = addCommand(FileMenu, "SavePrj", "Save Project", QKeySequence(), AppIcon::SaveProject,
                         [this] { editor_.SaveProject(); });
    LoadPrj = addCommand(FileMenu, "LoadPrj", "Open Project", QKeySequence(), AppIcon::OpenProject,
                         [this] { OpenProjectFromDialog(); });
    RecentMenu = FileMenu->addMenu(QStringLiteral("Recent Projects"));
    RecentMenu->setObjectName(QStringLiteral("RecentProjects"));
    RecentMenu->setIcon(MakeIcon(AppIcon::OpenProject));
    // The entry that stands for the submenu in the File menu is a QAction of its own, so it needs
    // the name as well.
    RecentMenu->menuAction()->setObjectName(QStringLiteral("RecentProjects"));
    FileMenu->addSeparator();
    ExportCSSCode =
        addCommand(FileMenu, "ExportCSSCode", "Export &CSS/HTML Code", QKeySequence(Qt::CTRL | Qt::Key_H),
                   AppIcon::Code, [this] { CodeBox->Open(); });
    ExportZIPPack =
        addCommand(FileMenu, "ExportZIPPack", "Export &ZIP Archive", QKeySequence(Qt::CTRL | Qt::Key_Z),
                   AppIcon::Zip, [this] { editor_.ExportZipPackage(); });
    // Ctrl+S exports the sheet's picture; it does not save the project, which has no shortcut
    // here.
    ExportImage =
        addCommand(FileMenu, "ExportImage", "&Export sprite sheet", QKeySequence(Qt::CTRL | Qt::Key_S),
                   AppIcon::ExportImage, [this] { SpritesBox->Execute(); });
    FileMenu->addSeparator();
    // close() calls closeEvent before it returns, and that runs a command of its own, so
    // RunCommand has to bear being entered again from inside a command.
    CloseApp = addCommand(FileMenu, "CloseApp", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), AppIcon::Quit,
                          [this] { close(); });
    // Brings the commands up to date just before the menu is seen, whatever has changed since the
    // last time.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });

    // Ctrl+Z stays with Export ZIP Archive; inside a text field it still undoes the typing,
    // because the field takes the standard undo keys before any window shortcut.
    UndoItem = addCommand(EditMenu, "UndoItem", "Undo", QKeySequence(Qt::ALT | Qt::Key_Backspace),
                          AppIcon::Undo, [this] { editor_.Undo(); });
    RedoItem = addCommand(EditMenu, "RedoItem", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                          AppIcon::Redo, [this] { editor_.Redo(); });
    // setShortcuts replaces the whole list, so the shortcut given above is repeated; without it
    // only Ctrl+Y would remain.
    RedoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    EditMenu->addSeparator();
    InsertLayer = addCommand(EditMenu, "InsertLayer", "&Add Sprite Layer", QKeySequence(Qt::CTRL | Qt::Key_I),
                             AppIcon::AddSprite, [this] { editor_.AddSprites(); });
    DelLayerItem =
        addCommand(EditMenu, "DelLayerItem", "&Remove Sprite Layer", QKeySequence(Qt::CTRL | Qt::Key_D),
                   AppIcon::RemoveSprite, [this] { RemoveSelectedSprite(); });
    EditMenu->addSeparator();
    ConfigGrid = addCommand(EditMenu, "ConfigGrid", "Configure &Grid", QKeySequence(Qt::Key_F4),
                            AppIcon::Grid, [this] { ConfigureGrid(); });
    ProjectOptions = addCommand(EditMenu, "ProjectOptions", "&Project Properties", QKeySequence(Qt::Key_F2),
                                AppIcon::Properties, [this] { EditProjectProperties(); });
    buildArrangeCommand();
    StylesheetOptions = addCommand(EditMenu, "StylesheetOptions", "&Stylesheet Options...", QKeySequence(),
                                   AppIcon::Code, [this] { EditStylesheetOptions(); });
    EditMenu->addSeparator();
    // The object name differs from the member's name; a lookup by name has to use MenuItem3.
    OpenCalculator = addCommand(EditMenu, "MenuItem3", "Open Calculator", QKeySequence(), AppIcon::Calculator,
                                [this] { ui_.StartCalculator(); });

    buildViewMenu();

    OpenHelp = addCommand(HelpMenu, "OpenHelp", "Show &Help...", QKeySequence(Qt::Key_F1), AppIcon::Help,
                          [this] { OpenHelpFile(); });
    ShowAboutBox = addCommand(HelpMenu, "ShowAboutBox", "About...", QKeySequence(), AppIcon::About,
                              [this] { ui_.RunModal(*AboutBox); });
    HelpMenu->addSeparator();
    OpenWebsite = addCommand(HelpMenu, "OpenWWW", "Website", QKeySequence(), AppIcon::Website,
                             [this] { ui_.OpenAddress(kWebsiteAddress); });
    OpenFacebook = addCommand(HelpMenu, "OpenFB", "&Facebook", QKeySequence(), AppIcon::Facebook,
                              [this] { ui_.OpenAddress(kFacebookAddress); });
}

QWidget* TMainForm::buildSpritePanel() {
    // Made without a parent; the splitter in buildWindow becomes its owner.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("SpritePanel"));
    panel->setMinimumWidth(kSpritePanelWidth);

    NameBox = new QLineEdit(panel);
    NameBox->setObjectName(QStringLiteral("NameBox"));
    NameBox->setToolTip(
        QStringLiteral("The sprite's name becomes its CSS class name, so it cannot start with a digit"));
    NameBox->installEventFilter(this);
    // textChanged also fires when code calls setText, not just on typing, so filling the field
    // from the document comes back here as a rename unless the signal is blocked or the handler
    // guards against it.
    connect(NameBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        RunCommand([this, text] { editor_.RenameSelected(text.toStdString()); });
    });

    MoveUp = IconButton(AppIcon::ArrowUp, "MoveUp", "Move up by one grid cell", panel);
    MoveLeft = IconButton(AppIcon::ArrowLeft, "MoveLeft", "Move left by one grid cell", panel);
    MoveRight = IconButton(AppIcon::ArrowRight, "MoveRight", "Move right by one grid cell", panel);
    MoveDown = IconButton(AppIcon::ArrowDown, "MoveDown", "Move down by one grid cell", panel);
    wireButton(MoveUp, [this] { editor_.StepSelected(ArrowStep::Up); });
    wireButton(MoveLeft, [this] { editor_.StepSelected(ArrowStep::Left); });
    wireButton(MoveRight, [this] { editor_.StepSelected(ArrowStep::Right); });
    wireButton(MoveDown, [this] { editor_.StepSelected(ArrowStep::Down); });

    // The range is the same on both sides of zero, so a sprite may be given a position left of or
    // above the sheet's corner.
    PosX = NumberField("PosX", -kPositionFieldLimit, kPositionFieldLimit, 0, panel);
    PosY = NumberField("PosY", -kPositionFieldLimit, kPositionFieldLimit, 0, panel);
    // Connected after the starting value is set, so building the panel moves nothing. Later,
    // setting X and then Y from code reports twice, the first time with the old Y still in its
    // field.
    connect(PosX, &QSpinBox::valueChanged, this,
            [this] { RunCommand([this] { MoveSelectedToPositionFields(); }); });
    connect(PosY, &QSpinBox::valueChanged, this,
            [this] { RunCommand([this] { MoveSelectedToPositionFields(); }); });

    DelSprite = new QPushButton(MakeIcon(AppIcon::RemoveSprite), QStringLiteral("Delete Sprite"), panel);
    DelSprite->setObjectName(QStringLiteral("DelSprite"));
    // The button, the Edit menu's command and the tool button under the list share this one
    // method, so removing works the same from all three.
    wireButton(DelSprite, [this] { RemoveSelectedSprite(); });
    ConfigureGridButton = new QPushButton(MakeIcon(AppIcon::Grid), QStringLiteral("Configure Grid"), panel);
    ConfigureGridButton->setObjectName(QStringLiteral("AddLayer2"));
    wireButton(ConfigureGridButton, [this] { ConfigureGrid(); });
    MovingHintsButton = IconButton(AppIcon::Info, "InfoBnt", "How to move sprites", panel);
    wireButton(MovingHintsButton, [this] { ShowMovingHints(); });

    auto* arrows = new QGridLayout;
    arrows->addWidget(MoveUp, 0, 1);
    arrows->addWidget(MoveLeft, 1, 0);
    arrows->addWidget(MoveRight, 1, 2);
    arrows->addWidget(MoveDown, 2, 1);

    auto* position = new QGridLayout;
    position->addWidget(CaptionBar("X", panel), 0, 0);
    position->addWidget(PosX, 0, 1);
    position->addWidget(CaptionBar("Y", panel), 1, 0);
    position->addWidget(PosY, 1, 1);
    position->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Sprite Name:"), panel));
    layout->addWidget(NameBox);
    layout->addLayout(arrows);
    layout->addWidget(CaptionBar("Position", panel));
    layout->addLayout(position);
    layout->addWidget(buildKeepInPlace(panel));
    layout->addWidget(DelSprite);
    layout->addWidget(ConfigureGridButton);
    layout->addWidget(MovingHintsButton, 0, Qt::AlignLeft);
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch();
    return panel;
}

QWidget* TMainForm::buildSheetPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("LayerPanel"));
    panel->setMinimumWidth(kSheetPanelWidth);

    // The size fields start from the document's own size and are connected only afterwards, so
    // building the panel does not resize the sheet.
    SheetWidthField =
        NumberField("ZoneW", kSheetSizeFieldMin, kSheetSizeFieldMax, editor_.Document().ZoneW(), panel);
    SheetHeightField =
        NumberField("ZoneH", kSheetSizeFieldMin, kSheetSizeFieldMax, editor_.Document().ZoneH(), panel);
    // Either field sends both values. Setting them from code, from 512 x 512 to 1024 x 256, would
    // first ask for 1024 x 512 and then for 1024 x 256 unless the signals are blocked. The name
    // hides QWidget::resize within this method.
    const auto resize = [this] {
        RunCommand([this] { editor_.ResizeToFields(SheetWidthField->value(), SheetHeightField->value()); });
    };
    connect(SheetWidthField, &QSpinBox::valueChanged, this, resize);
    connect(SheetHeightField, &QSpinBox::valueChanged, this, resize);

    LayerList = new QListWidget(panel);
    LayerList->setObjectName(QStringLiteral("LayerList"));
    LayerList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list only selects; a sprite's name is changed in NameBox.
    LayerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LayerList->setIconSize(QSize(16, 16));
    // Lets Qt measure one row and use its size for the others, so rows must not differ in height.
    LayerList->setUniformItemSizes(true);
    // The signal passes the newly selected rows first, and that part is empty when the selection
    // is merely cleared, so SelectListedSprite must cope with an empty selection. It also fires
    // when code changes the selection. The inner lambda keeps its own copy.
    connect(LayerList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                RunCommand([this, selected] { SelectListedSprite(selected); });
            });

    auto* tools = new QToolBar(panel);
    tools->setIconSize(QSize(20, 20));
    AddLayer = IconButton(AppIcon::AddSprite, "AddLayer", "Add Sprite Layer", tools);
    DelLayer = IconButton(AppIcon::RemoveSprite, "DelLayer", "Remove Sprite Layer", tools);
    tools->addWidget(AddLayer);
    tools->addWidget(DelLayer);
    wireButton(AddLayer, [this] { editor_.AddSprites(); });
    wireButton(DelLayer, [this] { RemoveSelectedSprite(); });

    auto* size = new QGridLayout;
    size->addWidget(new QLabel(QStringLiteral("Width"), panel), 0, 0);
    size->addWidget(SheetWidthField, 0, 1);
    size->addWidget(new QLabel(QStringLiteral("Height"), panel), 1, 0);
    size->addWidget(SheetHeightField, 1, 1);
    size->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(CaptionBar("Background Size:", panel));
    layout->addLayout(size);
    layout->addWidget(CaptionBar("Sprites", panel));
    // The stretch gives the list the panel's spare height; the fields above and the tools below
    // keep theirs.
    layout->addWidget(LayerList, 1);
    layout->addWidget(tools);
    return panel;
}

// ---- closing -------------------------------------------------------------------------------

bool TMainForm::MayClose() { return editor_.MayDiscardChanges(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // The files being read belong to a command that has not ended yet.
    if (loading_) {
        event->ignore();
        return;
    }
    // A save that fails is reported and keeps the window open, as a cancelled one does.
    bool mayClose = false;
    // The result is read right after the call, so RunCommand has to finish the work before it
    // returns. Starting from false means that a command cut short by a failure leaves the window
    // open.
    RunCommand([this, &mayClose] { mayClose = MayClose(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // Reached only once closing is settled, while the window still has its size and place; a
    // refused close stores nothing.
    SaveWindowMemory();
    event->accept();
    // The window is still shown here, as Qt hides it after this method returns. A receiver that
    // wants the form gone should use deleteLater rather than delete it at once.
    emit closed();
}

}  // namespace tl
