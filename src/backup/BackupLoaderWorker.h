#pragma once
// The preview loader's task: loads one backup at a time for the backup manager, on its own
// thread, talking to the owner only by numbered messages. A request carries its own stop token,
// so that the owner cancels a load without waiting for it, and a generation, so that the owner
// knows the replies of a load it has given up.

#include <cstdint>
#include <memory>
#include <stop_token>

#include "backup/BackupLoader.h"
#include "lib/tasks/Task.h"

namespace lodestar {

enum TBackupLoaderMessage : int {
    blmLoad = 1,          // owner → worker: std::shared_ptr<TBackupLoaderFileInfo>
    blmCancel = 2,        // owner → worker: none; answered with blmCancelled when no load runs
    blmStarted = 100,     // worker → owner: TBackupLoaderReply without a result
    blmFinished = 101,    // worker → owner: TBackupLoaderReply with the result (ownership passes)
    blmCancelled = 102,   // worker → owner: TBackupLoaderReply without a result (no Info when idle)
};

struct TBackupLoaderFileInfo {
    std::unique_ptr<TBackupInfo> Info;                // the worker's own copy
    std::shared_ptr<TBackupInfo> OriginalBackupInfo;  // the owner's entry, to match the replies
    std::uint64_t Generation = 0;
    std::stop_token Stop;                             // signalled when the owner gives the load up
};

struct TBackupLoaderReply {
    std::uint64_t Generation = 0;
    std::shared_ptr<TBackupInfo> Info;
    std::shared_ptr<TBackupLoaderResult> Result;
};

class TBackupLoaderWorker final : public ITaskWorker {
  public:
    explicit TBackupLoaderWorker(TBackupContext AContext) : FContext(std::move(AContext)) {}
    void Execute(TTaskContext& AContext) override;

  private:
    void Load(TTaskContext& AContext, const TBackupLoaderFileInfo& ARequest) const;

    TBackupContext FContext;
};

}  // namespace lodestar
