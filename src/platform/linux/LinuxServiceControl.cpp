// The caching service as a systemd unit, through systemd's D-Bus API. Calls never ask the user to
// authorise them: a refusal tells the caller to run with administrator rights instead.

#include <unistd.h>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SdBus.h"
#include "platform/linux/SystemdUnits.h"

namespace lodestar {
namespace {

// The search order: the first active service wins, otherwise the first loaded one.
constexpr const char* kCachingServices[] = {"systemd-resolved", "nscd", "dnsmasq"};

// Only a refusal gets the rights message; any other error keeps the bus's own text.
std::string MessageOf(const std::string& service, const TBusError& error) {
    if (error.IsRefusal()) return "Administrator rights are needed to change " + service + ".";
    return error.Text();
}

class TLinuxServiceControl final : public IServiceControl {
  public:
    TLinuxServiceControl(TBusAddress bus, bool isRoot) : FBus(std::move(bus)), FIsRoot(isRoot) {}

    // Returns an empty string both when nothing is installed and when the search fails; only a
    // failure sets AError. For example, with nscd loaded but inactive and dnsmasq active, the
    // result is "dnsmasq".
    std::string FindDnsCacheService(std::string& AError) override {
        TBusConnection bus(FBus);
        TSystemdUnits units(bus);
        std::string firstLoaded;
        for (const char* service : kCachingServices) {
            TBusError error;
            const std::string path = units.UnitPath(ServiceUnitName(service), error);
            if (path.empty() || units.LoadState(path, error) != "loaded") {
                // A unit that is absent or failed to load is skipped; any other bus error ends the
                // whole search.
                if (error.Failed() && !IsUnitMissing(error)) {
                    AError = error.Text();
                    return {};
                }
                continue;
            }
            const std::string state = units.ActiveState(path, error);
            if (state == "active" || state == "reloading") return service;
            if (firstLoaded.empty()) firstLoaded = service;
        }
        return firstLoaded;
    }

    // The service name is not used. A non-root caller needs both polkit actions granted.
    bool HasFullAccess(const std::string&) override {
        if (FIsRoot) return true;
        TBusConnection bus(FBus);
        for (const char* action : {"org.freedesktop.systemd1.manage-units", "org.freedesktop.systemd1.manage-unit-files"})
            if (!IsGranted(bus, action)) return false;
        return true;
    }

    bool GetStatus(const std::string& AService, TServiceStatus& AStatus, std::string& AError) override {
        TBusConnection bus(FBus);
        TSystemdUnits units(bus);
        TBusError error;
        const std::string path = units.UnitPath(ServiceUnitName(AService), error);
        // Without a path or a "loaded" state, the state stays empty and is reported as not found,
        // unless a bus error gives a better text.
        const bool loaded = !path.empty() && units.LoadState(path, error) == "loaded";
        const std::string state = loaded ? units.ActiveState(path, error) : std::string();
        if (state.empty()) {
            AError = error.Failed() ? error.Text() : "The service " + AService + " was not found.";
            return false;
        }
        AStatus = StatusOf(state);
        return true;
    }

    bool GetStartType(const std::string& AService, TVellServiceStartType& AStartType, std::string& AError) override {
        TBusConnection bus(FBus);
        TSystemdUnits units(bus);
        TBusError error;
        const std::string path = units.UnitPath(ServiceUnitName(AService), error);
        // A missing path with no bus error leaves the state empty, which StartTypeOf maps to
        // sstUnknown without failing.
        const std::string state = path.empty() ? std::string() : units.UnitFileState(path, error);
        if (error.Failed()) {
            AError = error.Text();
            return false;
        }
        AStartType = StartTypeOf(state);
        return true;
    }

    TVellServiceReturn Start(const std::string& AService, std::string& AError) override {
        return Job("StartUnit", AService, AError);
    }
    TVellServiceReturn Stop(const std::string& AService, std::string& AError) override {
        return Job("StopUnit", AService, AError);
    }

