#pragma once
// Which message bus a Linux service talks to. Production uses the system or the session bus;
// tests give the address of a private bus that plays either part.

#include <cstdint>
#include <string>

namespace lodestar {

struct TBusAddress {
    bool System = true;       // the system bus: calls never start a service that is not running
    std::string Address;      // empty: the default system or session bus
    std::uint64_t TimeoutUsec = 5'000'000;

    static TBusAddress SystemBus() { return {}; }
    static TBusAddress SessionBus() {
        TBusAddress session;
        session.System = false;
        return session;
    }
};

}  // namespace lodestar
