#pragma once
// The main window: a small fixed-size window over TMainWindowController. It builds the menus
// from the menu table (each action's object name is its item name), shows the controller's
// state, and hands every command, link and window event to the controller.

#include <QMainWindow>
#include <map>
#include <optional>
#include <string>

#include "ui/MainWindowController.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace lodestar {

class TfrmMain final : public QMainWindow, public IMainWindowView {
    Q_OBJECT

  public:
    explicit TfrmMain(TMainWindowController& AController, QWidget* AParent = nullptr);
    ~TfrmMain() override;

    void StateChanged() override;
    void ShowWindowFromRelay() override;
    void CloseWindow() override;
    bool ModalWindowOpen() const override;

    QAction* Action(const std::string& AName) const;

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void moveEvent(QMoveEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

  private:
    void BuildMenus();
    void BuildLayout();
    QPushButton* ToolbarButton(const char* AName, const QString& ACaption);
    void Recolour();

    TMainWindowController& FController;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, QWidget*> FButtons;
    QToolButton* tbbEnable = nullptr;
    QLabel* lblHostsStatus = nullptr;
    QLabel* lnkHostnameCount = nullptr;
    QLabel* lblHostsSize = nullptr;
    QGroupBox* gbxHostsUpdater = nullptr;
    QFrame* pnlRunAsAdmin = nullptr;
    QFrame* pnlToolbar = nullptr;
    QFrame* pnlStatus = nullptr;
    QString FStyleSheet;
    std::optional<bool> FShownPicture;
};

}  // namespace lodestar
