#include "support/ProcessTesting.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace lodestar {

pid_t StartProgram(const std::vector<std::string>& AArguments, TProcessStreams AStreams) {
    // Everything the child needs is made before the fork: the tests' servers run threads, and a
    // child of a threaded process may only make async-signal-safe calls until it runs the program.
    std::vector<std::string> arguments = AArguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int started[2];
    if (null < 0 || pipe2(started, O_CLOEXEC) != 0) {
        if (null >= 0) close(null);
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int streams[] = {AStreams.In, AStreams.Out, AStreams.Err};
        for (int stream = 0; stream < 3; ++stream) dup2(streams[stream] >= 0 ? streams[stream] : null, stream);
        execv(argv[0], argv.data());
        // Running the program closes the pipe unwritten; a byte on it says it did not run.
        const char failed = 1;
        [[maybe_unused]] const ssize_t told = write(started[1], &failed, 1);
        _exit(127);
    }
    close(null);
    close(started[1]);
    char failed = 0;
    ssize_t got = 0;
    while (child > 0 && (got = read(started[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    close(started[0]);
    if (child < 0) return -1;
    if (got == 1) {
        WaitForExit(child);
        return -1;
    }
    return child;
}

int WaitForExit(pid_t AChild) {
    if (AChild <= 0) return -1;  // never any child
    int status = 0;
    while (waitpid(AChild, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lodestar
