/*
 * Turns the command line into one of several runs. Bad options, help, the picture mode and the
 * hosts-enabling mode each return early. A normal start first handles the slash switches: the
 * process wait, then the show request. It then refuses tool windows and maintenance switches this
 * version lacks, claims the single instance or relays to the running one, and checks for a
 * display. Only after that does it create the QApplication, wire the instance listener and the
 * session end, and run the event loop.
 */
#include "app/Startup.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "app/AppOptions.h"
#include "app/MainWindowRun.h"
#include "app/SessionEnd.h"
#include "lib/cmdline/VellCommandLine.h"
#include "platform/DataFolders.h"
#include "platform/Processes.h"
#include "platform/SingleInstance.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/HostsChangeFlush.h"
#include "ui/ShowDialog.h"
#include "ui/UiDispatcher.h"

namespace lodestar {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The upper bound for ShowUntilCounted when taking a picture, so a count that never ends still
// yields an image after a minute.
constexpr auto kScreenshotLimit = 60s;

// "/WAITFORPROCESS[:PID]": the parent without a value; a value that is no number from 0 to
// 4294967295 does not wait.
void WaitForProcessSwitch(const IVellCommandLine& ASlashSwitches) {
    std::string value;
    if (!ASlashSwitches.FindSwitchKeyPair("WAITFORPROCESS", value)) return;
    // The pid is parsed into 64 bits so that "4294967296" parses and is then refused by the range
    // check. "12a" is refused because ptr stops short of end.
    std::uint64_t pid = 0;
    if (value.empty()) {
        pid = ParentProcessId();
    } else {
        const auto* end = value.data() + value.size();
        const auto [ptr, error] = std::from_chars(value.data(), end, pid);
        if (error != std::errc() || ptr != end || pid > 0xFFFFFFFFu) return;
    }
    // A pid of 0, whether given or returned by ParentProcessId, means no wait.
    if (pid != 0) WaitForProcessEnd(static_cast<unsigned>(pid));
}

bool HasDisplay() {
    // Any one of the three variables with a non-empty value counts as a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::string ShowModeName(TLodestarShowDialog mode) {
    switch (mode) {
        case lzmBackupManager: return "The backup manager";
        case lzmLodestarEditor: return "The editor";
        case lzmDNSResolver: return "The host name resolver";
        case lzmNone: break;
    }
    // lzmNone gives an empty name, but the caller only asks for a name when the mode is not
    // lzmNone.
    return {};
}

int RunScreenshot(const TAppOptions& options, int argc, char** argv) {
    if (options.Window != "main") {
        std::cerr << "lodestar: no window named \"" << options.Window << "\" (known: main)\n";
        return 2;
    }
    // A picture needs no screen, and must not depend on the one there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto start = TClock::now();
    auto factory = MakeFactoryForFolders(options.Folders, MakeLinuxPlatform());
    // A picture run passes no instance object, so it neither claims nor relays, and true makes it
    // write nothing.
    auto run = CreateMainWindowRun(*factory, nullptr, ProgramPathOfProcess(), true);
    run.Controller->FinalizeInit();
    const TStartupFigures figures = ShowUntilCounted(run, start, kScreenshotLimit);
    // A figure of -1 means that step did not end within kScreenshotLimit, and the cast prints it
    // as -1.
    std::cerr << "window shown: " << static_cast<long>(figures.ShownMs) << " ms\n"
              << "count done: " << static_cast<long>(figures.CountedMs) << " ms\n"
              << "longest GUI-thread stall: " << static_cast<long>(figures.LongestStallMs) << " ms\n";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // grab, save or commit leaves any earlier file at that path as it was.
    QSaveFile file(QString::fromStdString(options.Screenshot));
    const QPixmap picture = run.Window->grab();
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        std::cerr << "lodestar: " << options.Screenshot << " could not be written: "
                  << file.errorString().toStdString() << "\n";
        return 1;
    }
    return 0;
}

// Run as root by a Lodestar that may not write the hosts file and ends with it disabled. Exit 0
// when the file is enabled afterwards, 3 when it could not be.
int EnableHostsFile(const TAppOptions& options) {
    auto factory = MakeFactoryForFolders(options.Folders, MakeLinuxPlatform());
    const auto hostsFile = factory->GetHostsFile();
    // A file that is already enabled is success with nothing written, so repeating the command
    // changes nothing.
    if (hostsFile->GetEnabled()) return 0;
    std::error_code error;
    if (!hostsFile->SetState(hfsEnabled, error)) {
        std::cerr << "lodestar: the hosts file could not be enabled" << (error ? ": " + error.message() : "") << "\n";
        return 3;
    }
    // When FlushAfterHostsChange returns something, each of its lines goes to stderr with the
    // program prefix; the exit code stays 0 either way.
    if (const auto flush = FlushAfterHostsChange(*factory, THostsChange::hcSwitched))
        for (const std::string& line : flush->Lines()) std::cerr << "lodestar: " << line << "\n";
    return 0;
}

}  // namespace

