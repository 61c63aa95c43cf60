// The program as users and scripts start it: real processes of lodestar on temporary folders
// (the tests run as root, who takes no folder from the environment: every folder is an argument).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>

#include "core/HostsFileManager.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/SingleInstance.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {

namespace {

// The program under test, at the path given at build time through LODESTAR_PATH.
const QString kProgram = QStringLiteral(LODESTAR_PATH);

// Temporary folders for a run, and the runtime folder of the instance sockets.
struct TRunFolders {
    TRunFolders() {
        // Each run gets its own hosts, shared, user and runtime folders under one temporary
        // folder, so no two runs see each other's files.
        for (const char* name : {"hosts", "shared", "user", "runtime"}) std::filesystem::create_directory(Temp.Path() / name);
        // The runtime folder is made owner-only. strangerIsRefused changes its owner afterwards.
        chmod(Runtime().c_str(), 0700);
        // Every run starts from the same two-line hosts file.
        Temp.Write("hosts/hosts", "127.0.0.1 localhost\n0.0.0.0 a.example\n");
    }
    std::string Runtime() const { return Temp.File("runtime"); }
    std::string Socket() const {
        // The socket a running instance keeps in <runtime>/lodestar/. Its name depends on whether
        // the test runs as root, the same choice OwnLevel makes.
        return Runtime() + "/lodestar/" +
               std::string(geteuid() == 0 ? kAdminModeSocket : kUserModeSocket);
    }
    QStringList Arguments(QStringList more) const {
        // Every data folder is passed as a switch, with the extra switches after them:
        // Arguments({"-d"}) gives the eight folder arguments followed by -d.
        return QStringList{"--hosts-dir",   Q(Temp.File("hosts")), "--shared-dir", Q(Temp.File("shared")),
                           "--user-dir",    Q(Temp.File("user")),  "--runtime-dir", Q(Runtime())} +
               more;
    }
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
    // The hosts file of the run, as the program sees it.
    std::unique_ptr<THostsFileManager> Hosts() const {
        // A new manager on each call, so nothing is carried over from an earlier call.
        return std::make_unique<THostsFileManager>(MakeLinuxPlatform(Temp.File("hosts")));
    }
    TTempFolder Temp;
};

QProcessEnvironment Environment(bool display) {
    // The child inherits the test's environment minus the display and runtime variables. It can
    // reach neither a real desktop nor a runtime folder other than the one passed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(name);
    // With display set, Qt's offscreen platform gives the program a display without a screen.
    // Without it, the program finds no display at all, which the "no display" case expects.
    if (display) environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

struct TRun {
    // Stays -1 when the process did not finish within the minute.
    int ExitCode = -1;
    QString Errors;
};

TRun Run(const QStringList& arguments, bool display = true) {
    QProcess process;
    process.setProcessEnvironment(Environment(display));
    process.start(kProgram, arguments);
    TRun run;
    // Waits up to 60 seconds. On a timeout the run reports ExitCode -1 and an empty error text.
    if (!process.waitForFinished(60000)) return run;
    // A crash also maps to -1, so it never matches an expected exit code.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TInstanceLevel OwnLevel() {
    // Root claims the admin level, and any other user the user level.
    return geteuid() == 0 ? TInstanceLevel::ilAdmin : TInstanceLevel::ilUser;
}

// The test's own instance, as a running Lodestar holds it.
struct TTestInstance {
    // folderOwner gives the instance folder to another user, as strangerIsRefused needs. By
    // default the test's own user owns it.
    explicit TTestInstance(const TRunFolders& folders, std::optional<unsigned> folderOwner = std::nullopt) {
        TInstanceFolder folder{.Folder = folders.Runtime() + "/lodestar/", .Owner = folderOwner.value_or(geteuid()),
                               .Problem = {}};
        Instances = MakeSingleInstance(folder, geteuid(), std::nullopt);
        // With a foreign owner the claim is made at user level; otherwise at the level the test's
        // own user gets.
        Claim = Instances->Claim(folderOwner ? TInstanceLevel::ilUser : OwnLevel());
        if (Claim.Listener)
            Claim.Listener->Listen(Dispatcher, [this](const TInstanceMessage& message) { Messages.push_back(message); });
    }
    bool WaitFor(std::size_t count) {
        // Runs the dispatcher until at least count messages have arrived; returns false after 20
        // seconds.
        return Dispatcher->RunUntil([&] { return Messages.size() >= count; }, std::chrono::seconds(20));
    }
    std::unique_ptr<ISingleInstance> Instances;
    TInstanceClaim Claim;
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::vector<TInstanceMessage> Messages;
};

// A running main window of lodestar, ended when the test ends.
struct TRunningLodestar {
    // Returns without waiting. Tests poll for the socket or the settings file to know the program
    // is up.
    explicit TRunningLodestar(const TRunFolders& folders, QStringList more = {}) {
        Process.setProcessEnvironment(Environment(true));
        Process.start(kProgram, folders.Arguments(more));
    }
    ~TRunningLodestar() {
        // Killed rather than asked to close, so a failed check never leaves a window behind.
        Process.kill();
        Process.waitForFinished();
    }
    QProcess Process;
};

}  // namespace

class TLodestarProcessTest : public QObject {
    Q_OBJECT

