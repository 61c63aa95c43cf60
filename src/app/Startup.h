#pragma once
// The program's entry: its own options, the start-up switches in their order, the maintenance
// commands, the single-instance check and relay, and the main window's run.
//
// Exit codes: 0 done (also after relaying to the running instance), 1 the window could not run
// (no display, a tool window this version lacks, a picture not written), 2 a bad command line
// or a command this version lacks.

#include <iosfwd>
#include <string>
#include <vector>

namespace lodestar {

int RunLodestar(int argc, char** argv);

}  // namespace lodestar
