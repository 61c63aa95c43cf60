// The caches a Linux machine may run in front of the hosts file: systemd-resolved answers from
// its own cache, nscd from its "hosts" table, and dnsmasq reads the hosts file only when it
// starts or reloads. Each is reached directly (D-Bus, nscd's socket); no process is started.

#include <unistd.h>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/NscdInvalidate.h"
#include "platform/linux/SdBus.h"
#include "platform/linux/SystemdUnits.h"

namespace lodestar {
namespace {

// Maps a failed bus call to an outcome. No bus, or no owner of the name, means the cache is not
// running; a refusal gives dfsRefused with the error text; anything else gives dfsFailed.
TDnsCacheFlushOutcome OutcomeOf(const std::string& name, const TBusError& error) {
    if (error.NoBus || error.IsNoOwner())
        return {name, dfsNotRunning, {}};
    return {name, error.IsRefusal() ? dfsRefused : dfsFailed, error.Text()};
}

class TLinuxDnsCacheFlusher final : public IDnsCacheFlusher {
  public:
    explicit TLinuxDnsCacheFlusher(TLinuxDnsCacheOptions options) : FOptions(std::move(options)) {}

    // One system-bus connection serves both D-Bus caches. Each of the three caches is tried
    // whatever the others returned, so the result holds three outcomes in the order resolved,
    // nscd, dnsmasq.
    TDnsCacheFlushResult FlushDnsCaches(bool AElevate) override {
        TBusConnection bus(FOptions.SystemBus);
        TDnsCacheFlushResult result;
        result.Caches.push_back(FlushResolved(bus, AElevate));
        result.Caches.push_back(FlushNscd());
        result.Caches.push_back(ReloadDnsmasq(bus, AElevate));
        return result;
    }

  private:
    TDnsCacheFlushOutcome FlushResolved(TBusConnection& bus, bool elevate) {
        TBusError error;
        // FlushCaches takes no arguments, hence no message builder.
        if (bus.Call({"org.freedesktop.resolve1", "/org/freedesktop/resolve1", "org.freedesktop.resolve1.Manager",
                      "FlushCaches", elevate},
                     nullptr, error))
            return {"systemd-resolved", dfsFlushed, {}};
        return OutcomeOf("systemd-resolved", error);
    }

    TDnsCacheFlushOutcome FlushNscd() {
        std::string message;
        TNscdInvalidateResult result = nirNotRunning;
        // Only root talks to the socket. For any other process a listening socket is reported as
        // refused and a silent one as not running, and nothing is sent.
        if (FOptions.IsRoot) {
            result = NscdInvalidateHosts(FOptions.NscdSocket, message);
        } else if (NscdListens(FOptions.NscdSocket)) {
            // nscd takes orders from root only.
            result = nirRefused;
            message = "administrator rights are needed to flush nscd";
        }
        switch (result) {
            case nirDone: return {"nscd", dfsFlushed, {}};
            case nirNotRunning: return {"nscd", dfsNotRunning, {}};
            case nirRefused: return {"nscd", dfsRefused, message};
            // nirFailed, and any value outside the enum, fall through to dfsFailed with nscd's
            // message.
            case nirFailed: break;
        }
        return {"nscd", dfsFailed, message};
    }

    TDnsCacheFlushOutcome ReloadDnsmasq(TBusConnection& bus, bool elevate) {
        const std::string name = "dnsmasq";
        const std::string unit = ServiceUnitName(name);
        TSystemdUnits units(bus);
        TBusError error;
        const std::string path = units.UnitPath(unit, error);
        // The unit is looked up first; an empty path ends with the outcome of the lookup error.
        if (path.empty()) return OutcomeOf(name, error);
        const std::string state = units.ActiveState(path, error);
        if (error.Failed()) return OutcomeOf(name, error);
        // Only a unit that is active or already reloading is asked to reload. A state such as
        // "inactive" or "failed" counts as not running.
        if (state != "active" && state != "reloading") return {name, dfsNotRunning, {}};
        // An accepted reload counts as flushed, since dnsmasq reads the hosts file when it
        // reloads.
        if (units.Job("ReloadUnit", unit, elevate, error)) return {name, dfsFlushed, {}};
        return OutcomeOf(name, error);
    }

    TLinuxDnsCacheOptions FOptions;
};

}  // namespace

TLinuxDnsCacheOptions DnsCacheOptionsOfProcess() {
    TLinuxDnsCacheOptions options;
    // Only IsRoot is filled in from the effective uid; every other option keeps its default value.
    options.IsRoot = geteuid() == 0;
    return options;
}

std::shared_ptr<IDnsCacheFlusher> MakeLinuxDnsCacheFlusher(TLinuxDnsCacheOptions AOptions) {
    return std::make_shared<TLinuxDnsCacheFlusher>(std::move(AOptions));
}

}  // namespace lodestar