  private slots:
    void help() {
        QProcess process;
        process.start(kProgram, {"--help"});
        // --help needs neither folders nor a display, and its text must list the screenshot
        // switch.
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("--screenshot FILE"));
    }

    // Each row gives the switches, the expected exit code and a piece of the text expected on
    // standard error. The rows here end with 2 for a refused or malformed command line and with 1
    // for a start that cannot go on.
    void commandsThisVersionLacks_data() {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("-b") << QStringList{"-b"} << 2 << "-b is not available in this version.";
        QTest::newRow("-r with a start switch") << QStringList{"-r", "-t"} << 2 << "-r is not available";
        QTest::newRow("--install") << QStringList{"--install"} << 2 << "--install is not available";
        QTest::newRow("--uninstall --all") << QStringList{"--uninstall", "--all"} << 2 << "--uninstall is not available";
        QTest::newRow("the editor alone") << QStringList{"/SHOW:editor"} << 1 << "The editor is not available";
        QTest::newRow("the resolver alone") << QStringList{"/SHOW:DNS-Resolver", "/SF:htb"} << 1
                                            << "The host name resolver is not available";
        QTest::newRow("bad option") << QStringList{"--hosts-dir"} << 2 << "needs a folder";
        // No switches and no display: the main window cannot start.
        QTest::newRow("no display") << QStringList{} << 1 << "no display";
        QTest::newRow("unknown window") << QStringList{"--screenshot", "x.png", "--window", "bogus"} << 2
                                        << "no window named \"bogus\"";
    }
    void commandsThisVersionLacks() {
        QFETCH(QStringList, switches);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TRunFolders folders;
        // Run without a display, so every row ends before a window could appear.
        const TRun run = Run(folders.Arguments(switches), false);
        QCOMPARE(run.ExitCode, exitCode);
        QVERIFY2(run.Errors.contains(said), qPrintable(run.Errors));
        // Before any file: no settings, no instance, nothing in the data folders.
        QVERIFY(std::filesystem::is_empty(folders.Temp.Path() / "shared"));
        QVERIFY(std::filesystem::is_empty(folders.Temp.Path() / "user"));
    }

    void secondStartRelaysAndRestores() {
        TRunFolders folders;
        TTestInstance instance(folders);
        QVERIFY(instance.Claim.Listener);
        // No display needed to relay; the folders are the running instance's business.
        const TRun relay = Run({"--runtime-dir", QString::fromStdString(folders.Runtime()), "-d"}, false);
        QCOMPARE(relay.ExitCode, 0);
        QVERIFY(instance.WaitFor(2));
        // The relay sends the switches first, then a restore request as a second message.
        QCOMPARE(instance.Messages[0].Arguments, std::vector<std::string>{"-d"});
        QVERIFY(instance.Messages[1].Restore);
        // A bare start relays only the restore request.
        const TRun bare = Run({"--runtime-dir", QString::fromStdString(folders.Runtime())}, false);
        QCOMPARE(bare.ExitCode, 0);
        QVERIFY(instance.WaitFor(3));
        QVERIFY(instance.Messages[2].Restore);
        QCOMPARE(instance.Messages.size(), std::size_t(3));
        // -t starts anyway: past the relay, it needs a display.
        QCOMPARE(Run({"--runtime-dir", QString::fromStdString(folders.Runtime()), "-t"}, false).ExitCode, 1);
        // The -t start sent nothing to the instance.
        QCOMPARE(instance.Messages.size(), std::size_t(3));
    }

