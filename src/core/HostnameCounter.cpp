#include "core/HostnameCounter.h"

#include <any>
#include <utility>

#include "core/HostnameCounterWorker.h"

namespace lodestar {

THostnameCounter::THostnameCounter(std::shared_ptr<ITaskDispatcher> ADispatcher,
                                   std::shared_ptr<IFileAccess> AFileAccess, TVellProgressClock AClock)
    : FDispatcher(std::move(ADispatcher)), FFileAccess(std::move(AFileAccess)), FClock(std::move(AClock)) {}

bool THostnameCounter::Count(const std::string& AFileName) {
    if (FTask) return false;
    FCountResult = -1;
    FTask = std::make_unique<TTask>(
        FDispatcher,
        std::make_unique<THostnameCounterWorker>(AFileName, static_cast<bool>(FProgressEvent), FFileAccess,
                                                 FClock),
        TTaskHandlers{[this](const TTaskMessage& AMessage) { HandleMessage(AMessage); },
                      [this](const TTaskEnd& AEnd) { HandleEnd(AEnd); }});
    return true;
}

void THostnameCounter::Cancel(bool AWait) {
    if (!FTask) return;
    FTask->Cancel();
    if (AWait) FTask->Wait();
    // The task may end, and the counter be destroyed, in a handler called from here.
    FTask->ProcessPending();
}

// Each handler is copied before it runs: it may replace itself or destroy the counter.
void THostnameCounter::TellError(THostnameCounterError AError) {
    if (THostnameCountErrorEvent handler = FErrorEvent) handler(*this, AError);
}

void THostnameCounter::HandleMessage(const TTaskMessage& AMessage) {
    switch (AMessage.Code) {
        case hcmProgress:
            if (THostnameCounterProgressEvent handler = FProgressEvent) {
                handler(*this, std::any_cast<double>(AMessage.Value));
            }
            break;
        case hcmResult:
            FCountResult = std::any_cast<std::int64_t>(AMessage.Value);
            break;
        case hcmCanceled:
            TellError(hceCanceled);
            break;
        case hcmCannotRead:
            TellError(hceGenericError);
            break;
        case hcmFileNotFound:
            TellError(hceFileNotFound);
            break;
        case hcmAccessDenied:
            TellError(hceAccessDenied);
            break;
        default:
            break;
    }
}

// The counter is idle before the result is told, so that the handler may count again.
void THostnameCounter::HandleEnd(const TTaskEnd& AEnd) {
    FTask.reset();
    // An error that escaped the worker ended the run before it could send how it ended.
    if (AEnd.Error) {
        TellError(hceGenericError);
    } else if (THostnameCounterResultEvent handler = FResultEvent; handler && FCountResult >= 0) {
        handler(*this, FCountResult);
    }
}

std::shared_ptr<IHostnameCounter> CreateHostnameCounter(std::shared_ptr<ITaskDispatcher> ADispatcher,
                                                        std::shared_ptr<IFileAccess> AFileAccess) {
    return std::make_shared<THostnameCounter>(std::move(ADispatcher), std::move(AFileAccess));
}

}  // namespace lodestar
