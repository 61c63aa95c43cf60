#pragma once
// What the system needs of a hosts file that the program rewrites from lists: which local
// entries must stay, and whether IPv6 ones belong there.

#include <string>

namespace lodestar {

class IHostsPolicy {
  public:
    virtual ~IHostsPolicy() = default;

    // Whether "localhost" resolves only through the hosts file, so that a rewritten file must
    // keep naming it (on Linux it must; the IPv6 entry too where IPv6 runs).
    virtual bool EnsureLocalhost() const = 0;
    virtual bool IPv6Available() const = 0;
    // The name this machine gives itself in the hosts file (Debian's "127.0.1.1 NAME"); empty
    // when it has none that can stand there.
    virtual std::string MachineName() const = 0;
};

}  // namespace lodestar
