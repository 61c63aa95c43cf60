#pragma once
// Programs that tests run as processes of their own: a signal, a kill or an exit code is only
// real in another process.

#include <sys/types.h>

#include <string>
#include <vector>

namespace lodestar {

// Where a started program's standard streams go: a descriptor each (the caller keeps and closes
// its own), or -1 for /dev/null.
struct TProcessStreams {
    int In = -1;
    int Out = -1;
    int Err = -1;
};

// Starts the program AArguments[0] with AArguments and returns once it runs that program, so
// that what the test does next falls on the program's work and not on its start: its process
// id, or -1 when it could not be started (nothing is left to reap then).
pid_t StartProgram(const std::vector<std::string>& AArguments, TProcessStreams AStreams = {});

// Waits for AChild to end and reaps it: its exit code, or -1 when a signal ended it (or AChild
// is no process id).
int WaitForExit(pid_t AChild);

}  // namespace lodestar
