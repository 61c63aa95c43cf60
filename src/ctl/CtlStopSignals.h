#pragma once
// Ctrl+C and SIGTERM during a long command: they only ask the command to cancel its task, which
// then ends cleanly (nothing half written), instead of killing the process mid-write.

#include <csignal>
#include <signal.h>

namespace lodestar {

// Set by the handlers while a TCtlStopSignals lives.
bool CtlStopRequested();

class TCtlStopSignals {
  public:
    TCtlStopSignals();
    ~TCtlStopSignals();
    TCtlStopSignals(const TCtlStopSignals&) = delete;
    TCtlStopSignals& operator=(const TCtlStopSignals&) = delete;

  private:
    struct sigaction FOldInt {};
    struct sigaction FOldTerm {};
};

}  // namespace lodestar