    void waitForProcess() {
        TRunFolders folders;
        TTestInstance instance(folders);
        QProcess sleeper;
        // A process that outlives the checks below. Its id is what lodestar is told to wait for.
        sleeper.start("sleep", {"600"});
        QVERIFY(sleeper.waitForStarted());
        QProcess lodestar;
        lodestar.setProcessEnvironment(Environment(false));
        lodestar.start(kProgram, {"--runtime-dir", QString::fromStdString(folders.Runtime()),
                                  QString("/WAITFORPROCESS:%1").arg(sleeper.processId()), "-d"});
        QVERIFY(lodestar.waitForStarted());
        // Held up until the process it waits for has ended.
        QVERIFY(!lodestar.waitForFinished(300));
        QVERIFY(instance.Messages.empty());
        sleeper.kill();
        sleeper.waitForFinished();
        // Once the awaited process has ended, lodestar relays and exits with 0.
        QVERIFY(lodestar.waitForFinished(20000));
        QCOMPARE(lodestar.exitCode(), 0);
        QVERIFY(instance.WaitFor(1));
        // A value that is no process id does not wait.
        QCOMPARE(Run({"--runtime-dir", QString::fromStdString(folders.Runtime()), "/WAITFORPROCESS:x1"}, false).ExitCode,
                 0);
    }

