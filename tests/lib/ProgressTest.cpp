#include "lib/tasks/Progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace lodestar {
namespace {

using namespace std::chrono_literals;
using ::testing::DoubleNear;
using ::testing::Pointwise;

class ProgressTest : public ::testing::Test {
  protected:
    // A progress over AMax steps whose clock moves only when the test says so, recording what
    // it reports.
    TVellProgress& Make(std::int64_t AMax) {
        FProgress = std::make_unique<TVellProgress>(0, AMax, [this] { return FNow; });
        FProgress->SetOnProgress([this](IVellProgress&, double AValue) { FReports.push_back(AValue); });
        return *FProgress;
    }
    // Sets the value at the given time since the start.
    void At(std::chrono::milliseconds ATime, std::int64_t AValue) {
        FNow = std::chrono::steady_clock::time_point(ATime);
        FProgress->SetCurrentValue(AValue);
    }

    std::chrono::steady_clock::time_point FNow;
    std::unique_ptr<TVellProgress> FProgress;
    std::vector<double> FReports;
};

TEST_F(ProgressTest, NormalModeReportsTheFirstValueThrottledStepsExactValuesAndTheEnd) {
    TVellProgress& progress = Make(1000);
    progress.SetCeiling(1000ms);
    progress.SetFloor(500ms);
    At(0ms, 0);      // first value: at once
    At(100ms, 30);   // 3 %, before the floor
    At(500ms, 35);   // 3.5 %, floor reached and up by a whole percent: the whole number
    At(600ms, 60);   // before the floor again
    At(1100ms, 61);  // 6.1 %
    At(1700ms, 65);  // same whole percent
    At(2100ms, 66);  // a full second since the last report: the exact value
    At(2700ms, 71);  // whole percent changed, but only 0.5 above the last report
    At(2800ms, 80);
    At(2850ms, 1000);  // always the end
    EXPECT_THAT(FReports, Pointwise(DoubleNear(1e-9), std::vector<double>{0, 3, 6, 6.6, 8, 100}));
    EXPECT_EQ(progress.GetTick(), FNow);
}

TEST_F(ProgressTest, OtherModesReportEveryValueOrEveryWholePercent) {
    struct TCase {
        TVellProgressReport Mode;
        std::vector<double> Expected;
    };
    for (const TCase& c : {TCase{ProgressReportAlways, {0, 0.5, 1, 1.5, 2.5}},
                           TCase{ProgressReportAbsolutePercentOnly, {0, 1, 2}}}) {
        FReports.clear();
        Make(1000).SetReportProgress(c.Mode);
        for (std::int64_t value : {0, 5, 10, 15, 25}) At(0ms, value);
        EXPECT_THAT(FReports, Pointwise(DoubleNear(1e-9), c.Expected)) << c.Mode;
    }
}

TEST_F(ProgressTest, AcceptsOnlyNewValuesInRange) {
    TVellProgress& progress = Make(10);
    EXPECT_FALSE(progress.SetCurrentValue(11));
    EXPECT_FALSE(progress.SetCurrentValue(-1));
    EXPECT_TRUE(progress.SetCurrentValue(4));
    EXPECT_FALSE(progress.SetCurrentValue(4));
    progress.Reset();
    EXPECT_FALSE(progress.GetTick());
    EXPECT_EQ(progress.GetPosition(), 0);
    EXPECT_TRUE(progress.SetCurrentValue(0));  // nothing reported since the reset
}

TEST_F(ProgressTest, WithoutAHandlerNothingCountsAsReported) {
    TVellProgress progress(0, 10, [this] { return FNow; });
    EXPECT_TRUE(progress.SetCurrentValue(4));
    EXPECT_TRUE(progress.SetCurrentValue(4));
    EXPECT_FALSE(progress.GetTick());
    EXPECT_DOUBLE_EQ(progress.GetProgress(), 40);
}

TEST_F(ProgressTest, AnEmptyRangeIsComplete) {
    TVellProgress& progress = Make(100);
    progress.SetMax(0);
    EXPECT_TRUE(progress.SetCurrentValue(0));
    EXPECT_EQ(FReports, std::vector<double>{100});
}

TEST_F(ProgressTest, LimitsKeepTheirOrder) {
    TVellProgress& progress = Make(10);
    progress.SetCeiling(100ms);  // below the floor of 250
    EXPECT_EQ(progress.GetCeiling(), 1000ms);
    progress.SetFloor(2000ms);  // above the ceiling
    EXPECT_EQ(progress.GetFloor(), 250ms);
    progress.SetMin(50);  // the maximum is never moved
    EXPECT_EQ(progress.GetMin(), 10);
    EXPECT_EQ(progress.GetMax(), 10);
    EXPECT_EQ(progress.GetPosition(), 10);
    progress.SetMax(-5);  // a lower maximum takes the minimum with it
    EXPECT_EQ(progress.GetMin(), -5);
    EXPECT_EQ(progress.GetPosition(), -5);
    EXPECT_TRUE(FReports.empty());  // nothing had been reported, so the moves report nothing
}

TEST_F(ProgressTest, ALowerMaximumMovesAReportedPositionAndReportsIt) {
    TVellProgress& progress = Make(100);
    At(0ms, 50);
    progress.SetMax(40);
    EXPECT_EQ(progress.GetPosition(), 40);
    EXPECT_EQ(FReports, (std::vector<double>{50, 100}));
}

}  // namespace
}  // namespace lodestar
