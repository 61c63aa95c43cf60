#include "core/HostnameCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/HostnameCounterWorker.h"
#include "core/HostsItemList.h"
#include "lib/tasks/TaskDispatcher.h"
#include "lib/TextTestFiles.h"
#include "support/HostsListTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr auto kLimit = 20s;
// With a report for every line, a file this long keeps its worker waiting on a full channel
// while the owner drains nothing.
constexpr int kMoreThanAChannel = 10 * static_cast<int>(kDefaultTaskChannelCapacity);

// Refuses reading one path and fails on another; allows everything else (the tests run as root,
// whom no permission stops).
class TTestFileAccess final : public IFileAccess {
  public:
    bool IsAllowed(const std::string& path, TAccessCheck) const override {
        if (path == Failing) throw std::runtime_error("access check failed");
        return path != Denied;
    }
    std::string Denied;
    std::string Failing;
};

// Counts its wake-ups, so that a test can tell when the worker has filled its channel.
class TCountingDispatcher final : public ITaskDispatcher {
  public:
    void Post(std::function<void()> AWork) override {
        ++Posted;
        Queue.Post(std::move(AWork));
    }
    TQueueDispatcher Queue;
    std::atomic<int> Posted = 0;
};

// Every call is AStep later than the one before; only the worker's thread calls it.
TVellProgressClock SteppingClock(std::chrono::milliseconds AStep) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, AStep] { return *now += AStep; };
}

const char* ErrorName(THostnameCounterError AError) {
    switch (AError) {
        case hceGenericError:
            return "generic";
        case hceCanceled:
            return "canceled";
        case hceFileNotFound:
            return "not found";
        case hceAccessDenied:
            return "denied";
    }
    return "?";
}

// The enabled names of the text loaded as a hosts item list, line by line as the reader gives them.
std::int64_t ModelCount(const std::filesystem::path& AFile) {
    const texttest::TReadOutcome outcome = texttest::ReadTextFile(AFile, kHostsTextReaderOptions);
    EXPECT_EQ(outcome.Result, TVellTextReadResult::trrCompleted) << AFile;
    THostsItemList list;
    Fill(list, outcome.Lines);
    int enabled = 0;
    list.CountHostnames(enabled);
    return enabled;
}

std::string GeneratedHosts(int ALines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(ALines) * 30);
    for (int i = 0; i < ALines; ++i) {
        text += "0.0.0.0 host";
        text += std::to_string(i);
        text += ".example\n";
    }
    return text;
}

class HostnameCounterTest : public ::testing::Test {
  protected:
    // A counter whose every event is written down as text ("progress 10", "result 3 idle",
    // "error canceled"); with progress handled only when AProgress is set.
    std::unique_ptr<THostnameCounter> MakeCounter(bool AProgress = false,
                                                  TVellProgressClock AClock = SteppingClock(0ms)) {
        auto counter = std::make_unique<THostnameCounter>(FDispatcher, FAccess, std::move(AClock));
        if (AProgress) {
            counter->SetOnProgress([this](IHostnameCounter&, double AProgress) {
                std::ostringstream text;
                text << "progress " << AProgress;
                FEvents.push_back(text.str());
            });
        }
        counter->SetOnResult([this](IHostnameCounter& ASender, std::int64_t ACount) {
            FEvents.push_back("result " + std::to_string(ACount) + (ASender.Counting() ? " busy" : " idle"));
        });
        counter->SetOnError([this](IHostnameCounter&, THostnameCounterError AError) {
            FEvents.push_back(std::string("error ") + ErrorName(AError));
        });
        return counter;
    }

    bool RunUntilIdle(const IHostnameCounter& ACounter) {
        return FDispatcher->RunUntil([&] { return !ACounter.Counting(); }, kLimit);
    }

    // Counts one file to its end and returns the events.
    std::vector<std::string> CountToEnd(const std::string& AFile) {
        FEvents.clear();
        auto counter = MakeCounter();
        EXPECT_TRUE(counter->Count(AFile));
        EXPECT_TRUE(RunUntilIdle(*counter));
        return FEvents;
    }

    std::shared_ptr<TQueueDispatcher> FDispatcher = std::make_shared<TQueueDispatcher>();
    std::shared_ptr<TTestFileAccess> FAccess = std::make_shared<TTestFileAccess>();
    TTempFolder FFolder;
    std::vector<std::string> FEvents;
};

