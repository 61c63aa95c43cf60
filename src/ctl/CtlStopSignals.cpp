/*
 * While a TCtlStopSignals lives, SIGINT and SIGTERM only set a flag that CtlStopRequested reads.
 * The constructor clears the flag and saves the handlers it replaces, and the destructor puts
 * those saved handlers back.
 */
#include "ctl/CtlStopSignals.h"

namespace lodestar {
namespace {

volatile std::sig_atomic_t GStopRequested = 0;

}  // namespace

bool CtlStopRequested() { return GStopRequested != 0; }

TCtlStopSignals::TCtlStopSignals() {
    GStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { GStopRequested = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FOldInt);
    sigaction(SIGTERM, &action, &FOldTerm);
}

TCtlStopSignals::~TCtlStopSignals() {
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
}

}  // namespace lodestar
