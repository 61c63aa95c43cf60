/*
 * Starts a program with its standard streams sent to given descriptors or /dev/null, and waits for
 * it to end, telling an exit code from a death by signal.
 */
#include "support/ProcessTesting.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace lodestar {

pid_t StartProgram(const std::vector<std::string>& AArguments, TProcessStreams AStreams) {
    // A copy, because argv needs non-const char pointers and they must outlive the spawn.
    std::vector<std::string> arguments = AArguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[] = {AStreams.In, AStreams.Out, AStreams.Err};
    for (int stream = 0; stream < 3; ++stream) {
        if (streams[stream] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams[stream], stream);
        } else {
            // Standard streams left at -1 are opened on /dev/null for reading and writing.
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
        }
    }
    // glibc's posix_spawn returns once the program runs, or with why it could not.
    pid_t child = -1;
    // posix_spawn does not search PATH, so AArguments[0] must be a path to the program.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

int WaitForExit(pid_t AChild) {
    if (AChild <= 0) return -1;  // never any child
    int status = 0;
    while (waitpid(AChild, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A death by signal and an exit both reap; only an exit yields its code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lodestar
