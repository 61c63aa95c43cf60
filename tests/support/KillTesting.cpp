/*
 * Runs a forked child that reports each finished step as one byte on a pipe, and kills it with
 * SIGKILL after a delay or when a polled condition holds. The parent counts the bytes:
 * WaitForSteps blocks for a given number of them, KillAfter kills and reaps, and Steps then drains
 * the rest. The destructor kills any child still running.
 */
#include "support/KillTesting.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace lodestar {
namespace {

// Kills and reaps; true when SIGKILL ended the child.
bool KillAndReap(pid_t AChild) {
    ::kill(AChild, SIGKILL);
    int status = 0;
    // Retried on EINTR; any other failure counts as not killed.
    while (waitpid(AChild, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

TKilledChild::TKilledChild(const std::function<void(int AReports)>& AWork) {
    int reports[2];
    if (pipe(reports) != 0) return;
    FChild = fork();
    if (FChild == 0) {
        close(reports[0]);
        AWork(reports[1]);
        // _exit skips the atexit handlers and stdio flushes the child inherited from the parent.
        _exit(1);
    }
    // Without this close, reads would never reach end of file after the child dies.
    close(reports[1]);
    FReports = reports[0];
}

TKilledChild::~TKilledChild() {
    if (FChild > 0) KillAndReap(FChild);
    if (FReports >= 0) close(FReports);
}

bool TKilledChild::WaitForSteps(int ASteps) {
    for (char step; ASteps > 0; --ASteps, ++FSteps) {
        ssize_t got;
        while ((got = read(FReports, &step, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) return false;
    }
    return true;
}

bool TKilledChild::KillAfter(std::chrono::microseconds ADelay) {
    if (FChild <= 0) return false;
    std::this_thread::sleep_for(ADelay);
    const bool killed = KillAndReap(FChild);
    // Marks the child reaped so the destructor does not kill it again.
    FChild = -1;
    return killed;
}

int TKilledChild::Steps() {
    // The child is gone, so the pipe ends after the bytes it wrote.
    char steps[4096];
    for (ssize_t got; (got = read(FReports, steps, sizeof steps)) > 0 || (got < 0 && errno == EINTR);)
        FSteps += static_cast<int>(got > 0 ? got : 0);
    return FSteps;
}

bool KillWhen(pid_t AChild, const std::function<bool()>& AMoment) {
    for (int status; waitpid(AChild, &status, WNOHANG) == 0;) {
        if (AMoment()) return KillAndReap(AChild);
        sched_yield();
    }
    return false;
}

}  // namespace lodestar
