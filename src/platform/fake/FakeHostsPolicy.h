#pragma once
// A hosts policy a test sets field by field. By default it is the rule of a system that takes the
// lists' encoding and neither imports nor adds localhost lines; IPv6 is available.

#include "platform/HostsPolicy.h"

namespace lodestar {

class TFakeHostsPolicy final : public IHostsPolicy {
  public:
    bool ImportLocalhost = false;
    bool Ensure = false;
    bool FixedEncoding = false;
    bool IPv6 = true;
    std::string Machine = "testbox";

    bool ImportLocalhostFromSources() const override { return ImportLocalhost; }
    bool EnsureLocalhost() const override { return Ensure; }
    bool FixedSystemEncoding() const override { return FixedEncoding; }
    bool IPv6Available() const override { return IPv6; }
    std::string MachineName() const override { return Machine; }
};

}  // namespace lodestar