    bool SetStartType(const std::string& AService, TVellServiceStartType AStartType, std::string& AError) override {
        // Two unit-file calls for each start type. sstAutoDelayed is handled exactly like sstAuto.
        // sstManual unmasks and then disables, so the unit can still be started by hand.
        // sstDisabled disables and then masks.
        const char* steps[2] = {};
        switch (AStartType) {
            case sstUnknown: AError = "Unknown start type."; return false;
            case sstAuto:
            case sstAutoDelayed: steps[0] = "UnmaskUnitFiles"; steps[1] = "EnableUnitFiles"; break;
            case sstManual: steps[0] = "UnmaskUnitFiles"; steps[1] = "DisableUnitFiles"; break;
            case sstDisabled: steps[0] = "DisableUnitFiles"; steps[1] = "MaskUnitFiles"; break;
        }
        TBusConnection bus(FBus);
        TSystemdUnits units(bus);
        TBusError error;
        const std::string unit = ServiceUnitName(AService);
        // The steps run in order and stop at the first failure, whose error is the one reported.
        // The final Reload makes systemd pick up the changed unit files.
        if (!units.UnitFiles(steps[0], unit, false, error) || !units.UnitFiles(steps[1], unit, false, error) ||
            !units.Reload(false, error)) {
            AError = MessageOf(AService, error);
            return false;
        }
        return true;
    }

    // Maps systemd's ActiveState; "failed" counts as stopped.
    static TServiceStatus StatusOf(const std::string& state) {
        if (state == "active" || state == "reloading") return ssRunning;
        if (state == "activating") return ssStartPending;
        if (state == "deactivating") return ssStopPending;
        if (state == "inactive" || state == "failed") return ssStopped;
        return ssUnknown;
    }

    // Maps systemd's UnitFileState. Any state not named here, such as "disabled" or "static",
    // counts as manual.
    static TVellServiceStartType StartTypeOf(const std::string& state) {
        if (state == "enabled" || state == "enabled-runtime") return sstAuto;
        if (state == "masked" || state == "masked-runtime") return sstDisabled;
        if (state.empty() || state == "bad") return sstUnknown;
        return sstManual;
    }

  private:
    // These errors mean the service is simply not installed, so FindDnsCacheService moves on to
    // the next candidate.
    static bool IsUnitMissing(const TBusError& error) {
        return error.Name == "org.freedesktop.systemd1.NoSuchUnit" || error.Name == "org.freedesktop.systemd1.LoadFailed";
    }

    // member names the systemd manager method to call, such as StartUnit. A timeout is told apart
    // from other failures.
    TVellServiceReturn Job(const char* member, const std::string& service, std::string& AError) {
        TBusConnection bus(FBus);
        TSystemdUnits units(bus);
        TBusError error;
        if (units.Job(member, ServiceUnitName(service), false, error)) return srSucceeded;
        AError = MessageOf(service, error);
        return error.IsTimeout() ? srTimeout : srFailed;
    }

    // Asks polkit, without interaction, whether this connection may perform the action.
    bool IsGranted(TBusConnection& bus, const char* action) {
        // The polkit subject is this connection's unique bus name; without one, nothing is
        // granted.
        const std::string name = bus.UniqueName();
        if (name.empty()) return false;
        TBusError error;
        TBusMessage reply = bus.Call(
            {"org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
             "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization"},
            [&](sd_bus_message* m) {
                // Arguments: the subject ("system-bus-name" with details {"name": unique name}),
                // the action id, empty details, flags 0 (no user interaction) and an empty
                // cancellation id.
                return sd_bus_message_append(m, "(sa{sv})sa{ss}us", "system-bus-name", 1, "name", "s", name.c_str(),
                                             action, 0, 0u, "");
            },
            error);
        int authorized = 0;
        int challenge = 0;
        // The reply is (is_authorized, is_challenge, details). Only is_authorized counts, so an
        // answer that would need the user to authenticate is a refusal.
        return reply && sd_bus_message_enter_container(reply.get(), 'r', "bba{ss}") >= 0 &&
               sd_bus_message_read(reply.get(), "bb", &authorized, &challenge) >= 0 && authorized;
    }

    TBusAddress FBus;
    bool FIsRoot;
};

}  // namespace

std::shared_ptr<IServiceControl> MakeLinuxServiceControl(TBusAddress ABus, bool AIsRoot) {
    return std::make_shared<TLinuxServiceControl>(std::move(ABus), AIsRoot);
}

}  // namespace lodestar
