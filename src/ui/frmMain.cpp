/*
 * Builds the main window and keeps it in step with TMainWindowController. The constructor builds
 * the menus and layout, colours them, registers the window as the controller's view and shows the
 * current state. Menu actions and buttons pass their object names to Execute. StateChanged finds
 * the same names in FActions and FButtons to apply each control's state. Show, close, move and
 * palette or theme events go to the controller or trigger Recolour, and the destructor unregisters
 * the view.
 */
#include "ui/frmMain.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/LodestarIcons.h"
#include "ui/MainMenu.h"

namespace lodestar {
namespace {

constexpr int kClientWidth = 336;
constexpr int kEnableButtonSize = 70;
constexpr int kLogoSize = 64;

// Reads the view as UTF-8 with its explicit length, so the text needs no terminating null.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Works on a copy and returns a bold font grown by growBy points. For example, a 9 pt font with
// growBy 1 becomes 10 pt bold.
QFont Bolder(QFont font, qreal growBy) {
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + growBy);
    return font;
}

// A window colour dark enough that the light panel colours would glare.
bool IsDark(const QPalette& palette) {
    // Lightness runs from 0 to 255. For example, a #303030 window has lightness 48 and counts as
    // dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

}  // namespace

// The widgets are built before SetView, so the view handed to the controller already has every
// label and button that StateChanged writes to.
TfrmMain::TfrmMain(TMainWindowController& AController, QWidget* AParent)
    : QMainWindow(AParent), FController(AController) {
    setObjectName("frmMain");
    setWindowTitle(Text(FController.State().Caption));
    // Minimise and close only: the window's size follows its content, never the user.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildMenus();
    BuildLayout();
    Recolour();
    FController.SetView(this);
    // Without a stored position the window system places the window. With one, the window is moved
    // before the first StateChanged.
    if (const auto& position = FController.State().Position) move(position->first, position->second);
    StateChanged();
}

TfrmMain::~TfrmMain() {
    FController.SetView(nullptr);
}

// Top-level menus are created first. Items are then read in table order, and each item's parent
// must already be in the map: menus.at throws std::out_of_range for a parent that is missing or
// that appears later in the table.
void TfrmMain::BuildMenus() {
    std::map<std::string_view, QMenu*> menus;
    for (const auto& menu : MainMenus()) {
        auto* added = menuBar()->addMenu(Text(menu.Caption));
        added->setObjectName(Text(menu.Name));
        menus[menu.Name] = added;
    }
    for (const auto& item : MainMenuItems()) {
        QMenu* parent = menus.at(item.Parent);
        if (item.SeparatorBefore) parent->addSeparator();
        // The whole item table is scanned for each item. An item that is some other item's parent
        // becomes a submenu and is added to the map so its children can find it. Its action gets
        // no Execute connection.
        const bool hasChildren = std::any_of(MainMenuItems().begin(), MainMenuItems().end(),
                                             [&](const TMainMenuItem& other) { return other.Parent == item.Name; });
        QAction* action = nullptr;
        if (hasChildren) {
            auto* submenu = parent->addMenu(Text(item.Caption));
            submenu->setObjectName(Text(item.Name) + "Menu");
            menus[item.Name] = submenu;
            action = submenu->menuAction();
        } else {
            action = parent->addAction(Text(item.Caption));
            const std::string name(item.Name);
            // The name is copied into a std::string so the lambda owns its text.
            connect(action, &QAction::triggered, this, [this, name] { FController.Execute(name); });
        }
        action->setObjectName(Text(item.Name));
        if (!item.Shortcut.empty()) action->setShortcut(QKeySequence(Text(item.Shortcut)));
        // Every item, submenus included, is stored by name, and StateChanged looks controls up
        // here.
        FActions[std::string(item.Name)] = action;
    }
    // at throws if the table has no "EnableHosts2" item. Being checkable lets StateChanged copy
    // the control's Checked value to it.
    FActions.at("EnableHosts2")->setCheckable(true);
}

// The button is created without a parent and gets one when it is added to a layout. It is stored
// in FButtons under the same name that it passes to Execute.
QPushButton* TfrmMain::ToolbarButton(const char* AName, const QString& ACaption) {
    auto* button = new QPushButton(ACaption);
    button->setObjectName(AName);
    button->setFlat(true);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    const std::string name(AName);
    connect(button, &QPushButton::clicked, this, [this, name] { FController.Execute(name); });
    FButtons[name] = button;
    return button;
}

// Lays out a column: a top grid (enable button, status and the two counts), the hosts updater
// group, the run-as-admin strip, and the toolbar, which also holds the status panel.
void TfrmMain::BuildLayout() {
    auto* central = new QWidget;
    central->setObjectName("pnlClient");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QGridLayout;
    top->setContentsMargins(8, 8, 8, 8);
    top->setHorizontalSpacing(8);
    tbbEnable = new QToolButton;
    tbbEnable->setObjectName("tbbEnable");
    tbbEnable->setAutoRaise(true);
    tbbEnable->setFixedSize(kEnableButtonSize, kEnableButtonSize);
    tbbEnable->setIconSize(QSize(kLogoSize, kLogoSize));
    tbbEnable->setFocusPolicy(Qt::StrongFocus);
    tbbEnable->setAccessibleName("Enable Hosts");
    connect(tbbEnable, &QToolButton::clicked, this, [this] { FController.Execute("tbbEnable"); });
    FButtons["tbbEnable"] = tbbEnable;
    // The enable button spans rows 0 to 2 of column 0, so the three text rows sit beside it in
    // columns 1 and 2.
    top->addWidget(tbbEnable, 0, 0, 3, 1, Qt::AlignTop);

    lblHostsStatus = new QLabel;
    lblHostsStatus->setObjectName("lblHostsStatus");
    lblHostsStatus->setFont(Bolder(font(), 1));
    top->addWidget(lblHostsStatus, 0, 1, 1, 2);

    auto* lblHostCountLabel = new QLabel("Hostnames:");
    lblHostCountLabel->setObjectName("lblHostCountLabel");
    lnkHostnameCount = new QLabel;
    lnkHostnameCount->setObjectName("lnkHostnameCount");
    lnkHostnameCount->setTextFormat(Qt::RichText);
    lnkHostnameCount->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lnkHostnameCount->setFocusPolicy(Qt::StrongFocus);
    // The link's target text goes to the controller unchanged, as a std::string.
    connect(lnkHostnameCount, &QLabel::linkActivated, this,
            [this](const QString& link) { FController.OpenLink(link.toStdString()); });
    auto* lblHostsSizeLabel = new QLabel("File size:");
    lblHostsSizeLabel->setObjectName("lblHostsSizeLabel");
    lblHostsSize = new QLabel;
    lblHostsSize->setObjectName("lblHostsSize");
    // The captions use the placeholder text colour so that they read as muted beside the values.
    for (auto* caption : {lblHostCountLabel, lblHostsSizeLabel}) caption->setForegroundRole(QPalette::PlaceholderText);
    top->addWidget(lblHostCountLabel, 1, 1);
    top->addWidget(lnkHostnameCount, 1, 2);
    top->addWidget(lblHostsSizeLabel, 2, 1);
    top->addWidget(lblHostsSize, 2, 2);
    top->setColumnStretch(2, 1);
    column->addLayout(top);

    gbxHostsUpdater = new QGroupBox("Hosts Updater");
    gbxHostsUpdater->setObjectName("gbxHostsUpdater");
    auto* updater = new QVBoxLayout(gbxHostsUpdater);
    auto* updaterNote = new QLabel(Text(NotAvailableText("The hosts updater")));
    updaterNote->setObjectName("lblHostsUpdaterNotAvailable");
    updaterNote->setWordWrap(true);
    updaterNote->setAlignment(Qt::AlignCenter);
    // Disabling the note greys it out.
    updaterNote->setEnabled(false);
    updater->addWidget(updaterNote);
    auto* updaterRow = new QHBoxLayout;
    updaterRow->setContentsMargins(8, 0, 8, 8);
    updaterRow->addWidget(gbxHostsUpdater);
    column->addLayout(updaterRow, 1);

    pnlRunAsAdmin = new QFrame;
    pnlRunAsAdmin->setObjectName("pnlRunAsAdmin");
    auto* runAsAdmin = new QHBoxLayout(pnlRunAsAdmin);
    runAsAdmin->addStretch();
    runAsAdmin->addWidget(ToolbarButton("btRunAsAdmin", "Run Lodestar as &Administrator"));
    runAsAdmin->addStretch();
    column->addWidget(pnlRunAsAdmin);

    pnlToolbar = new QFrame;
    pnlToolbar->setObjectName("pnlToolbar");
    auto* toolbar = new QHBoxLayout(pnlToolbar);
    toolbar->setContentsMargins(4, 4, 4, 4);
    toolbar->addWidget(ToolbarButton("btEditor", "E&ditor"));
    toolbar->addWidget(ToolbarButton("btBackupManager", "&Backup Manager"));
    toolbar->addWidget(ToolbarButton("btOptions", "&Options"));
    toolbar->addStretch();
    pnlStatus = new QFrame;
    pnlStatus->setObjectName("pnlStatus");
    auto* status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(0, 0, 0, 0);
    auto* lblStatus = new QLabel;
    lblStatus->setObjectName("lblStatus");
    lblStatus->setFont(Bolder(font(), 0));
    status->addWidget(lblStatus);
    toolbar->addWidget(pnlStatus);
    column->addWidget(pnlToolbar);

    central->setMinimumWidth(kClientWidth);
    setCentralWidget(central);
    // SetFixedSize pins the window to its layout's size hint, which is at least kClientWidth wide,
    // so the user cannot resize it. This matches the window flags, which have no maximise button.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// A light palette gets fixed panel colours; a dark one takes its colours from the palette roles.
// This runs on every show and on every palette or theme change, so an unchanged sheet is not set
// again.
void TfrmMain::Recolour() {
    const QPalette palette = QApplication::palette(this);
    const bool dark = IsDark(palette);
    const QString fill = dark ? palette.color(QPalette::Window).name() : QStringLiteral("#f1f5fb");
    const QString line = dark ? palette.color(QPalette::Highlight).name() : QStringLiteral("#dae1f0");
    const QString client = dark ? palette.color(QPalette::Base).name() : QStringLiteral("#ffffff");
    const QString buttonText = dark ? palette.color(QPalette::WindowText).name() : QStringLiteral("#524e5d");
    const QString sheet = QStringLiteral(
                              "QWidget#pnlClient { background: %1; }"
                              "QFrame#pnlRunAsAdmin, QFrame#pnlToolbar { background: %2; border-top: 1px solid %3; }"
                              "QFrame#pnlToolbar QPushButton { color: %4; font-weight: %5; }")
                              .arg(client, fill, line, buttonText, dark ? "bold" : "normal");
    if (sheet == FStyleSheet) return;
    FStyleSheet = sheet;
    centralWidget()->setStyleSheet(sheet);
}

// Copies each field of the controller's state into the widgets. FShownPicture starts empty, so the
// first call always sets the logo. Later calls rebuild it only when EnabledPicture changes.
void TfrmMain::StateChanged() {
    const auto& state = FController.State();
    setWindowTitle(Text(state.Caption));
    lblHostsStatus->setText(Text(state.StatusText));
    lnkHostnameCount->setText(Text(state.CountText));
    lblHostsSize->setText(Text(state.FileSizeText));
    if (FShownPicture != state.EnabledPicture) {
        FShownPicture = state.EnabledPicture;
        // The pixmap is drawn at the screen's device pixel ratio so that the logo stays sharp on
        // high-density screens.
        tbbEnable->setIcon(QIcon(LogoPixmap(state.EnabledPicture, kLogoSize, devicePixelRatioF())));
        setWindowIcon(LogoIcon(state.EnabledPicture));
    }
    tbbEnable->setToolTip(Text(state.EnableButtonHint));
    pnlRunAsAdmin->setVisible(state.RunAsAdminVisible);
    // Changing a window flag hides the window: only when it really changes.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != state.StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, state.StayOnTop);
    // A control's name may match an action, a button, both or neither, and a name that matches
    // neither is ignored. Buttons take only Enabled, and Checked applies only to checkable
    // actions.
    for (const auto& [name, control] : state.Controls) {
        if (auto action = FActions.find(name); action != FActions.end()) {
            action->second->setEnabled(control.Enabled);
            action->second->setVisible(control.Visible);
            if (action->second->isCheckable()) action->second->setChecked(control.Checked);
        }
        if (auto button = FButtons.find(name); button != FButtons.end()) button->second->setEnabled(control.Enabled);
    }
}

void TfrmMain::ShowWindowFromRelay() {
    // A minimised window is restored first. It is then shown, raised and activated so that it
    // comes to the front.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmMain::CloseWindow() {
    close();
}

// Any application-modal widget counts, not only those owned by this window.
bool TfrmMain::ModalWindowOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

// Unknown names give nullptr instead of throwing as FActions.at does.
QAction* TfrmMain::Action(const std::string& AName) const {
    const auto found = FActions.find(AName);
    return found == FActions.end() ? nullptr : found->second;
}

void TfrmMain::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    // The colours are recomputed before the controller hears that the window is shown.
    Recolour();
    FController.WindowShown();
}

void TfrmMain::closeEvent(QCloseEvent* AEvent) {
    // Closing is never refused: the controller shuts down first, then the event is accepted.
    FController.Shutdown(true);
    AEvent->accept();
}

void TfrmMain::moveEvent(QMoveEvent* AEvent) {
    QMainWindow::moveEvent(AEvent);
    // Each move reports the new top-left corner to the controller.
    FController.SetWindowPosition(x(), y());
}

void TfrmMain::changeEvent(QEvent* AEvent) {
    QMainWindow::changeEvent(AEvent);
    // Other change events leave the colours alone.
    if (AEvent->type() == QEvent::PaletteChange || AEvent->type() == QEvent::ThemeChange) Recolour();
}

}  // namespace lodestar
