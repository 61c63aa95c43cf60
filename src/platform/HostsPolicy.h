#pragma once
// What the system asks of a hosts file that the updater rewrites: whether lists may bring their own
// localhost lines, whether the file must always name localhost, the one encoding the system's
// tools read, and whether the machine speaks IPv6 (for the "::1 localhost" line).

#include <string>

namespace lodestar {

class IHostsPolicy {
  public:
    virtual ~IHostsPolicy() = default;

    // Whether the localhost lines of downloaded lists are taken in.
    virtual bool ImportLocalhostFromSources() const = 0;
    // Whether every rewrite keeps "127.0.0.1 localhost" (and "::1 localhost" with IPv6) in the
    // file, and a replacement keeps the system's own lines (localhost, ip6-*, this machine).
    virtual bool EnsureLocalhost() const = 0;
    // Whether the file is always UTF-8 without a byte order mark and ends its lines as the
    // system does, whatever the lists were written in; else it takes the lists' encoding.
    virtual bool FixedSystemEncoding() const = 0;
    virtual bool IPv6Available() const = 0;
    // The machine's host name, empty when it cannot stand in a hosts line.
    virtual std::string MachineName() const = 0;
};

}  // namespace lodestar
