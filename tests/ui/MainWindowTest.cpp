// The main window itself, on the offscreen platform, over the real hosts file manager in
// temporary folders.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <thread>

#include "UiTesting.h"
#include "ui/MainMenu.h"
#include "ui/UiDispatcher.h"
#include "ui/frmMain.h"

namespace lodestar {

// Each test builds its own TUiHarness, and so its own temporary folders, so no test sees files or
// messages left by another.
class TMainWindowTest : public QObject {
    Q_OBJECT

    struct TWindow {
        // Controller is declared before Window, so it is bound first and the window is built over
        // it; FinalizeInit runs only after the window exists, and the wait makes later checks see
        // a laid-out, exposed window.
        explicit TWindow(TUiHarness& harness) : Controller(harness.CreateController()), Window(Controller) {
            Controller.FinalizeInit();
            Window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Window));
        }
        template <typename T>
        T* Find(const char* name) const {
            return Window.findChild<T*>(name);
        }
        // Dereferences the lookup without a check, so the label must exist under that object name.
        QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
        TMainWindowController& Controller;
        TfrmMain Window;
    };

  private slots:
    // Fixes the locale so that captions, numbers and sizes compared as text below come out the
    // same on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // "-s" starts minimised (no tray icon yet): a relayed second start brings the window back.
    void minimisedWindowComesBackOnARelay() {
        TUiHarness harness;
        auto& controller = harness.CreateController();
        TfrmMain window(controller);
        controller.FinalizeInit();
        window.showMinimized();
        // showMinimized may take effect asynchronously, so the test waits for visibility before
        // asserting the minimised state.
        QVERIFY(QTest::qWaitFor([&] { return window.isVisible(); }));
        QVERIFY(window.isMinimized());
        // A relayed start with Restore set must un-minimise the window synchronously, since the
        // checks that follow do not wait.
        controller.HandleInstanceMessage({.Restore = true, .Arguments = {}});
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void menusFollowTheTable() {
        TUiHarness harness;
        TWindow window(harness);
        // Every entry of the menu table must have an action of that name, with the table's caption
        // and shortcut, so the table and the built menus cannot drift apart.
        for (const auto& item : MainMenuItems()) {
            QAction* action = window.Window.Action(std::string(item.Name));
            QVERIFY2(action, item.Name.data());
            QCOMPARE(action->objectName(), Q(std::string(item.Name)));
            QCOMPARE(action->text(), Q(std::string(item.Caption)));
            QCOMPARE(action->shortcut(), QKeySequence(Q(std::string(item.Shortcut))));
        }
        QStringList menus;
        for (QAction* action : window.Window.menuBar()->actions()) menus << action->text();
        QCOMPARE(menus, (QStringList{"&Hosts", "&Edit", "&Tools", "H&elp"}));
        // Parapet1 is in the table but must stay hidden.
        QVERIFY(!window.Window.Action("Parapet1")->isVisible());
        QCOMPARE(window.Window.windowTitle(), QString("Lodestar"));
    }

    void noHostsFileThenTheLinkCreatesIt() {
        TUiHarness harness;
        // The file is removed before the window is built, so the controller starts from the
        // no-file state.
        std::filesystem::remove(harness.EnabledFile());
        TWindow window(harness);
        QCOMPARE(window.Text("lblHostsStatus"), QString("Hosts file not present."));
        QVERIFY(!window.Find<QToolButton>("tbbEnable")->isEnabled());
        QVERIFY(!window.Window.Action("ExportHosts1")->isEnabled());
        auto* link = window.Find<QLabel>("lnkHostnameCount");
        QVERIFY(link->text().contains("Create hosts file"));
        // Emitting the signal with the link's target stands in for a click on it.
        emit link->linkActivated("actionCreateHostsFile");
        QVERIFY(std::filesystem::exists(harness.EnabledFile()));
        QCOMPARE(window.Text("lblHostsStatus"), QString("Hosts file is enabled."));
        QVERIFY(harness.WaitForCount());
        // Once the new file has been counted, the label holds a plain count and no link.
        QVERIFY(!link->text().contains("<a"));

        // The button works: off, and on again.
        auto* button = window.Find<QToolButton>("tbbEnable");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(std::filesystem::exists(harness.DisabledFile()));
        QCOMPARE(window.Text("lblHostsStatus"), QString("Hosts file is disabled."));
        QCOMPARE(button->toolTip(), QString("Enable Hosts (Ctrl+H)"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!std::filesystem::exists(harness.DisabledFile()));
    }

    void ctrlHSwitchesTheFilesAndTheCountFillsIn() {
        TUiHarness harness;
        TWindow window(harness);
        QVERIFY(harness.WaitForCount());
        QCOMPARE(window.Text("lnkHostnameCount"), QString("3"));
        QCOMPARE(window.Text("lblHostsSize"), QString("48 bytes"));
        // The bytes are kept so each switch can be checked to move the content unchanged between
        // the enabled and disabled names.
        const std::string entries = ReadFileBytes(harness.EnabledFile());
        // The shortcut only reaches an active window.
        window.Window.activateWindow();
        QTest::keyClick(&window.Window, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(ReadFileBytes(harness.DisabledFile()), entries);
        QVERIFY(!window.Window.Action("EnableHosts2")->isChecked());
        QTest::keyClick(&window.Window, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(ReadFileBytes(harness.EnabledFile()), entries);
        QVERIFY(window.Window.Action("EnableHosts2")->isChecked());
    }

    void notWritable() {
        TUiHarness harness;
        // Denied before the window is built, so the controller reads the hosts file as unwritable
        // from its first state.
        harness.DenyWriting();
        TWindow window(harness);
        QVERIFY(!window.Find<QToolButton>("tbbEnable")->isEnabled());
        QVERIFY(!window.Window.Action("EnableHosts2")->isEnabled());
        QVERIFY(window.Window.Action("RunasAdministrator1")->isVisible());
        QVERIFY(window.Find<QFrame>("pnlRunAsAdmin")->isVisible());
        QVERIFY(window.Find<QPushButton>("btRunAsAdmin")->isEnabled());
        // With writing denied, Ctrl+H must not switch the files.
        QTest::keyClick(&window.Window, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(!std::filesystem::exists(harness.DisabledFile()));
    }

    void keyboard() {
        TUiHarness harness;
        TWindow window(harness);
        QVERIFY(harness.WaitForCount());
        QApplication::setActiveWindow(&window.Window);
        // Tab reaches every control.
        QSet<QString> reached;
        QWidget* start = QApplication::focusWidget();
        // Twelve presses give focus room to visit each of the five controls checked below; when
        // nothing has focus yet, the key goes to the window itself.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window.Window, Qt::Key_Tab);
            if (QApplication::focusWidget()) reached << QApplication::focusWidget()->objectName();
        }
        (void)start;
        for (const char* name : {"tbbEnable", "lnkHostnameCount", "btEditor", "btBackupManager", "btOptions"})
            QVERIFY2(reached.contains(name), name);
        // Enter on a focused button presses it.
        auto* options = window.Find<QPushButton>("btOptions");
        options->setFocus();
        QTest::keyClick(options, Qt::Key_Return);
        // The Options button leads to the not-available message for Preferences, which shows that
        // Return pressed the button.
        QCOMPARE(Q(harness.Messages->Shown.back().Instruction), Q(NotAvailableText("Preferences")));

        // Enter on the count link follows it.
        std::filesystem::remove(harness.EnabledFile());
        // Recounting after the removal turns the count label back into the create link.
        window.Controller.CountHostnames();
        auto* link = window.Find<QLabel>("lnkHostnameCount");
        link->setFocus();
        // Tab inside a label with a link moves focus onto the link, so Return then activates it.
        QTest::keyClick(link, Qt::Key_Tab);  // into the label's link
        QSignalSpy activated(link, &QLabel::linkActivated);
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QVERIFY(std::filesystem::exists(harness.EnabledFile()));
    }

    void menuItemsStillToComeSaySo() {
        TUiHarness harness;
        TWindow window(harness);
        for (const char* name : {"ExportHosts1", "About2", "FlushDNSCache1", "ManageBackups1"}) {
            window.Window.Action(name)->trigger();
            QVERIFY2(Q(harness.Messages->Shown.back().Instruction).endsWith("is not available in this version."), name);
        }
        // Exactly four messages means each action showed one message and none showed two.
        QCOMPARE(harness.Messages->Shown.size(), std::size_t(4));
    }

    void noTextClipsInLargerFonts() {
        QFont large = QApplication::font();
        // The font is doubled before the harness and window exist, so every widget is laid out at
        // the larger size.
        large.setPointSizeF(large.pointSizeF() * 2);
        QApplication::setFont(large);
        TUiHarness harness;
        harness.DenyWriting();  // the Run as Administrator panel too
        TWindow window(harness);
        QVERIFY(harness.WaitForCount());
        for (auto* label : window.Window.findChildren<QLabel*>()) {
            // Hidden labels and word-wrapped labels are skipped, since only visible single-line
            // text can clip.
            if (!label->isVisible() || label->wordWrap()) continue;
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        }
        for (auto* button : window.Window.findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
        }
        // The application font is shared by every later test, so it is put back.
        QApplication::setFont(QFont());
    }

    void dispatcherKeepsThePostingOrderAcrossThreads() {
        auto dispatcher = std::make_shared<TUiDispatcher>();
        std::vector<int> order;
        bool ranInsidePost = false;
        dispatcher->Post([&] { order.push_back(0); });
        // True here would mean Post ran the work inside the call instead of queueing it.
        ranInsidePost = !order.empty();
        {
            // Each thread posts after the previous one's post: the order is the posting order.
            for (int i = 1; i <= 4; ++i) std::jthread([&, i] { dispatcher->Post([&, i] { order.push_back(i); }); });
        }
        dispatcher->Post([&] { order.push_back(5); });
        QVERIFY(!ranInsidePost);
        // qWaitFor processes events, which lets the queued work run on this thread, for up to 5000
        // ms.
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 6; }, 5000));
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
};

}  // namespace lodestar

QTEST_MAIN(lodestar::TMainWindowTest)
#include "MainWindowTest.moc"
