#pragma once
// Waiting for another process, as a start-up switch asks before the program goes on (an
// installer that replaces the program hands over its own process id).

namespace lodestar {

// Blocks until the process with this id has ended. False, at once, when it cannot be watched
// (no such process, or the system refuses).
bool WaitForProcessEnd(unsigned APid);

// The id of this process's parent.
unsigned ParentProcessId();

}  // namespace lodestar
