#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Processes.h"

namespace lodestar {

bool WaitForProcessEnd(unsigned APid) {
    // A pidfd names the process itself, so a reused id cannot make us wait for a stranger.
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(APid), 0);
    if (fd < 0) return false;
    pollfd watch{.fd = static_cast<int>(fd), .events = POLLIN, .revents = 0};
    int ready = 0;
    do {
        ready = poll(&watch, 1, -1);
    } while (ready < 0 && errno == EINTR);
    close(static_cast<int>(fd));
    return ready > 0;
}

unsigned ParentProcessId() {
    return static_cast<unsigned>(getppid());
}

}  // namespace lodestar
