#pragma once
// Running elevated: whether this process is root, and starting the program again as root
// through pkexec with the display it shows on.

#include <memory>
#include <string>
#include <vector>

namespace lodestar {

// A process started for the caller, watched without blocking.
class IStartedProcess {
  public:
    virtual ~IStartedProcess() = default;
    // True once it has ended; AExitCode then holds its exit code (128 + signal when killed).
    virtual bool Ended(int& AExitCode) = 0;
    // Waits for the end and returns the exit code: for a program that is ending anyway.
    virtual int Wait() = 0;
};

class IElevation {
  public:
    virtual ~IElevation() = default;
    virtual bool IsElevated() const = 0;
    // Starts ACommand (the program, then its arguments) as root; null, with a reason for the user,
    // when it cannot be started.
    virtual std::unique_ptr<IStartedProcess> RunElevated(const std::vector<std::string>& ACommand,
                                                         std::string& AError) = 0;
};

// Effective uid 0; "pkexec env DISPLAY=… XAUTHORITY=… WAYLAND_DISPLAY=<absolute> ACommand…" with
// the variables that are set.
std::shared_ptr<IElevation> MakeLinuxElevation();

}  // namespace lodestar