TEST(HostnameCountTest, TrickyLinesCountAsTheModelCountsThem) {
    struct TCase {
        const char* Line;
        std::size_t Expected;
    };
    const TCase cases[] = {
        {"127.0.0.1 a.example b.example", 2},
        {"#127.0.0.1 a.example", 0},  // disabled entry
        {"# just text", 0},
        {"1.2.3.4", 0},
        {"300.1.1.1 a.example", 0},
        {"0.0.0.0 valid.example in/valid", 2},
        {"0.0.0.0 a b a", 3},
        {"0.0.0.0 a#b c", 1},
        {"0.0.0.0#note", 0},
        {"  \t0.0.0.0\ta.example\tb.example  ", 2},
        {"0.0.0.0 host\u00A0", 1},
        {"0.0.0.0 a\u2028b\u3000c", 3},
        {"\x01 0.0.0.0 a \x02", 1},  // control characters at the ends are trimmed
        {"0.0.0.0 a \x01 b", 0},     // a name of control characters only breaks the line
        {"0.0.0.0 a \x01x", 2},      // one with something else in it is a name
        {"0.0.0.0\x01 a", 0},        // the address is taken exactly as it stands
        {"foo bar", 0},
        {"::1 localhost ip6-localhost", 2},
        {"0 zero.example", 1},
        {"0.0.0.0 m\xC3\xBCnchen.example", 1},
        {"######", 0},
        {"", 0},
    };
    for (const TCase& test : cases) {
        THostsItemList list;
        list.AddItem(test.Line);
        int enabled = 0;
        list.CountHostnames(enabled);
        EXPECT_EQ(CountEnabledHostnames(test.Line), test.Expected) << test.Line;
        EXPECT_EQ(static_cast<std::size_t>(enabled), test.Expected) << test.Line;
    }
}

TEST_F(HostnameCounterTest, CountsWhatLoadingTheModelCounts) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LODESTAR_TESTDATA_DIR "/hostslists")) {
        // The smaller lists keep the suite fast.
        if (entry.path().extension() == ".hosts" && entry.file_size() < 512 * 1024)
            files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    // Line breaks of every kind, a byte order mark, names split by Unicode spaces.
    files.push_back(FFolder.Write("mixed",
                                  "\xEF\xBB\xBF"
                                  "0.0.0.0 a b\r\n#0.0.0.0 off\r0.0.0.0 c\u2028"
                                  "0.0.0.0 d\u00A0e\v::1 f\f\n300.1.1.1 g\n\n0.0.0.0 h"));
    files.push_back(FFolder.Write("empty", ""));
    for (const std::filesystem::path& file : files) {
        const std::int64_t expected = ModelCount(file);
        EXPECT_EQ(CountToEnd(file.string()),
                  std::vector<std::string>{"result " + std::to_string(expected) + " idle"})
            << file;
    }
}

TEST_F(HostnameCounterTest, DeliversProgressThenTheResultOnceIdle) {
    // A second passes between clock readings, so every line is reported exactly.
    auto counter = MakeCounter(true, SteppingClock(1s));
    const std::string file = FFolder.Write("ten", GeneratedHosts(9) + "#0.0.0.0 off\n");
    ASSERT_TRUE(counter->Count(file));
    EXPECT_TRUE(counter->Counting());
    EXPECT_FALSE(counter->Count(file));
    ASSERT_TRUE(RunUntilIdle(*counter));

    std::vector<std::string> expected;
    for (int percent = 0; percent <= 100; percent += 10)
        expected.push_back("progress " + std::to_string(percent));
    expected.push_back("result 9 idle");
    EXPECT_EQ(FEvents, expected);

    // A clock that stands still lets through only the first value and the final 100 %.
    auto still = MakeCounter(true, SteppingClock(0ms));
    FEvents.clear();
    ASSERT_TRUE(still->Count(file));
    ASSERT_TRUE(RunUntilIdle(*still));
    EXPECT_EQ(FEvents, (std::vector<std::string>{"progress 0", "progress 100", "result 9 idle"}));
}

TEST_F(HostnameCounterTest, CancellingMidwayEndsWithOneCancellationAndNoResult) {
    constexpr int kLines = 200'000;
    const std::string file = FFolder.Write("large", GeneratedHosts(kLines));
    // Every line reports, so the worker runs at most a channel's length ahead of the owner.
    auto counter = MakeCounter(false, SteppingClock(1s));
    counter->SetOnProgress([&](IHostnameCounter& ASender, double AProgress) {
        FEvents.push_back("progress");
        if (AProgress >= 5 && !ASender.IsCancelling()) ASender.Cancel(false);
    });
    ASSERT_TRUE(counter->Count(file));
    ASSERT_TRUE(RunUntilIdle(*counter));

    ASSERT_FALSE(FEvents.empty());
    EXPECT_EQ(FEvents.back(), "error canceled");
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), "error canceled"), 1);
    EXPECT_LT(FEvents.size(), static_cast<std::size_t>(kLines / 2));
    EXPECT_FALSE(counter->IsCancelling());

    // A counter that was cancelled counts again.
    FEvents.clear();
    counter->SetOnProgress(nullptr);
    ASSERT_TRUE(counter->Count(FFolder.Write("small", GeneratedHosts(3))));
    ASSERT_TRUE(RunUntilIdle(*counter));
    EXPECT_EQ(FEvents, std::vector<std::string>{"result 3 idle"});
}

