/*
 * Builds the main window and its controller, and measures how start-up goes. CreateMainWindowRun
 * makes the message presenter without an owner, because the window needs the controller and the
 * controller needs the presenter. The window is then made over the controller and set as the
 * presenter's owner. ShowUntilCounted shows the window in a local event loop. It records when the
 * show was handled, whether counting was under way then, the longest GUI-thread stall, and when
 * counting ended. The loop stops when counting ends or the time limit passes.
 */
#include "app/MainWindowRun.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/Elevation.h"
#include "ui/QtMessagePresenter.h"
#include "ui/QtProgramLauncher.h"
#include "ui/UiDispatcher.h"
#include "ui/WindowOpener.h"

namespace lodestar {
namespace {

using TClock = std::chrono::steady_clock;

// Elapsed steady-clock time since start, in fractional milliseconds.
double MsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

}  // namespace

TMainWindowRun CreateMainWindowRun(ILodestarFactory& AFactory, std::shared_ptr<ISingleInstance> AInstances,
                                   std::string AProgramPath, bool AWriteNothing) {
    auto presenter = std::make_shared<TQtMessagePresenter>(nullptr);
    TMainWindowRun run;
    run.Controller = std::make_unique<TMainWindowController>(
        AFactory, TMainWindowSeams{.Dispatcher = std::make_shared<TUiDispatcher>(),
                                   .Messages = presenter,
                                   .Windows = std::make_shared<TToolWindowOpener>(),
                                   .Launcher = std::make_shared<TQtProgramLauncher>(),
                                   .Elevation = MakeLinuxElevation(),
                                   .Instances = std::move(AInstances),
                                   .CreateTimer = CreateVellTimer,
                                   .ProgramPath = std::move(AProgramPath),
                                   .WriteNothing = AWriteNothing,
                                   .Diagnostics = nullptr});
    // The window is built over *run.Controller, so it can only be made after the controller
    // exists.
    run.Window = std::make_unique<TfrmMain>(*run.Controller);
    presenter->SetOwner(run.Window.get());
    return run;
}

TStartupFigures ShowUntilCounted(TMainWindowRun& ARun, TClock::time_point AStart, std::chrono::milliseconds ALimit) {
    TStartupFigures figures;
    QEventLoop loop;
    ARun.Window->show();
    // Shown once the event loop has handled the show.
    QTimer::singleShot(0, &loop, [&] {
        figures.ShownMs = MsSince(AStart);
        figures.CountingWhenShown = ARun.Controller->State().CountText == "Counting...";
    });
    // The lateness of a 10 ms timer is how long the GUI thread was busy with something else.
    constexpr auto kTick = std::chrono::milliseconds(10);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    auto last = TClock::now();
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const auto now = TClock::now();
        // For example, a tick that arrives 35 ms after the last gives 25 ms late; an early tick
        // gives a negative value, which max ignores.
        const double late = std::chrono::duration<double, std::milli>(now - last - kTick).count();
        figures.LongestStallMs = std::max(figures.LongestStallMs, late);
        last = now;
        // ShownMs >= 0 marks that the show callback has run, so counting that ends before the show
        // does not stop the loop.
        if (figures.ShownMs >= 0 && !ARun.Controller->Counting()) {
            figures.CountedMs = MsSince(AStart);
            loop.quit();
        }
    });
    ticker.start(kTick);
    // If counting never ends, this quits the loop after ALimit, and CountedMs keeps its initial
    // value.
    QTimer::singleShot(ALimit, &loop, &QEventLoop::quit);
    // The lambdas capture locals by reference; these stay valid because exec blocks until quit,
    // and the timers use the loop as their context.
    loop.exec();
    return figures;
}

}  // namespace lodestar
