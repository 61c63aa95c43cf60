#pragma once
// Counts the host names of a hosts file on a background task, so that a list of hundreds of
// thousands of lines does not hold up the owner's thread. The owner starts a count with a file
// name and hears of its progress, its result or its error on its own thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/tasks/Progress.h"
#include "lib/tasks/Task.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/FileAccess.h"

namespace lodestar {

enum THostnameCounterError { hceGenericError, hceCanceled, hceFileNotFound, hceAccessDenied };

class IHostnameCounter;

// AProgress is a percentage, 0 to 100.
using THostnameCounterProgressEvent = std::function<void(IHostnameCounter& Sender, double AProgress)>;
using THostnameCounterResultEvent = std::function<void(IHostnameCounter& Sender, std::int64_t ACount)>;
using THostnameCountErrorEvent = std::function<void(IHostnameCounter& Sender, THostnameCounterError Error)>;

// Each count ends with exactly one of: OnResult, told once the counter is idle again; or
// OnError, told while the task is still ending. Handlers may start a new count, cancel, or
// destroy the counter.
class IHostnameCounter {
  public:
    virtual ~IHostnameCounter() = default;

    // Starts counting the names of the file's enabled entries; false, and nothing else, while a
    // count is running.
    virtual bool Count(const std::string& AFileName) = 0;
    // Asks the running count to stop; with AWait, blocks until its task has ended. Then tells
    // the handlers of what the task has sent so far (with AWait, the whole rest of the run).
    virtual void Cancel(bool AWait) = 0;
    virtual bool Counting() const = 0;
    virtual bool IsCancelling() const = 0;

    virtual void SetOnProgress(THostnameCounterProgressEvent AHandler) = 0;
    virtual void SetOnResult(THostnameCounterResultEvent AHandler) = 0;
    virtual void SetOnError(THostnameCountErrorEvent AHandler) = 0;
    virtual const THostnameCounterProgressEvent& GetOnProgress() const = 0;
    virtual const THostnameCounterResultEvent& GetOnResult() const = 0;
    virtual const THostnameCountErrorEvent& GetOnError() const = 0;
};

class THostnameCounter final : public IHostnameCounter {
  public:
    // ADispatcher brings the task's messages to the owner's thread; AFileAccess tells a file that
    // may not be read; AClock times the progress reports.
    THostnameCounter(
        std::shared_ptr<ITaskDispatcher> ADispatcher, std::shared_ptr<IFileAccess> AFileAccess,
        TVellProgressClock AClock = [] { return std::chrono::steady_clock::now(); });
    // Stops a running count and waits for it, telling the handlers nothing more.
    ~THostnameCounter() override = default;
    THostnameCounter(const THostnameCounter&) = delete;
    THostnameCounter& operator=(const THostnameCounter&) = delete;

    bool Count(const std::string& AFileName) override;
    void Cancel(bool AWait) override;
    bool Counting() const override { return FTask != nullptr; }
    bool IsCancelling() const override { return FTask && FTask->IsCancelling(); }

    void SetOnProgress(THostnameCounterProgressEvent AHandler) override {
        FProgressEvent = std::move(AHandler);
    }
    void SetOnResult(THostnameCounterResultEvent AHandler) override { FResultEvent = std::move(AHandler); }
    void SetOnError(THostnameCountErrorEvent AHandler) override { FErrorEvent = std::move(AHandler); }
    const THostnameCounterProgressEvent& GetOnProgress() const override { return FProgressEvent; }
    const THostnameCounterResultEvent& GetOnResult() const override { return FResultEvent; }
    const THostnameCountErrorEvent& GetOnError() const override { return FErrorEvent; }

  private:
    void HandleMessage(const TTaskMessage& AMessage);
    void HandleEnd(const TTaskEnd& AEnd);
    void TellError(THostnameCounterError AError);

    THostnameCounterProgressEvent FProgressEvent;
    THostnameCounterResultEvent FResultEvent;
    THostnameCountErrorEvent FErrorEvent;
    std::int64_t FCountResult = -1;  // -1 while the running count has not sent its result
    std::shared_ptr<ITaskDispatcher> FDispatcher;
    std::shared_ptr<IFileAccess> FFileAccess;
    TVellProgressClock FClock;
    // Last, so that it goes first: its destruction cancels and waits for the worker and drops
    // whatever the worker still sends, so no handler runs on a counter being destroyed.
    std::unique_ptr<TTask> FTask;
};

std::shared_ptr<IHostnameCounter> CreateHostnameCounter(std::shared_ptr<ITaskDispatcher> ADispatcher,
                                                        std::shared_ptr<IFileAccess> AFileAccess);

}  // namespace lodestar