TEST_F(HostnameCounterTest, CancelAndWaitReturnsWhileTheChannelIsFullAndTellsTheRest) {
    auto dispatcher = std::make_shared<TCountingDispatcher>();
    THostnameCounter counter(dispatcher, FAccess, SteppingClock(1s));
    int progress = 0;
    std::vector<THostnameCounterError> errors;
    bool resulted = false;
    counter.SetOnProgress([&](IHostnameCounter&, double) { ++progress; });
    counter.SetOnError([&](IHostnameCounter&, THostnameCounterError AError) { errors.push_back(AError); });
    counter.SetOnResult([&](IHostnameCounter&, std::int64_t) { resulted = true; });
    ASSERT_TRUE(counter.Count(FFolder.Write("large", GeneratedHosts(kMoreThanAChannel))));
    // Nothing is drained, so the worker soon waits for room in its channel.
    while (dispatcher->Posted < static_cast<int>(kDefaultTaskChannelCapacity)) std::this_thread::yield();

    counter.Cancel(true);
    EXPECT_FALSE(counter.Counting());
    EXPECT_GE(progress, static_cast<int>(kDefaultTaskChannelCapacity));
    EXPECT_EQ(errors, std::vector<THostnameCounterError>{hceCanceled});
    EXPECT_FALSE(resulted);
    dispatcher->Queue.DrainPending();
    EXPECT_EQ(errors.size(), 1u);
}

// The counter lives on the heap, so a delivery after it is gone shows as a use-after-free under
// AddressSanitizer, besides the events.
TEST_F(HostnameCounterTest, DestroyingTheCounterWhileItRunsEndsAllDelivery) {
    const std::string file = FFolder.Write("large", GeneratedHosts(kMoreThanAChannel));
    enum TMoment { AtOnce, AfterSomeProgress, InItsProgressHandler, InItsErrorHandler };
    for (const TMoment moment : {AtOnce, AfterSomeProgress, InItsProgressHandler, InItsErrorHandler}) {
        FEvents.clear();
        std::unique_ptr<THostnameCounter> counter = MakeCounter(true, SteppingClock(1s));
        if (moment == InItsProgressHandler) {
            counter->SetOnProgress([&](IHostnameCounter&, double) {
                FEvents.push_back("progress");
                if (FEvents.size() == 5) counter.reset();
            });
        } else if (moment == InItsErrorHandler) {
            counter->SetOnProgress([&](IHostnameCounter& ASender, double) {
                FEvents.push_back("progress");
                if (FEvents.size() == 5) ASender.Cancel(false);
            });
            counter->SetOnError([&](IHostnameCounter&, THostnameCounterError) {
                FEvents.push_back("error");
                counter.reset();
            });
        }
        ASSERT_TRUE(counter->Count(file));
        if (moment == AfterSomeProgress) {
            ASSERT_TRUE(FDispatcher->RunUntil([&] { return FEvents.size() >= 5; }, kLimit));
        } else if (moment != AtOnce) {
            ASSERT_TRUE(FDispatcher->RunUntil([&] { return !counter; }, kLimit));
        }
        counter.reset();
        const std::vector<std::string> seen = FEvents;
        FDispatcher->DrainPending();
        EXPECT_EQ(FEvents, seen) << "moment " << moment;
        if (moment == InItsProgressHandler) {
            EXPECT_EQ(FEvents.size(), 5u);
        } else if (moment == InItsErrorHandler) {
            EXPECT_EQ(FEvents.back(), "error");
        }
    }
}

TEST_F(HostnameCounterTest, ErrorsEndTheCountWithTheirKindAndNoResult) {
    std::filesystem::create_directory(FFolder.Path() / "folder");
    FAccess->Denied = FFolder.Write("denied", "0.0.0.0 a\n");
    FAccess->Failing = FFolder.Write("failing", "0.0.0.0 a\n");
    struct TCase {
        std::string File;
        const char* Expected;
    };
    const TCase cases[] = {
        {(FFolder.Path() / "missing").string(), "error not found"},
        {(FFolder.Path() / "folder").string(), "error not found"},
        {FAccess->Denied, "error denied"},
        // An error that escapes the worker still ends the count with an error.
        {FAccess->Failing, "error generic"},
        // The reading stops early: a part of the file is no count of it.
        {FFolder.Write("zero",
                       "\xEF\xBB\xBF"
                       "0.0.0.0 a\n0.0.0.0 b\0c\n0.0.0.0 d\n"s),
         "error generic"},
        {FFolder.Write("binary", "0.0.0.0 a\n\0\xFF\n"s), "error generic"},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(CountToEnd(test.File), std::vector<std::string>{test.Expected}) << test.File;
    }
}

}  // namespace
}  // namespace lodestar
