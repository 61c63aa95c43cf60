#pragma once
// A thin hold on sd-bus for the Linux services: one connection per call site and thread, calls
// with a time-out, and D-Bus errors kept with their name and message.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <systemd/sd-bus.h>

#include "platform/linux/LinuxBus.h"

namespace lodestar {

struct TBusError {
    std::string Name;  // the D-Bus error name; empty for a failure below D-Bus (no bus at all)
    std::string Message;
    int Errno = 0;  // the system error behind it, when there is one
    bool NoBus = false;  // there was no bus to connect to

    bool Failed() const { return !Name.empty() || !Message.empty(); }
    // The caller lacks the rights (possibly only without interaction).
    bool IsRefusal() const;
    // Nobody owns the name called: the service does not run.
    bool IsNoOwner() const;
    // No answer within the time-out.
    bool IsTimeout() const;
    // "message (name)", or the message alone.
    std::string Text() const;
};

struct TBusMessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using TBusMessage = std::unique_ptr<sd_bus_message, TBusMessageDeleter>;

class TBusConnection {
  public:
    // Connects; on failure Get() is null and Error() says why.
    explicit TBusConnection(const TBusAddress& AAddress);
    ~TBusConnection();
    TBusConnection(const TBusConnection&) = delete;
    TBusConnection& operator=(const TBusConnection&) = delete;

    bool Connected() const { return FBus != nullptr; }
    const TBusError& Error() const { return FError; }

    struct TCall {
        const char* Destination;
        const char* Path;
        const char* Interface;
        const char* Member;
        bool Interactive = false;  // the service may ask the user to authorise the call
    };
    // Calls and waits at most the address's time-out. `append` adds the arguments (an sd-bus
    // result, negative on failure). The reply, or null with AError filled.
    TBusMessage Call(const TCall& ACall, const std::function<int(sd_bus_message*)>& append, TBusError& AError);

    // A string property through org.freedesktop.DBus.Properties.Get; empty with AError on failure.
    std::string GetStringProperty(const char* ADestination, const char* APath, const char* AInterface,
                                  const char* AProperty, TBusError& AError);

    // This connection's unique name on the bus.
    std::string UniqueName();

  private:
    sd_bus* FBus = nullptr;
    TBusAddress FAddress;
    TBusError FError;
};

// A failure of a reply's reading, as an error.
TBusError BusReadError(int AResult);

}  // namespace lodestar
