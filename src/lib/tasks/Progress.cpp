/*
 * Implements the reporting progress value: each accepted value passes through CheckReport, which
 * recomputes the percentage and decides whether Report calls the handler. Report records the time
 * and value that later decisions compare against.
 */
#include "lib/tasks/Progress.h"

#include <cmath>
#include <utility>

namespace lodestar {

TVellProgress::TVellProgress(std::int64_t AMin, std::int64_t AMax, TVellProgressClock AClock)
    : FMin(AMin), FMax(AMax), FCurrent(AMin), FClock(std::move(AClock)) {}

void TVellProgress::Reset() {
    // Clearing the tick makes the next accepted value count as the first again.
    FTick.reset();
    FCurrent = FMin;
}

bool TVellProgress::SetCurrentValue(std::int64_t AValue) {
    if (AValue < FMin || AValue > FMax) return false;
    // Before the first report the same value may be set again, so the starting value itself can be
    // reported.
    if (FTick && AValue == FCurrent) return false;
    FCurrent = AValue;
    CheckReport();
    return true;
}

void TVellProgress::SetMax(std::int64_t AValue) {
    if (AValue == FMax) return;
    FMax = AValue;
    if (FMax < FMin) FMin = FMax;
    if (FCurrent > FMax) {
        if (FTick) {
            // Once reporting has begun, the clamped position goes through the normal check so the
            // handler hears of it; before that it is only stored.
            SetCurrentValue(FMax);
        } else {
            FCurrent = FMax;
        }
    }
}

void TVellProgress::SetMin(std::int64_t AValue) {
    if (AValue == FMin) return;
    FMin = AValue;
    if (FMax < FMin) FMin = FMax;
    if (FCurrent < FMin) {
        if (FTick) {
            SetCurrentValue(FMin);
        } else {
            FCurrent = FMin;
        }
    }
}

void TVellProgress::SetFloor(std::chrono::milliseconds AValue) {
    if (FCeiling >= AValue) FFloor = AValue;
}

void TVellProgress::SetCeiling(std::chrono::milliseconds AValue) {
    if (AValue >= FFloor) FCeiling = AValue;
}

void TVellProgress::CheckReport() {
    // The minimum is not subtracted: the percentage is of the maximum. An empty range (a
    // maximum of 0, such as a file without lines) is complete.
    FProgress = FMax == 0 ? 100.0 : static_cast<double>(FCurrent) / static_cast<double>(FMax) * 100.0;
    const auto now = FClock();
    // Normal mode with floor 250 ms and ceiling 1000 ms: after a report of 12.4, a value of 13.6
    // at 300 ms reports 13, while 13.2 reports nothing because it rose by less than one; at 1000
    // ms the exact value is reported.
    const double whole = std::trunc(FProgress);
    const double lastWhole = std::trunc(FLastProgress);
    if (!FTick || whole == 100.0 || FReport == ProgressReportAlways) {
        Report(FProgress, now);
    } else if (FReport == ProgressReportAbsolutePercentOnly) {
        if (whole != lastWhole) Report(whole, now);
    } else {
        const auto elapsed = now - *FTick;
        if (elapsed >= FCeiling) {
            Report(FProgress, now);
        } else if (elapsed >= FFloor && whole != lastWhole && FProgress - FLastProgress >= 1.0) {
            Report(whole, now);
        }
    }
}

// Without a handler nothing is recorded, so the next value again counts as the first.
void TVellProgress::Report(double AValue, std::chrono::steady_clock::time_point ANow) {
    if (!FOnProgress) return;
    // Recorded before the handler runs, so a handler reading GetTick sees this report.
    FTick = ANow;
    FLastProgress = AValue;
    FOnProgress(*this, AValue);
}

}  // namespace lodestar
