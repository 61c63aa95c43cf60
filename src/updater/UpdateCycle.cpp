// The update cycle: check, decide, download, hand over to the installer, end. The worker's
// messages arrive here on the owner's thread; observers are called over a copy of their list,
// so one may remove itself from inside its handler.

#include <stdexcept>

#include "updater/UpdateManager.h"

namespace lodestar {

// Each observer's Trigger receives the handler named by the member pointer, resolved on that
// observer, plus the manager and the arguments. The arguments are passed on as lvalues, so every
// observer gets the same values.
template <typename THandler, typename... TArgs>
void TUpdateManager::Notify(THandler TUpdateManagerObserver::*AHandler, TArgs&&... AArgs) {
    const auto observers = FUpdateObservers;
    for (const auto& observer : observers) observer->Trigger(observer.get()->*AHandler, *this, AArgs...);
}

bool TUpdateManager::CheckForUpdates(std::uint32_t AUserData, bool AExecOnUpdatesAvailable) {
    // A running cycle is reported as started, and no second one begins.
    if (FDownloaderTask) return true;
    if (FStatus == umsLocked || FSources.empty()) return false;
    FUpdateCanceled = false;
    FExecOnUpdatesAvailable = AExecOnUpdatesAvailable;
    TUpdateSourceInfoList snapshot;
    // The worker receives info records built now from the selected sources, not the sources
    // themselves.
    for (const auto& source : FSources)
        if (source->Selected()) snapshot.push_back(MakeUpdateSourceInfo(*source));
    if (snapshot.empty()) return false;
    FFinishSent = false;
    FSourcesChecked = 0;
    // The task exists before OnBegin is sent, so observers already see a running cycle; its
    // handlers route to OnMessage and OnTaskEnd.
    FDownloaderTask = std::make_unique<TTask>(FServices.Dispatcher, FServices.WorkerFactory(FPath),
                                              TTaskHandlers{[this](const TTaskMessage& AMessage) { OnMessage(AMessage); },
                                                            [this](const TTaskEnd& AEnd) { OnTaskEnd(AEnd); }});
    // Set before observers are told, so their handlers can read it; EndCycle clears it only after
    // OnEnd.
    FUserData = AUserData;
    Notify(&TUpdateManagerObserver::OnBegin);
    FDownloaderTask->SendToWorker(dmCheck, std::move(snapshot));
    return true;
}

void TUpdateManager::Cancel() {
    // Ignored while the installer runs.
    if (FDownloaderTask && !FInstalling) FDownloaderTask->Cancel();
}

bool TUpdateManager::Canceling() const {
    return FDownloaderTask && FDownloaderTask->IsCancelling();
}

bool TUpdateManager::Lock() {
    // Fails while a cycle runs; a locked manager refuses CheckForUpdates until Unlock.
    if (FDownloaderTask) return false;
    FStatus = umsLocked;
    return true;
}

void TUpdateManager::Unlock() {
    // Every other status is left alone, so Unlock never disturbs a running check or download.
    if (FStatus == umsLocked) FStatus = umsIdle;
}

void TUpdateManager::WaitForTermination() {
    // The worker ends only on the finish command, which the cycle sends from its message
    // handlers: the messages are delivered here until the cycle has ended.
    while (FDownloaderTask) {
        FDownloaderTask->WaitForMessages();
        FDownloaderTask->ProcessPending();
    }
}

TUpdateSource* TUpdateManager::SourceOf(const TUpdateSourceInfoPtr& AInfo) const {
    return AInfo ? FindUpdate(AInfo->Id) : nullptr;
}

void TUpdateManager::OnMessage(const TTaskMessage& AMessage) {
    switch (AMessage.Code) {
        case dmCheckBegin:
            FStatus = umsChecking;
            Notify(&TUpdateManagerObserver::OnCheckBegin);
            break;
        case dmCheckSource:
        case dmDownloadSource: {
            const TGuid id = std::any_cast<TGuid>(AMessage.Value);
            // Remembered so the following size message is stored on the right source.
            if (AMessage.Code == dmDownloadSource) FDownloadingSource = id;
            if (TUpdateSource* source = FindUpdate(id))
                Notify(AMessage.Code == dmCheckSource ? &TUpdateManagerObserver::OnCheckStarted
                                                      : &TUpdateManagerObserver::OnDownloadStarted,
                       *source);
            break;
        }
        case dmCheckSourceDone:
        case dmDownloadSourceDone: {
            const auto info = std::any_cast<TUpdateSourceInfoPtr>(AMessage.Value);
            // Counted even when the source has been deleted meanwhile.
            if (AMessage.Code == dmCheckSourceDone) ++FSourcesChecked;
            if (TUpdateSource* source = SourceOf(info)) {
                // The source is refreshed from the worker's result before observers are told, so
                // their handlers see the new state.
                RefreshSourceInfo(*source, *info);
                Notify(AMessage.Code == dmCheckSourceDone ? &TUpdateManagerObserver::OnCheckDone
                                                          : &TUpdateManagerObserver::OnDownloadDone,
                       *source);
            }
            break;
        }
        case dmCheckSourceError:
        case dmDownloadSourceError: {
            const auto report = std::any_cast<TReportUpdateFailure>(AMessage.Value);
            // Errors for a source deleted during the cycle are dropped.
            if (FindUpdate(report.UpdateSource))
                Notify(AMessage.Code == dmCheckSourceError ? &TUpdateManagerObserver::OnCheckError
                                                           : &TUpdateManagerObserver::OnDownloadError,
                       report);
            break;
        }
        case dmCheckEnd:
            CheckEnd();
            break;
        case dmDownloadBegin:
            FStatus = umsDownloading;
            Notify(&TUpdateManagerObserver::OnDownloadBegin);
            break;
        case dmDownloadSize: {
            const auto total = std::any_cast<std::int64_t>(AMessage.Value);
            if (TUpdateSource* source = FindUpdate(FDownloadingSource)) source->SetContentLength(total);
            // The size report passes 0 done and the total; progress reports below pass the bytes
            // with -1 in the total's place.
            Notify(&TUpdateManagerObserver::OnDownloadProgress, std::int64_t{0}, total);
            break;
        }
        case dmDownloadProgress:
            Notify(&TUpdateManagerObserver::OnDownloadProgress, std::any_cast<std::int64_t>(AMessage.Value),
                   std::int64_t{-1});
            break;
        case dmDownloadEnd:
            DownloadEnd();
            break;
        default:
            throw std::logic_error("unknown message from the update worker");
    }
}

void TUpdateManager::OnTaskEnd(const TTaskEnd& AEnd) {
    // The worker ended on its own (cancelled before it reported the end, or failed): the cycle
    // ends here instead.
    if (AEnd.Cancelled) FUpdateCanceled = true;
    // The cycle ends before the worker's error is rethrown, so the manager is idle again when the
    // exception reaches the caller.
    EndCycle();
    if (AEnd.Error) std::rethrow_exception(AEnd.Error);
}

// Checked in order: with nothing new the cycle ends. With no OnUpdatesAvailable handler it ends
// with uaaStop, and a pending cancel ends it with uaaUserCancel. The handler is asked only when
// the caller wanted it; otherwise the action stays uaaContinue.
void TUpdateManager::CheckEnd() {
    FStatus = umsPostCheck;
    Notify(&TUpdateManagerObserver::OnCheckEnd);
    if (!NewUpdatesExist()) return EndCycle();
    if (!OnUpdatesAvailable) {
        Notify(&TUpdateManagerObserver::OnNotifyUpdatesAvailable, uaaStop);
        return EndCycle();
    }
    if (Canceling()) {
        Notify(&TUpdateManagerObserver::OnNotifyUpdatesAvailable, uaaUserCancel);
        return EndCycle();
    }
    TUpdatesAvailableAction action = uaaContinue;
    if (FExecOnUpdatesAvailable) OnUpdatesAvailable(*this, action);
    Notify(&TUpdateManagerObserver::OnNotifyUpdatesAvailable, action);
    // Any action but uaaContinue ends the cycle without downloading.
    if (action != uaaContinue) return EndCycle();
    StartDownload();
}

void TUpdateManager::StartDownload() {
    TUpdateSourceInfoList snapshot;
    for (const auto& source : FSources)
        if (!source->IsLocal() && source->NewRemoteUpdateExists()) snapshot.push_back(MakeUpdateSourceInfo(*source));
    if (!snapshot.empty()) {
        FDownloaderTask->SendToWorker(dmDownload, std::move(snapshot));
        return;
    }
    // With nothing to download, the worker is still finished, the download end is still reported,
    // and installing is still tried.
    Finish();
    Notify(&TUpdateManagerObserver::OnDownloadEnd);
    InstallIfReady();
    EndCycle();
}

void TUpdateManager::DownloadEnd() {
    FStatus = umsPostDownload;
    Finish();
    Notify(&TUpdateManagerObserver::OnDownloadEnd);
    InstallIfReady();
    EndCycle();
}

void TUpdateManager::InstallIfReady() {
    // Once Cancel was asked nothing is installed; once the installer runs, Cancel is ignored.
    if (Canceling() || !OnUpdatesReadyToInstall || !UpdatesReadyToInstall()) return;
    FInstalling = true;
    try {
        OnUpdatesReadyToInstall->UpdatesReadyEvent(*this);
    } catch (...) {
        FInstalling = false;
        EndCycle();
        throw;
    }
    FInstalling = false;
}

void TUpdateManager::Finish() {
    // Sent at most once per cycle; CheckForUpdates clears the flag.
    if (FFinishSent || !FDownloaderTask) return;
    FFinishSent = true;
    FDownloaderTask->SendToWorker(dmFinish);
}

void TUpdateManager::EndCycle() {
    if (!FDownloaderTask) return;
    Finish();
    // Waits for the worker to stop before its cancel state is read and the task destroyed.
    FDownloaderTask->Wait();
    // Counts as cancelled when the task was cancelling or OnTaskEnd saw a cancelled end; the
    // result stays until the next cycle clears it.
    const bool canceled = FDownloaderTask->IsCancelling() || FUpdateCanceled;
    FUpdateCanceled = canceled;
    // The task is dropped and the status set to idle before OnEnd, so OnEnd observers see an idle
    // manager with no task.
    FDownloaderTask.reset();
    FStatus = umsIdle;
    Notify(&TUpdateManagerObserver::OnEnd, canceled);
    FUserData = 0;
    // Content lengths are zeroed, then dates and source states are saved.
    ResetUpdateFlags();
    SaveConfig();
}

}  // namespace lodestar
