#pragma once
// The main window of a normal start, put together: the controller on the factory's shared
// objects with the windows' seams, and the window over it.

#include <chrono>
#include <memory>
#include <string>

#include "platform/SingleInstance.h"
#include "settings/LodestarFactory.h"
#include "ui/MainWindowController.h"
#include "ui/frmMain.h"

namespace lodestar {

struct TMainWindowRun {
    std::unique_ptr<TMainWindowController> Controller;
    std::unique_ptr<TfrmMain> Window;
};

// AInstances may be null (no instance check); AWriteNothing for pictures and measurements.
TMainWindowRun CreateMainWindowRun(ILodestarFactory& AFactory, std::shared_ptr<ISingleInstance> AInstances,
                                   std::string AProgramPath, bool AWriteNothing);

// How quickly the window starts, in milliseconds from AStart: shown, host names counted, and the
// longest time the GUI thread kept a 10 ms timer waiting meanwhile.
struct TStartupFigures {
    double ShownMs = -1;
    double CountedMs = -1;  // -1: the count did not end in time
    double LongestStallMs = 0;
    bool CountingWhenShown = false;  // the window came up saying "Counting..."
};

// Shows the window (FinalizeInit done) and runs the event loop until the start-up count has
// ended, at most ALimit.
TStartupFigures ShowUntilCounted(TMainWindowRun& ARun, std::chrono::steady_clock::time_point AStart,
                                 std::chrono::milliseconds ALimit);

}  // namespace lodestar
