#pragma once
// The flush of the DNS caches as a background task's work, for owners that do not wait for the
// caches' answers (a window after a change of the hosts file).

#include <memory>

#include "lib/tasks/Task.h"
#include "platform/DnsCacheFlusher.h"

namespace lodestar {

class TDnsFlushWorker final : public ITaskWorker {
  public:
    explicit TDnsFlushWorker(std::shared_ptr<IDnsCacheFlusher> AFlusher) : FFlusher(std::move(AFlusher)) {}
    // Flushes without asking anyone for rights.
    void Execute(TTaskContext& AContext) override;

  private:
    std::shared_ptr<IDnsCacheFlusher> FFlusher;
};

}  // namespace lodestar
