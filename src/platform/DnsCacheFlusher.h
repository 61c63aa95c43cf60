#pragma once
// Flushing the name caches that could hide a change of the hosts file. A machine may run several
// (a resolver service, a name service cache, a forwarding cache); every one that runs is flushed.

#include <string>
#include <vector>

namespace lodestar {

inline constexpr const char* kNothingToFlushText = "No DNS cache runs on this system: nothing to flush.";

enum TDnsCacheFlushState { dfsFlushed, dfsNotRunning, dfsRefused, dfsFailed };

struct TDnsCacheFlushOutcome {
    std::string Name;  // the cache's service, such as "systemd-resolved"
    TDnsCacheFlushState State = dfsNotRunning;
    std::string Message;  // why it was refused or failed
};

struct TDnsCacheFlushResult {
    std::vector<TDnsCacheFlushOutcome> Caches;

    // No cache refused or failed; none running counts as success.
    bool Succeeded() const;
    bool NoneRunning() const;
    // One line per cache ("<name>: flushed", "<name>: not running", "<name>: failed: <message>"),
    // or the one note that nothing runs.
    std::vector<std::string> Lines() const;
};

class IDnsCacheFlusher {
  public:
    virtual ~IDnsCacheFlusher() = default;

    // Flushes every cache that runs and waits for the answers. Only with AElevate may the system
    // ask the user to authorise it; without, a call that needs authorisation is refused. Never
    // starts a cache that does not run. Safe to call from any thread.
    virtual TDnsCacheFlushResult FlushDnsCaches(bool AElevate) = 0;
};

}  // namespace lodestar
