#pragma once
// A process killed with SIGKILL at a chosen moment of its work: how the tests show that what a
// program writes survives a kill at any point.

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace lodestar {

// A child forked to repeat one piece of work until it is killed, telling the parent of each
// finished step with one byte on a pipe. Set up everything before the fork, so that the kills
// fall on the work and not on the child's start.
class TKilledChild {
  public:
    // Forks; the child runs AWork(AReports), writing a byte to AReports per finished step. Should
    // AWork return, the child ends with exit code 1.
    explicit TKilledChild(const std::function<void(int AReports)>& AWork);
    ~TKilledChild();  // a child still running is killed and reaped
    TKilledChild(const TKilledChild&) = delete;
    TKilledChild& operator=(const TKilledChild&) = delete;

    // Blocks until the child has told ASteps more steps; false when it ended before.
    bool WaitForSteps(int ASteps);
    // Kills the child ADelay from now and reaps it; true when the kill ended it (not an end of
    // its own, nor a failed fork).
    bool KillAfter(std::chrono::microseconds ADelay);
    // The steps the child told in all, the last ones before its kill included; after KillAfter.
    int Steps();

  private:
    pid_t FChild = -1;
    int FReports = -1;
    int FSteps = 0;
};

// Kills AChild with SIGKILL as soon as AMoment() says so, polling it while the child runs, and
// reaps it. True when the kill ended it, false when the child ended before the moment.
bool KillWhen(pid_t AChild, const std::function<bool()>& AMoment);

}  // namespace lodestar