    void staleSocketAfterKill() {
        TRunFolders folders;
        {
            TRunningLodestar lodestar(folders);
            // The socket appears once the instance is up, and only then is the process killed.
            QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(folders.Socket()); }, 30000));
            ::kill(static_cast<pid_t>(lodestar.Process.processId()), SIGKILL);
            QVERIFY(lodestar.Process.waitForFinished());
        }
        QVERIFY(std::filesystem::exists(folders.Socket()));  // left behind
        // A new claim succeeds despite the socket left behind.
        TTestInstance instance(folders);
        QVERIFY(instance.Claim.Listener);
    }

    void twoStartsAtOnceMakeOneInstance() {
        TRunFolders folders;
        // Both starts race for the same runtime folder.
        TRunningLodestar first(folders);
        TRunningLodestar second(folders);
        // One of them relays to the other and ends; the other stays.
        QVERIFY(QTest::qWaitFor([&] {
            return first.Process.state() == QProcess::NotRunning || second.Process.state() == QProcess::NotRunning;
        }, 30000));
        // Whichever has stopped is the one that relayed, and it must have exited with 0.
        QProcess& ended = first.Process.state() == QProcess::NotRunning ? first.Process : second.Process;
        QProcess& running = &ended == &first.Process ? second.Process : first.Process;
        QCOMPARE(ended.exitCode(), 0);
        // The other is still running half a second later.
        QVERIFY(!running.waitForFinished(500));
        QCOMPARE(running.state(), QProcess::Running);
    }

    void strangerIsRefused() {
        if (geteuid() != 0) QSKIP("needs root to start a process of another user");
        if (QStandardPaths::findExecutable("setpriv").isEmpty()) QSKIP("setpriv is not installed");
        TRunFolders folders;
        constexpr unsigned kNobody = 65534;
        // The stranger reaches its own runtime folder inside the test's.
        chmod(folders.Temp.Path().c_str(), 0711);
        // 65534 is the usual uid and gid of the nobody user.
        QCOMPARE(chown(folders.Runtime().c_str(), kNobody, kNobody), 0);
        // The test's root instance in the stranger's folder accepts root and itself only.
        TTestInstance instance(folders, kNobody);
        QVERIFY(instance.Claim.Listener);
        QProcess stranger;
        stranger.setProcessEnvironment(Environment(false));
        // setpriv starts lodestar as nobody with no supplementary groups, relaying -d to the root
        // instance.
        stranger.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", kProgram,
                                              "--runtime-dir", QString::fromStdString(folders.Runtime()), "-d"});
        QVERIFY(stranger.waitForFinished(30000));
        // The stranger's start still exits with 0; the refusal shows only as a missing message.
        QVERIFY2(stranger.exitCode() == 0, stranger.readAllStandardError().constData());
        // Runs whatever was queued, so a delivered message would show up before the check below.
        instance.Dispatcher->DrainPending();
        QVERIFY(instance.Messages.empty());
    }

    void enableHostsAndEnd() {
        TRunFolders folders;
        // The file starts disabled.
        folders.Hosts()->SetEnabled(false);
        QVERIFY(!folders.Hosts()->GetEnabled());
        // What a user who may not write the file runs as administrator on exit: no display needed.
        for (int run = 0; run < 2; ++run) {
            const TRun enable = Run(folders.Arguments({"--enable-hosts"}), false);
            QVERIFY2(enable.ExitCode == 0, qPrintable(enable.Errors));
            QVERIFY(folders.Hosts()->GetEnabled());
        }
        // No instance folder was made: the switch does its work without claiming an instance.
        QVERIFY(!std::filesystem::exists(folders.Runtime() + "/lodestar"));
    }

    // A minimised start keeps the window reachable, and the end of the session (here SIGTERM, as
    // the login manager sends it) ends it as a logout: the position saved, the hosts file enabled
    // again as the settings ask by default.
    void minimisedStartThenSessionEnd() {
        TRunFolders folders;
        folders.Hosts()->SetEnabled(false);
        // -s makes the start minimised.
        TRunningLodestar lodestar(folders, {"-s"});
        QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(folders.Socket()); }, 30000));
        // The settings file in the user folder shows that the start has got as far as writing its
        // settings.
        QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(folders.Temp.File("user/lz.ini")); }, 30000));
        QCOMPARE(lodestar.Process.state(), QProcess::Running);
        // A bare second start relays to the minimised instance and leaves it running.
        const TRun bare = Run({"--runtime-dir", QString::fromStdString(folders.Runtime())}, false);
        QCOMPARE(bare.ExitCode, 0);
        QCOMPARE(lodestar.Process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(lodestar.Process.processId()), SIGTERM);
        QVERIFY(lodestar.Process.waitForFinished(30000));
        QCOMPARE(lodestar.Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lodestar.Process.exitCode(), 0);
        // The settings' default enables the hosts file again on this end.
        QVERIFY(folders.Hosts()->GetEnabled());
    }

    void screenshot() {
        TRunFolders folders;
        const std::string picture = folders.Temp.File("main.png");
        const TRun run = Run(folders.Arguments({"--screenshot", QString::fromStdString(picture)}), false);
        QCOMPARE(run.ExitCode, 0);
        // Timings that the screenshot run writes to standard error.
        for (const char* figure : {"window shown: ", "count done: ", "longest GUI-thread stall: "})
            QVERIFY2(run.Errors.contains(figure), qPrintable(run.Errors));
        const QImage image(QString::fromStdString(picture));
        QVERIFY(!image.isNull());
        // The picture must have the window's size: at least 336 pixels wide and taller than half
        // its width.
        QVERIFY(image.width() >= 336);
        QVERIFY(image.height() > image.width() / 2);
        // Nothing written besides the picture, and no instance.
        QVERIFY(std::filesystem::is_empty(folders.Temp.Path() / "shared"));
        QVERIFY(std::filesystem::is_empty(folders.Temp.Path() / "user"));
        QVERIFY(!std::filesystem::exists(folders.Runtime() + "/lodestar"));
        // An unwritable path ends the run with exit code 1.
        QCOMPARE(Run(folders.Arguments({"--screenshot", "/nonexistent/folder/x.png"}), false).ExitCode, 1);
    }
};

}  // namespace lodestar

// A main without a GUI application: the program under test, not the test, needs the display.
QTEST_GUILESS_MAIN(lodestar::TLodestarProcessTest)
#include "LodestarProcessTest.moc"
