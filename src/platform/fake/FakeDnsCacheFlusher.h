#pragma once
// A flusher that answers what a test sets and counts the calls, for code that flushes after a
// change of the hosts file.

#include <mutex>
#include <vector>

#include "platform/DnsCacheFlusher.h"

namespace lodestar {

class TFakeDnsCacheFlusher final : public IDnsCacheFlusher {
  public:
    // The answer of every later call; by default one cache that was flushed.
    void SetResult(TDnsCacheFlushResult AResult);
    // The AElevate argument of each call so far, in order.
    std::vector<bool> Calls() const;

    TDnsCacheFlushResult FlushDnsCaches(bool AElevate) override;

  private:
    mutable std::mutex FLock;
    TDnsCacheFlushResult FResult{{{"systemd-resolved", dfsFlushed, {}}}};
    std::vector<bool> FCalls;
};

}  // namespace lodestar
