/*
 * Serves load requests on a task. Each blmLoad sends blmStarted, then either blmFinished with the
 * preview or blmCancelled, every reply tagged with the request's generation and entry. A bare
 * blmCancel is answered with an empty blmCancelled.
 */
#include "backup/BackupLoaderWorker.h"

namespace lodestar {

void TBackupLoaderWorker::Execute(TTaskContext& AContext) {
    while (const auto message = AContext.Receive()) {
        if (message->Code == blmCancel) {
            AContext.Send(blmCancelled, TBackupLoaderReply{});
        } else if (message->Code == blmLoad) {
            Load(AContext, *std::any_cast<std::shared_ptr<TBackupLoaderFileInfo>>(message->Value));
        }
    }
}

void TBackupLoaderWorker::Load(TTaskContext& AContext, const TBackupLoaderFileInfo& ARequest) const {
    TBackupLoaderReply reply{ARequest.Generation, ARequest.OriginalBackupInfo, nullptr};
    AContext.Send(blmStarted, reply);
    // Either the owner giving this load up or the task's end stops it.
    std::stop_source stop;
    // Both callbacks feed one stop source. Being declared after it, they are unregistered before
    // stop is destroyed.
    const std::stop_callback byOwner(ARequest.Stop, [&stop] { stop.request_stop(); });
    const std::stop_callback byTask(AContext.StopToken(), [&stop] { stop.request_stop(); });
    TBackupPreview preview = LoadBackupPreview(*ARequest.Info, ARequest.OriginalBackupInfo, FContext, stop.get_token());
    if (!preview.Result) {
        AContext.Send(blmCancelled, reply);
        return;
    }
    reply.Result = std::move(preview.Result);
    AContext.Send(blmFinished, reply);
}

}  // namespace lodestar
