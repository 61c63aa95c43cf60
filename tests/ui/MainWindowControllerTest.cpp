// The main window's behaviour without a window: the controller on the real hosts file manager in
// temporary folders, its seams scripted.

#include <QLocale>
#include <QTest>

#include "UiTesting.h"
#include "lib/cmdline/VellCommandLine.h"
#include "ui/ByteSize.h"
#include "ui/ShowDialog.h"

namespace lodestar {

namespace {

// How a test prepares the hosts file before the controller exists: removed, left as the harness
// made it, or switched off through the manager.
enum THostsSetup { hsMissing, hsEnabled, hsDisabled };

// hsEnabled needs no step, because the harness starts with an enabled file.
void Prepare(TUiHarness& harness, THostsSetup setup) {
    if (setup == hsMissing) std::filesystem::remove(harness.EnabledFile());
    if (setup == hsDisabled) harness.Factory->GetHostsFile()->SetEnabled(false);
}

// Instruction of the latest message, or empty when none was shown, so tests that expect silence
// compare with an empty string.
std::string Instruction(const TUiHarness& harness) {
    return harness.Messages->Shown.empty() ? std::string() : harness.Messages->Shown.back().Instruction;
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace

// Each private slot is a Qt test. A slot ending in _data supplies the rows for the slot of the
// same name, which reads them with QFETCH.
class TMainWindowControllerTest : public QObject {
    Q_OBJECT

  private slots:
    // Fixes the default locale so grouped numbers such as 1,234 read the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Flag values add up: smw is 2 and htb (or hide-taskbar-button) is 1, so both give 3. " htb"
    // with a space is not recognised. SHOW-FLAGS wins over SF. Flags are read without a valid mode
    // but ignored without SHOW.
    void commandLineSwitches_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("relayed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flags");
        QTest::newRow("none") << "" << false << int(lzmNone) << 0;
        QTest::newRow("case ignored") << "/SHOW:EDITOR" << false << int(lzmLodestarEditor) << 0;
        QTest::newRow("first of the modes") << "/show:backup-manager" << false << int(lzmBackupManager) << 0;
        QTest::newRow("resolver") << "/SHOW=dns-resolver" << false << int(lzmDNSResolver) << 0;
        QTest::newRow("from the main window") << "/SHOW:editor /SF:smw" << false << int(lzmLodestarEditor) << 2;
        QTest::newRow("unknown mode keeps none") << "/SHOW:bogus /SF:smw" << false << int(lzmNone) << 2;
        QTest::newRow("flags without SHOW") << "/SF:htb" << false << int(lzmNone) << 0;
        QTest::newRow("runs of commas") << "/SHOW:editor /SHOW-FLAGS:smw,,htb" << false << int(lzmLodestarEditor) << 3;
        QTest::newRow("long names") << "/SHOW:editor /SF:hide-taskbar-button" << false << int(lzmLodestarEditor) << 1;
        QTest::newRow("items not trimmed") << "/SHOW:editor \"/SF:smw, htb\"" << false << int(lzmLodestarEditor) << 2;
        QTest::newRow("SHOW-FLAGS before SF") << "/SHOW:editor /SF:htb /SHOW-FLAGS:smw" << false
                                              << int(lzmLodestarEditor) << 2;
        QTest::newRow("dash not read at start") << "-SHOW:editor" << false << int(lzmNone) << 0;
        QTest::newRow("dash read when relayed") << "-SHOW:editor" << true << int(lzmLodestarEditor) << 0;
        QTest::newRow("slash read when relayed") << "-d /SHOW:backup-manager" << true << int(lzmBackupManager) << 0;
    }
    // Direct lines go through the command line object; relayed lines go through
    // ParseRelayedShowRequest, which, per the rows, reads both dash and slash switches and skips
    // unknown ones such as -d.
    void commandLineSwitches() {
        QFETCH(QString, commandLine);
        QFETCH(bool, relayed);
        QFETCH(int, mode);
        QFETCH(int, flags);
        TShowRequest request;
        if (relayed) {
            request = ParseRelayedShowRequest(commandLine.toStdString(), "/usr/bin/lodestar");
        } else {
            // Built with "/" and ":=", and the "dash not read at start" row shows that a dash
            // switch is then not taken as SHOW.
            TVellCommandLine line("/", ":=");
            QVERIFY(line.SetCommandLine("/usr/bin/lodestar", commandLine.toStdString(), {}));
            request = ParseShowRequest(line);
        }
        QCOMPARE(int(request.Mode), mode);
        QCOMPARE(int(request.Flags), flags);
    }

    // Sizes up to 1024 stay in bytes, with locale grouping. Larger values are divided by 1024
    // while above 1024 and shown with up to two decimals. So 1536 is 1.5 KB, 1024*1024 stops at
    // 1,024 KB, and 1024*1024 + 349525 gives 1365.3 KB and then 1.33 MB. Negative sizes show as 0
    // bytes. PB is the last unit: 2^62 is 2^12 PB, so 4,096 PB.
    void byteSizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("negative") << qint64(-5) << "0 bytes" << "0 bytes";
        QTest::newRow("zero") << qint64(0) << "0 bytes" << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte" << "1 byte";
        QTest::newRow("below 1024") << qint64(1023) << "1023 bytes" << "1023 bytes";
        QTest::newRow("1024 is not divided") << qint64(1024) << "1,024 bytes" << "1.024 bytes";
        QTest::newRow("kilobytes") << qint64(1536) << "1.5 KB" << "1,5 KB";
        QTest::newRow("two decimals") << qint64(1024 * 1024 + 1024 * 1024 / 3) << "1.33 MB" << "1,33 MB";
        QTest::newRow("1024 KB") << qint64(1024) * 1024 << "1,024 KB" << "1.024 KB";
        QTest::newRow("at most petabytes") << (qint64(1) << 62) << "4,096 PB" << "4.096 PB";
    }
    void byteSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, english);
        QFETCH(QString, german);
        // German swaps the grouping and decimal marks; the unit words stay the same.
        QCOMPARE(Q(LocalByteSize(bytes, QLocale(QLocale::English, QLocale::UnitedStates))), english);
        QCOMPARE(Q(LocalByteSize(bytes, QLocale(QLocale::German, QLocale::Germany))), german);
    }

    // Rows: setup, whether the hosts folder may be written, the status text, whether the enable
    // switches can be used, and whether the switch shows enabled.
    void status_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("canSwitch");
        QTest::addColumn<bool>("checked");
        QTest::newRow("missing") << int(hsMissing) << true << "Hosts file not present." << false << false;
        QTest::newRow("missing, not writable") << int(hsMissing) << false << "Hosts file not present." << false << false;
        QTest::newRow("enabled") << int(hsEnabled) << true << "Hosts file is enabled." << true << true;
        QTest::newRow("enabled, not writable") << int(hsEnabled) << false << "Hosts file is enabled." << false << true;
        QTest::newRow("disabled") << int(hsDisabled) << true << "Hosts file is disabled." << true << false;
        QTest::newRow("disabled, not writable") << int(hsDisabled) << false << "Hosts file is disabled." << false
                                                << false;
    }
    void status() {
        QFETCH(int, setup);
        QFETCH(bool, writable);
        QFETCH(QString, status);
        QFETCH(bool, canSwitch);
        QFETCH(bool, checked);
        TUiHarness harness;
        Prepare(harness, THostsSetup(setup));
        // Denied before the controller exists, so its first state already sees it.
        if (!writable) harness.DenyWriting();
        auto& controller = harness.CreateController();
        controller.RefreshStatus();
        const auto& state = controller.State();
        QCOMPARE(Q(state.StatusText), status);
        // The switch needs both an existing file and write access.
        QCOMPARE(state.Controls.at("tbbEnable").Enabled, canSwitch);
        QCOMPARE(state.Controls.at("EnableHosts2").Enabled, canSwitch);
        QCOMPARE(state.Controls.at("EnableHosts2").Checked, checked);
        QCOMPARE(state.EnabledPicture, checked);
        // Export needs only an existing file, not write access.
        QCOMPARE(state.Controls.at("ExportHosts1").Enabled, setup != hsMissing);
        // Editing commands follow write access alone, even when the file is missing.
        for (const char* name : {"ScanHostsfile1", "FindDuplicates1", "DeleteComments1", "Optimize1", "ReplaceIP1",
                                 "N0to127", "N127to0", "Custom1", "ImportHosts1", "ExcludeItemsFromHostsFile1"})
            QVERIFY2(state.Controls.at(name).Enabled == writable, name);
        // The offer to run as administrator appears exactly when writing is denied.
        QCOMPARE(state.RunAsAdminVisible, !writable);
        QCOMPARE(state.Controls.at("RunasAdministrator1").Visible, !writable);
        if (setup == hsMissing)
            QCOMPARE(Q(state.CountText), QString("<a href=\"actionCreateHostsFile\">Create hosts file</a>"));
        // Root may write anything: no offer to become it.
        harness.Elevation->Elevated = true;
        // Refreshing after elevation shows RefreshStatus reads the elevation state again.
        controller.RefreshStatus();
        QVERIFY(!controller.State().RunAsAdminVisible);
    }

    // Updates need write access to the hosts file and to shared/update.cfg. If that file does not
    // exist yet, the right to create it in the folder is needed instead.
    void updaterMayBeUsed_data() {
        QTest::addColumn<bool>("hostsWritable");
        QTest::addColumn<bool>("configExists");
        QTest::addColumn<bool>("configWritable");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no update.cfg yet") << true << false << true << true;
        QTest::newRow("update.cfg writable") << true << true << true << true;
        QTest::newRow("update.cfg not writable") << true << true << false << false;
        QTest::newRow("shared folder closed") << true << false << false << false;
        QTest::newRow("hosts file not writable") << false << false << true << false;
    }
    void updaterMayBeUsed() {
        QFETCH(bool, hostsWritable);
        QFETCH(bool, configExists);
        QFETCH(bool, configWritable);
        QFETCH(bool, usable);
        TUiHarness harness;
        if (!hostsWritable) harness.DenyWriting();
        std::filesystem::create_directories(harness.Temp.Path() / "shared");
        const std::string config = harness.Temp.File("shared/update.cfg");
        if (configExists) harness.Temp.Write("shared/update.cfg", "x");
        if (!configWritable) {
            harness.Access->Deny(config, TAccessCheck::acWriteFile);
            // Denying the folder as well keeps update.cfg from being created anew, which makes the
            // rows without the file unusable.
            harness.Access->Deny(harness.Temp.File("shared") + "/", TAccessCheck::acCreateInFolder);
        }
        auto& controller = harness.CreateController();
        QCOMPARE(controller.State().Controls.at("CheckforUpdates1").Enabled, usable);
        // Import needs both the updater and write access to the hosts file.
        QCOMPARE(controller.State().Controls.at("ImportHosts1").Enabled, usable && hostsWritable);
    }

    // The names row counts 3: localhost, a.example and b.example, while the commented line is not
    // counted. The 1234 generated lines show the locale's grouping.
    void countTexts_data() {
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("text");
        std::string many;
        for (int i = 0; i < 1234; ++i) many += "0.0.0.0 host" + std::to_string(i) + ".example\n";
        QTest::newRow("names") << "127.0.0.1 localhost\n0.0.0.0 a.example b.example\n# 0.0.0.0 off.example\n"
                               << true << "3";
        QTest::newRow("grouped in the locale") << Q(many) << true << "1,234";
        QTest::newRow("empty") << "" << true << "0";
        QTest::newRow("unreadable") << "127.0.0.1 localhost\n" << false
                                    << "Access denied (<a href=\"actionRefreshHostnameCount\">try again</a>)";
    }
    void countTexts() {
        QFETCH(QString, hosts);
        QFETCH(bool, readable);
        QFETCH(QString, text);
        // The harness is built around this hosts content.
        TUiHarness harness(hosts.toStdString());
        // Only reading is denied, so the count fails with a try-again link while the size text is
        // still checked below.
        if (!readable) harness.Access->Deny(harness.EnabledFile(), TAccessCheck::acReadFile);
        auto& controller = harness.CreateController();
        // FinalizeInit starts counting at once. Until the count ends, the text is a placeholder
        // and the count command stays off.
        controller.FinalizeInit();
        QVERIFY(controller.Counting());
        QCOMPARE(Q(controller.State().CountText), QString("Counting..."));
        QVERIFY(!controller.State().Controls.at("CountHostnames1").Enabled);
        // Waits for the count to finish; the result is asserted so that a wait that gives up fails
        // the test.
        QVERIFY(harness.WaitForCount());
        QCOMPARE(Q(controller.State().CountText), text);
        QVERIFY(controller.State().Controls.at("CountHostnames1").Enabled);
        // The size text is the content's UTF-8 length, formatted for the locale.
        QCOMPARE(Q(controller.State().FileSizeText), Q(LocalByteSize(hosts.toUtf8().size())));
    }

    // With counting off at start, the count shows a dash while the size is still read; 48 bytes is
    // the size of the harness's default file.
    void countOffAtStart() {
        TUiHarness harness;
        harness.Factory->GetSettings().User().SetEnableCountOnStart(false);
        auto& controller = harness.CreateController();
        controller.FinalizeInit();
        QVERIFY(!controller.Counting());
        QCOMPARE(Q(controller.State().CountText), QString("-"));
        QCOMPARE(Q(controller.State().FileSizeText), QString("48 bytes"));
    }

    // Switching moves the file between its enabled and disabled names; the button hint names the
    // action the next press would take.
    void enableAndDisable() {
        TUiHarness harness;
        auto& controller = harness.CreateController();
        controller.FinalizeInit();
        QVERIFY(harness.WaitForCount());
        // EnableHosts2 and tbbEnable both toggle the state.
        controller.Execute("EnableHosts2");
        QVERIFY(Exists(harness.DisabledFile()));
        QCOMPARE(Q(controller.State().StatusText), QString("Hosts file is disabled."));
        QCOMPARE(Q(controller.State().EnableButtonHint), QString("Enable Hosts (Ctrl+H)"));
        controller.Execute("tbbEnable");
        QVERIFY(!Exists(harness.DisabledFile()));
        QCOMPARE(Q(controller.State().StatusText), QString("Hosts file is enabled."));
        QCOMPARE(Q(controller.State().EnableButtonHint), QString("Disable Hosts (Ctrl+H)"));
        // Each switch flushes the DNS caches, without asking for rights, on a task of its own.
        QVERIFY(QTest::qWaitFor([&] { return harness.Flusher->Calls().size() == 2; }, 20000));
        QCOMPARE(harness.Flusher->Calls(), std::vector<bool>({false, false}));
        // Not writable since the last refresh: nothing happens, and nothing is said, but the
        // commands show it at once.
        harness.DenyWriting();
        // Changes counts view updates, so a larger number proves the view was refreshed although
        // the file stayed as it was.
        const int changes = harness.View.Changes;
        controller.Execute("EnableHosts2");
        QVERIFY(!Exists(harness.DisabledFile()));
        QVERIFY(harness.Messages->Shown.empty());
        QVERIFY(harness.View.Changes > changes);
        QVERIFY(!controller.State().Controls.at("EnableHosts2").Enabled);
        // Still checked, because the file stayed enabled.
        QVERIFY(controller.State().Controls.at("EnableHosts2").Checked);
        QVERIFY(controller.State().RunAsAdminVisible);
    }

    void links() {
        TUiHarness harness;
        Prepare(harness, hsMissing);
        auto& controller = harness.CreateController();
        controller.RefreshStatus();
        controller.OpenLink("ACTIONCREATEHOSTSFILE");  // targets compare ignoring case
        QVERIFY(Exists(harness.EnabledFile()));
        QCOMPARE(Q(controller.State().StatusText), QString("Hosts file is enabled."));
        QVERIFY(controller.State().Controls.at("tbbEnable").Enabled);  // enabled again once there is a file
        QVERIFY(controller.Counting());  // the change was told, and the count follows it
        QVERIFY(harness.WaitForCount());
        bool number = false;
        QVERIFY(Q(controller.State().CountText).toInt(&number) > 0 && number);

        // With the file gone, the refresh link shows the create link in place of a count.
        std::filesystem::remove(harness.EnabledFile());
        controller.OpenLink(std::string(kActionRefreshHostnameCount));
        QCOMPARE(Q(controller.State().CountText), QString("<a href=\"actionCreateHostsFile\">Create hosts file</a>"));
        // The update link gives the same not-available message as the command.
        controller.OpenLink(std::string(kActionCheckForHostsUpdates));
        QCOMPARE(Q(Instruction(harness)), Q(NotAvailableText("Check for Updates")));

        // A folder that is gone cannot take the file: the failure is said, with its reason.
        std::filesystem::remove_all(harness.HostsFolder());
        controller.OpenLink(std::string(kActionCreateHostsFile));
        QCOMPARE(Q(Instruction(harness)), QString("Operation failed."));
        QVERIFY(harness.Messages->Shown.back().Content.starts_with("Reason: "));
        QCOMPARE(harness.Messages->Shown.back().Icon, TTaskMessageIcon::tmiError);
    }

    // Each row pairs a command name with the feature its message names; several names share one
    // feature.
    void notAvailable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("feature");
        const std::pair<const char*, const char*> rows[] = {
            {"LodestarEditor1", "Lodestar Editor"},
            {"OpenHosts2", "Lodestar Editor"},
            {"btEditor", "Lodestar Editor"},
            {"ManageBackups1", "Backup Manager"},
            {"btBackupManager", "Backup Manager"},
            {"Options1", "Preferences"},
            {"btOptions", "Preferences"},
            {"ExportHosts1", "Export Hosts"},
            {"ScanHostsfile1", "Scan Hosts file"},
            {"FindDuplicates1", "Find Duplicates"},
            {"DeleteComments1", "Delete Comments"},
            {"N0to127", "Replace IP"},
            {"N127to0", "Replace IP"},
            {"Custom1", "Replace IP"},
            {"Optimize1", "Rearrange Hosts"},
            {"ExclusionList1", "Exclusion List"},
            {"ExcludeItemsFromHostsFile1", "Exclude Items Now"},
            {"CheckforUpdates1", "Check for Updates"},
            {"ManageSites1", "Manage Update Sources"},
            {"ImportHosts1", "Import Hosts"},
            {"FlushDNSCache1", "Flush DNS Cache"},
            {"DNSClientService1", "DNS Client Service"},
            {"AdditionalInformation1", "Troubleshooting Information"},
            {"ReportBug1", "Report Bug"},
            {"About2", "About Lodestar"},
            {"FileProperties1", "Properties"},
            {"InWindowsExplorer1", "Open Hosts Folder"},
            {"InCommandPrompt1", "Open Hosts Folder"},
            {"ResolveHostName2", "Resolve Hostname"},
            {"VisitWebsite1", "Visit Website"},
        };
        // Rows are named by command, so a failing row names it.
        for (const auto& [name, feature] : rows) QTest::newRow(name) << name << feature;
    }
    void notAvailable() {
        QFETCH(QString, name);
        QFETCH(QString, feature);
        TUiHarness harness;
        auto& controller = harness.CreateController();
        // Each of these commands shows exactly one message, titled Lodestar.
        controller.Execute(name.toStdString());
        QCOMPARE(harness.Messages->Shown.size(), std::size_t(1));
        QCOMPARE(Q(Instruction(harness)), feature + " is not available in this version.");
        QCOMPARE(Q(harness.Messages->Shown.back().Title), QString("Lodestar"));
        // These commands are expected to be hidden in every run.
        for (const char* hidden : {"Parapet1", "HelpTopics1", "WhatsNew1", "InPowershell1", "InTotalCommander1"})
            QVERIFY2(!controller.State().Controls.at(hidden).Visible, hidden);
    }

    // The custom editor is started as a program; the text editor setting opens the file instead.
    void openForEditing() {
        TUiHarness harness;
        auto& user = harness.Factory->GetSettings().User();
        // /bin/true exists, so the setter accepts it, and it exits at once.
        QVERIFY(user.SetCustomEditorPath("/bin/true"));
        user.SetUseCustomEditor(TDefaultHostsEditor::dheCustomEditor);
        auto& controller = harness.CreateController();
        controller.Execute("OpenHosts2");
        // The custom editor is given the enabled file as its only argument.
        QCOMPARE(harness.Launcher->Started.back(), (std::vector<std::string>{"/bin/true", harness.EnabledFile()}));

        // Disabled: asked first; No starts nothing and leaves the file off.
        harness.Factory->GetHostsFile()->SetEnabled(false);
        // One scripted answer, No, for the question btEditor asks about the disabled file.
        harness.Messages->Answers = {TTaskMessageResult::tmrNo};
        controller.Execute("btEditor");
        QCOMPARE(harness.Messages->Shown.back().Buttons, TTaskMessageButtons::tmbYesNo);
        // Still one start, because No launched nothing.
        QCOMPARE(harness.Launcher->Started.size(), std::size_t(1));
        QVERIFY(Exists(harness.DisabledFile()));
        // Yes enables it, then starts the editor on it.
        controller.Execute("btEditor");
        QVERIFY(!Exists(harness.DisabledFile()));
        QCOMPARE(harness.Launcher->Started.size(), std::size_t(2));

        // A failed start says so, with the file.
        harness.Launcher->Failure = "No such file";
        controller.Execute("OpenHosts2");
        QCOMPARE(Q(Instruction(harness)), QString("The editor could not be started."));
        QVERIFY(harness.Messages->Shown.back().Content.find(harness.EnabledFile()) != std::string::npos);

        // With the text editor setting, the file is opened rather than passed to a program;
        // OpenHostswithTextEditor1 opens it as well.
        user.SetUseCustomEditor(TDefaultHostsEditor::dheTextEditor);
        harness.Launcher->Failure.clear();
        controller.Execute("OpenHosts2");
        QCOMPARE(harness.Launcher->Opened.back(), harness.EnabledFile());
        controller.Execute("OpenHostswithTextEditor1");
        QCOMPARE(harness.Launcher->Opened.size(), std::size_t(2));
    }

    // A tool window requested for start opens on a timer with interval 1 after the window is
    // shown, not during showing. The request is then cleared, so the timer fires once and a second
    // WindowShown starts no new timer.
    void deferredToolWindow() {
        TUiHarness harness;
        auto& controller = harness.CreateController();
        controller.SetShowDialog(lzmLodestarEditor);
        controller.WindowShown();
        QCOMPARE(harness.Timers.size(), std::size_t(1));
        QCOMPARE(harness.Timers[0]->Interval(), 1);
        QVERIFY(harness.Windows->Opened.empty());  // not while the window is being shown
        QVERIFY(harness.Timers[0]->Tick());
        QCOMPARE(harness.Windows->Opened, std::vector<TToolWindow>{TToolWindow::twEditor});
        QCOMPARE(controller.ShowDialog(), lzmNone);
        QVERIFY(!harness.Timers[0]->Tick());  // once
        controller.WindowShown();
        QCOMPARE(harness.Timers.size(), std::size_t(1));
    }

    // Relayed switches for absent features answer with the not-available message, and SHOW also
    // opens its tool window. A leading executable path is skipped. Unknown arguments say nothing,
    // and while a modal window is open nothing is said or opened.
    void relays_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("opened");
        QTest::newRow("duplicates") << QStringList{"-d"} << false
                                    << Q(NotAvailableText("Removing duplicates from the command line")) << -1;
        QTest::newRow("backup") << QStringList{"-b"} << false
                                << Q(NotAvailableText("Creating a backup from the command line")) << -1;
        QTest::newRow("editor") << QStringList{"/SHOW:editor"} << false << Q(NotAvailableText("Lodestar Editor"))
                                << int(TToolWindow::twEditor);
        QTest::newRow("backup manager") << QStringList{"-SHOW:Backup-Manager"} << false
                                        << Q(NotAvailableText("Backup Manager")) << int(TToolWindow::twBackupManager);
        QTest::newRow("executable first") << QStringList{"/usr/bin/lodestar", "-d"} << false
                                          << Q(NotAvailableText("Removing duplicates from the command line")) << -1;
        QTest::newRow("while modal") << QStringList{"-d"} << true << QString() << -1;
        QTest::newRow("nothing known") << QStringList{"-x", "words"} << false << QString() << -1;
    }
    void relays() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, modal);
        QFETCH(QString, said);
        QFETCH(int, opened);
        TUiHarness harness;
        auto& controller = harness.CreateController();
        harness.View.Modal = modal;
        TInstanceMessage message;
        for (const auto& argument : arguments) message.Arguments.push_back(argument.toStdString());
        // The message carries only arguments, so it must not restore the window.
        controller.HandleInstanceMessage(message);
        QCOMPARE(Q(Instruction(harness)), said);
        QCOMPARE(harness.Windows->Opened.size(), std::size_t(opened >= 0 ? 1 : 0));
        if (opened >= 0) QCOMPARE(int(harness.Windows->Opened[0]), opened);
        // A restore message brings the window back once, whatever came before.
        controller.HandleInstanceMessage({.Restore = true, .Arguments = {}});
        QCOMPARE(harness.View.Restores, 1);
    }

    // A relay arriving while a message is open is dropped, so only the first message is shown.
    void relayWhileAMessageIsOpen() {
        TUiHarness harness;
        auto& controller = harness.CreateController();
        harness.Messages->WhileShown = [&] {
            // Cleared first, so the callback cannot fire again for a message it causes itself.
            harness.Messages->WhileShown = nullptr;
            controller.HandleInstanceMessage({.Restore = false, .Arguments = {"-d"}});
        };
        controller.HandleInstanceMessage({.Restore = false, .Arguments = {"-b"}});
        QCOMPARE(harness.Messages->Shown.size(), std::size_t(1));
    }

    // An exit code of 126 is read as authorisation not given; any other ending names its code.
    void runAsAdministrator_data() {
        QTest::addColumn<QString>("startError");
        QTest::addColumn<bool>("adminAnswers");
        QTest::addColumn<int>("exitCode");  // -1: still running
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pkexec missing") << "pkexec is not installed." << false << -1 << false
                                        << "pkexec is not installed.";
        QTest::newRow("the admin instance answers") << "" << true << -1 << true << "";
        QTest::newRow("password dialog dismissed") << "" << false << 126 << false
                                                   << "The administrator's authorisation was not given.";
        QTest::newRow("ended otherwise") << "" << false << 1 << false
                                         << "Lodestar as administrator ended (exit code 1).";
    }
    void runAsAdministrator() {
        QFETCH(QString, startError);
        QFETCH(bool, adminAnswers);
        QFETCH(int, exitCode);
        QFETCH(bool, closed);
        QFETCH(QString, reason);
        TUiHarness harness;
        harness.DenyWriting();
        // A non-empty StartError makes the start itself fail, so no timer is used.
        harness.Elevation->StartError = startError.toStdString();
        auto& controller = harness.CreateController();
        QVERIFY(controller.State().RunAsAdminVisible);
        controller.Execute("btRunAsAdmin");
        // The elevated copy is started with the executable path alone.
        QCOMPARE(harness.Elevation->LastCommand, std::vector<std::string>{"/usr/bin/lodestar"});
        if (startError.isEmpty()) {
            // Waiting without blocking: the controls stay off while the elevated copy starts.
            QVERIFY(controller.Elevating());
            QVERIFY(!controller.State().Controls.at("RunasAdministrator1").Enabled);
            QVERIFY(!controller.State().Controls.at("btRunAsAdmin").Enabled);
            // First tick: nothing has ended and no instance has answered, so the window stays open
            // and waiting goes on.
            QVERIFY(harness.Timers.back()->Tick());
            QCOMPARE(harness.View.Closes, 0);
            // Then either the admin instance answers, which closes this window, or the process
            // ends with its code, which stops waiting and shows the reason.
            harness.Instances->AdminAnswers = adminAnswers;
            harness.Elevation->Process->Ended = exitCode >= 0;
            harness.Elevation->Process->ExitCode = exitCode;
            QVERIFY(harness.Timers.back()->Tick());
        }
        QCOMPARE(harness.View.Closes, closed ? 1 : 0);
        if (closed) return;
        QCOMPARE(Q(Instruction(harness)), QString("Lodestar could not be started as administrator."));
        QCOMPARE(Q(harness.Messages->Shown.back().Content), reason);
        QVERIFY(!controller.Elevating());
        // After a failure the controls come back on, including ManageSites1.
        QVERIFY(controller.State().Controls.at("btRunAsAdmin").Enabled);
        QVERIFY(controller.State().Controls.at("ManageSites1").Enabled);
    }

    // On shutdown with the file disabled and the setting on, a writable file is enabled here and
    // the caches are flushed once. If the file is not writable and a user is present, they are
    // asked, and yes starts an elevated run with the folders. At logout nobody is asked and the
    // reason goes to diagnostics. A writeNothing run changes nothing and writes no settings.
    void enableHostsOnExit_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("userPresent");
        QTest::addColumn<bool>("writeNothing");
        QTest::addColumn<bool>("agrees");    // to enabling it as administrator
        QTest::addColumn<int>("exitCode");   // of the elevated run; -1: pkexec missing
        QTest::addColumn<bool>("enabledHere");
        QTest::addColumn<bool>("elevated");  // an elevated run was tried
        QTest::addColumn<QString>("told");   // why it stays disabled
        QTest::newRow("enabled again") << true << true << true << false << true << 0 << true << false << "";
        QTest::newRow("setting off") << false << true << true << false << true << 0 << false << false << "";
        QTest::newRow("not writable: enabled as administrator")
            << true << false << true << false << true << 0 << false << true << "";
        QTest::newRow("not writable: authorisation refused")
            << true << false << true << false << true << 126 << false << true
            << "The administrator's authorisation was not given.";
        QTest::newRow("not writable: the elevated run failed")
            << true << false << true << false << true << 3 << false << true
            << "Lodestar as administrator could not enable it (exit code 3).";
        QTest::newRow("not writable: pkexec missing")
            << true << false << true << false << true << -1 << false << true << "pkexec is not installed.";
        QTest::newRow("not writable: the user declines") << true << false << true << false << false << 0 << false
                                                         << false << "";
        QTest::newRow("not writable, at logout: nobody is asked")
            << true << false << false << false << true << 0 << false << false << "run Lodestar as Administrator";
        QTest::newRow("a picture run changes nothing") << true << true << true << true << true << 0 << false << false
                                                       << "";
    }
    void enableHostsOnExit() {
        QFETCH(bool, setting);
        QFETCH(bool, writable);
        QFETCH(bool, userPresent);
        QFETCH(bool, writeNothing);
        QFETCH(bool, agrees);
        QFETCH(int, exitCode);
        QFETCH(bool, enabledHere);
        QFETCH(bool, elevated);
        QFETCH(QString, told);
        TUiHarness harness;
        harness.Factory->GetSettings().Global().SetEnableHostsOnExit(setting);
        harness.Factory->GetHostsFile()->SetEnabled(false);
        if (!writable) harness.DenyWriting();
        // -1 stands for a failed start rather than a process that ended.
        if (exitCode < 0) harness.Elevation->StartError = "pkexec is not installed.";
        harness.Elevation->Process->ExitCode = exitCode;
        // One answer, used only by the rows that ask.
        harness.Messages->Answers.push_back(agrees ? TTaskMessageResult::tmrYes : TTaskMessageResult::tmrNo);
        auto& controller = harness.CreateController(writeNothing);
        // false stands for a session ending, when no message can be answered.
        controller.Shutdown(userPresent);
        QCOMPARE(!Exists(harness.DisabledFile()), enabledHere);
        // One flush exactly when the file was enabled in this process.
        QCOMPARE(harness.Flusher->Calls().size(), std::size_t(enabledHere));
        QCOMPARE(harness.Elevation->Starts, elevated ? 1 : 0);
        if (elevated)
            QCOMPARE(harness.Elevation->LastCommand,
                     std::vector<std::string>({"/usr/bin/lodestar", "--enable-hosts", "--hosts-dir", harness.HostsFolder(),
                                               "--shared-dir", harness.Temp.File("shared") + "/", "--user-dir",
                                               harness.Temp.File("user") + "/"}));
        // Someone who may not write the file is asked first, while a user is there to answer.
        const bool asked = !writable && userPresent && setting && !writeNothing;
        QCOMPARE(!harness.Messages->Shown.empty() && harness.Messages->Shown.front().Instruction == "The hosts file is disabled.",
                 asked);
        // The reason it stays disabled may go to diagnostics or to a message; both are joined so
        // either counts, and an empty told requires both to be silent.
        std::string why = harness.Diagnostics.str();
        for (const auto& message : harness.Messages->Shown)
            if (message.Instruction == "The hosts file stays disabled.") why += message.Content;
        QCOMPARE(why.empty(), told.isEmpty());
        QVERIFY(why.find(told.toStdString()) != std::string::npos);
        // The user settings file is written on shutdown unless writeNothing is set.
        QCOMPARE(Exists(harness.Temp.File("user/lz.ini")), !writeNothing);
    }
};

}  // namespace lodestar

// QTEST_MAIN builds the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(lodestar::TMainWindowControllerTest)
#include "MainWindowControllerTest.moc"
