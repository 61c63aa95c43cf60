/*
 * Runs a single unelevated flush of the DNS caches as a task worker and discards the flush result.
 */
#include "platform/DnsFlushWorker.h"

namespace lodestar {

namespace {

class TDnsFlushWorker final : public ITaskWorker {
  public:
    explicit TDnsFlushWorker(std::shared_ptr<IDnsCacheFlusher> AFlusher) : FFlusher(std::move(AFlusher)) {}
    // False means the system is never asked for authorisation, so a cache that needs it comes back
    // refused; the result is dropped here.
    void Execute(TTaskContext&) override { FFlusher->FlushDnsCaches(false); }

  private:
    std::shared_ptr<IDnsCacheFlusher> FFlusher;
};

}  // namespace

std::unique_ptr<TTask> StartDnsFlush(std::shared_ptr<IDnsCacheFlusher> AFlusher,
                                     std::shared_ptr<ITaskDispatcher> ADispatcher) {
    // The end handler does nothing, so nothing hears how the flush ended.
    return std::make_unique<TTask>(std::move(ADispatcher), std::make_unique<TDnsFlushWorker>(std::move(AFlusher)),
                                   TTaskHandlers{{}, [](const TTaskEnd&) {}});
}

}  // namespace lodestar
