#pragma once
// The end of the user's session reaches a desktop program in two ways: the session manager asks it
// to save its data (Qt's commitDataRequest), or the session's processes get SIGTERM or SIGHUP (the
// login manager ending the session, the display server going away). Both end Lodestar as a logout
// does: no questions, the position saved, the hosts file enabled again when the settings ask.

#include <functional>

class QGuiApplication;

namespace lodestar {

// Calls AEnd once, in the GUI thread, on either. Call once per process.
void OnSessionEnd(QGuiApplication& AApplication, std::function<void()> AEnd);

}  // namespace lodestar