int RunLodestar(int argc, char** argv) {
    TAppOptions options;
    std::string error;
    // argv[0] is left out, so the options are every argument after the program.
    if (!ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "lodestar: " << error << "\nTry 'lodestar --help'.\n";
        return 2;
    }
    if (options.Help) {
        std::cout << kAppHelp;
        return 0;
    }
    if (!options.Screenshot.empty()) return RunScreenshot(options, argc, argv);
    if (options.EnableHosts) return EnableHostsFile(options);

    // Falls back to argv[0] when the process path cannot be found.
    const std::string program = ProgramPathOfProcess().empty() ? std::string(argv[0]) : ProgramPathOfProcess();
    // The same arguments are parsed twice: once for "/" switches and once for "-" switches, each
    // taking a value after ":" or "=".
    TVellCommandLine slashSwitches("/", ":=");
    slashSwitches.SetArguments(program, options.Arguments, {});
    WaitForProcessSwitch(slashSwitches);
    const TShowRequest show = ParseShowRequest(slashSwitches);
    TVellCommandLine dashSwitches("-", ":=");
    dashSwitches.SetArguments(program, options.Arguments, {});

    // A tool window is accepted only when the request also asks for the main window; it is then
    // opened from there through SetShowDialog.
    const bool viaMainWindow = show.Mode != lzmNone && (show.Flags & kShowFlagShowMainWindow);
    if (show.Mode != lzmNone && !viaMainWindow) {
        std::cerr << "lodestar: " << ShowModeName(show.Mode) << " is not available in this version.\n";
        return 1;
    }
    if (show.Mode == lzmNone) {
        for (const char* maintenance : {"b", "r", "-install", "-uninstall"}) {
            if (!dashSwitches.FindSwitch(maintenance)) continue;
            std::cerr << "lodestar: -" << maintenance << " is not available in this version.\n";
            return 2;
        }
    }

    // The instance check comes before any file: a second start only relays, display or not.
    const bool startHidden = dashSwitches.FindSwitch("s") || dashSwitches.FindSwitch("st");
    const bool startAnyway = dashSwitches.FindSwitch("t") || dashSwitches.FindSwitch("st");
    const TProcessFacts facts = ProcessFacts();
    std::shared_ptr<ISingleInstance> instances = MakeSingleInstance(
        ChooseInstanceFolder(facts, options.RuntimeDir), facts.Uid, InvokingUserId(facts));
    const TInstanceLevel level = facts.IsRoot ? TInstanceLevel::ilAdmin : TInstanceLevel::ilUser;
    TInstanceClaim claim = instances->Claim(level);
    // With -t or -st a further instance starts beside the running one; otherwise the arguments are
    // relayed and this process exits 0.
    if (claim.Running && !startAnyway) {
        instances->Relay(*claim.Running, options.Arguments);
        return 0;
    }
    // A failed claim does not stop the start: the instance object is dropped and the window runs
    // without one.
    if (!claim.Problem.empty()) {
        std::cerr << "lodestar: no single-instance check: " << claim.Problem << "\n";
        instances.reset();
    }
    if (!HasDisplay()) {
        std::cerr << "lodestar: no display to show the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM "
                     "are not set).\n";
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("Lodestar");
    QGuiApplication::setDesktopFileName("lodestar");
    auto factory = MakeFactoryForFolders(options.Folders, MakeLinuxPlatform());
    auto run = CreateMainWindowRun(*factory, instances, program, false);
    if (viaMainWindow) run.Controller->SetShowDialog(show.Mode);
    // Only a claim that won has a listener; messages from later starts reach the controller
    // through a TUiDispatcher.
    if (claim.Listener)
        claim.Listener->Listen(std::make_shared<TUiDispatcher>(),
                               [controller = run.Controller.get()](const TInstanceMessage& message) {
                                   controller->HandleInstanceMessage(message);
                               });
    // The lambda holds run by reference, which stays valid because run lives until RunLodestar
    // returns, after exec.
    OnSessionEnd(application, [&run] {
        run.Controller->Shutdown(false);
        run.Window->close();
    });
    // FinalizeInit comes before show or showMinimized, so the window first appears fully set up.
    run.Controller->FinalizeInit();
    // Without a tray icon (yet), a hidden start is a minimised one, so that the task bar and a
    // second start can still bring the window back.
    if (startHidden)
        run.Window->showMinimized();
    else
        run.Window->show();
    const int result = QApplication::exec();
    // claim was declared before run, so it would otherwise be destroyed after the controller;
    // resetting the listener here stops messages from reaching a destroyed controller.
    claim.Listener.reset();
    return result;
}

}  // namespace lodestar
