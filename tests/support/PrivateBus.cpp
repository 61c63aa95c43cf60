/*
 * Starts a dbus-daemon on a socket in the test's temporary folder, and serves fake resolve1,
 * systemd1, PolicyKit, Notifications and NetworkManager objects on a connection that a background
 * thread processes. All handlers share one TState through sd-bus userdata, guarded by its mutex,
 * which the test thread also takes through the setters and Calls. Calls that need rights go
 * through MayAct, which allows, refuses, fails or withholds the reply as the test set; served
 * calls are recorded as strings. Withheld calls stay referenced until the thread ends and releases
 * them.
 */
#include "support/PrivateBus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstring>

// Passed to posix_spawnp so the daemon inherits the test's environment.
extern char** environ;

namespace lodestar {
namespace {

constexpr const char* kUnitPrefix = "/org/freedesktop/systemd1/unit";

// A custom bus that anyone may join, own any name on and send to, so the fake services can claim
// system names without privileges.
std::string BusConfig(const std::string& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>custom</type>\n"
           "  <listen>unix:path=" + socket + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

TPrivateBus::TPrivateBus() {
    const std::string config = FFolder.Write("bus.conf", BusConfig(FFolder.File("bus")));
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the pipe, so --print-address=1 sends the address to the
    // parent.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string configArgument = "--config-file=" + config;
    char* argv[] = {const_cast<char*>("dbus-daemon"), configArgument.data(), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    const int spawned = posix_spawnp(&FDaemon, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so the read below stops at end of file if the daemon dies
    // before printing.
    close(out[1]);
    if (spawned != 0) {
        FDaemon = -1;
        close(out[0]);
        ADD_FAILURE() << "cannot start dbus-daemon: " << std::strerror(spawned);
        return;
    }
    // The daemon prints its address once it listens.
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') FAddress += c;
    // An address without its newline is kept as read; a daemon that printed nothing leaves
    // FAddress empty.
    close(out[0]);
    if (FAddress.empty()) ADD_FAILURE() << "dbus-daemon printed no address";
}

TPrivateBus::~TPrivateBus() {
    // FDaemon is -1 when the spawn failed; nothing to stop then.
    if (FDaemon <= 0) return;
    kill(FDaemon, SIGTERM);
    // Reaped so no zombie outlives the test.
    waitpid(FDaemon, nullptr, 0);
}

TBusAddress TPrivateBus::AsSystemBus() const {
    TBusAddress bus;
    bus.Address = FAddress;
    // 300'000 microseconds, that is 0.3 s.
    bus.TimeoutUsec = 300'000;
    return bus;
}

TBusAddress TPrivateBus::AsSessionBus() const {
    // Same address and time-out, with System cleared.
    TBusAddress bus = AsSystemBus();
    bus.System = false;
    return bus;
}

// Shared by every handler on the bus thread and by the test thread; each field is read and written
// under Lock.
struct TFakeBusServices::TState {
    mutable std::mutex Lock;
    TFakeServicesOptions Options;
    TFakeAnswer Answer = fanAllow;
    std::map<std::string, TFakeUnit> Units;
    std::set<std::string> Granted;
    bool NotificationsSilent = false;
    std::uint32_t LastNotification = 0;
    // Starts at 4 until SetConnectivity changes it.
    std::uint32_t Connectivity = 4;
    std::vector<std::string> Calls;
    // Each entry holds a reference taken with sd_bus_message_ref; the bus thread unrefs them all
    // when it stops.
    std::vector<sd_bus_message*> Unanswered;  // calls kept silent, freed at the end

    void Record(std::string call) {
        std::lock_guard lock(Lock);
        Calls.push_back(std::move(call));
    }

    // Answers a call that needs rights; true when the caller may go on and act.
    // Otherwise the reply (or the silence) has been taken care of: `result` is what to return.
    bool MayAct(sd_bus_message* m, sd_bus_error* error, int& result) {
        // Takes Lock itself, so a caller must not hold it; the handlers lock again only after this
        // returns.
        std::lock_guard lock(Lock);
        switch (Answer) {
            case fanAllow: return true;
            case fanAllowOnlyInteractive:
                // A negative result, an error from sd-bus, counts as not allowed.
                if (sd_bus_message_get_allow_interactive_authorization(m) > 0) return true;
                // sd_bus_error_set returns a negative errno for the error name, and a handler
                // returning it makes sd-bus send that error.
                result = sd_bus_error_set(error, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
                                          "Interactive authentication required.");
                return false;
            case fanRefuse:
                result = sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied", "Access denied");
                return false;
            case fanFail:
                result = sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "Something broke");
                return false;
            case fanSilent:
                // Returning 1 tells sd-bus the call was handled; no reply is ever sent, so the
                // caller waits until its time-out.
                Unanswered.push_back(sd_bus_message_ref(m));
                result = 1;
                return false;
        }
        // Reached only for a value outside the enum; it allows.
        return true;
    }
};

namespace {

using TState = TFakeBusServices::TState;

TState& StateOf(void* userdata) {
    return *static_cast<TState*>(userdata);
}

int FlushCaches(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    TState& state = StateOf(userdata);
    int result = 0;
    if (!state.MayAct(m, error, result)) return result;
    state.Record("FlushCaches");
    return sd_bus_reply_method_return(m, "");
}

// sd_bus_path_encode escapes characters not allowed in object paths: "nscd.service" becomes
// "/org/freedesktop/systemd1/unit/nscd_2eservice". An empty string when encoding fails.
std::string UnitPath(const std::string& unit) {
    char* path = nullptr;
    sd_bus_path_encode(kUnitPrefix, unit.c_str(), &path);
    std::string result = path ? path : "";
    free(path);
    return result;
}

// The inverse of UnitPath; empty when the path lies outside kUnitPrefix.
std::string UnitOfPath(const char* path) {
    char* unit = nullptr;
    sd_bus_path_decode(path, kUnitPrefix, &unit);
    std::string result = unit ? unit : "";
    free(unit);
    return result;
}

// Not gated by MayAct and answers for any name, known or not; that unit's properties then read as
// not-found.
int LoadUnit(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* unit = nullptr;
    int r = sd_bus_message_read(m, "s", &unit);
    if (r < 0) return r;
    StateOf(userdata).Record(std::string("LoadUnit ") + unit);
    return sd_bus_reply_method_return(m, "o", UnitPath(unit).c_str());
}

// StartUnit, StopUnit, ReloadUnit.
int UnitJob(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    // Arguments are read before MayAct, so a malformed call fails with its parse error whatever
    // the answer; refused or withheld calls are not recorded.
    TState& state = StateOf(userdata);
    const char* unit = nullptr;
    const char* mode = nullptr;
    int r = sd_bus_message_read(m, "ss", &unit, &mode);
    if (r < 0) return r;
    if (!state.MayAct(m, error, r)) return r;
    const std::string member = sd_bus_message_get_member(m);
    state.Record(member + " " + unit);
    {
        std::lock_guard lock(state.Lock);
        auto found = state.Units.find(unit);
        // Units never set, or set with another LoadState, are refused as not found; the call stays
        // recorded.
        if (found == state.Units.end() || found->second.LoadState != "loaded")
            return sd_bus_error_setf(error, "org.freedesktop.systemd1.NoSuchUnit", "Unit %s not found.", unit);
        TFakeUnit& fake = found->second;
        // ReloadUnit and units with IgnoresJobs leave ActiveState as it is.
        if (!fake.IgnoresJobs && member == "StartUnit") fake.ActiveState = "active";
        if (!fake.IgnoresJobs && member == "StopUnit") fake.ActiveState = "inactive";
    }
    // Every job gets the same path.
    return sd_bus_reply_method_return(m, "o", "/org/freedesktop/systemd1/job/1");
}

// EnableUnitFiles, DisableUnitFiles, MaskUnitFiles, UnmaskUnitFiles.
int UnitFiles(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    // Only the array of names is read; the trailing booleans stay unread.
    TState& state = StateOf(userdata);
    const std::string member = sd_bus_message_get_member(m);
    std::vector<std::string> units;
    int r = sd_bus_message_enter_container(m, 'a', "s");
    const char* unit = nullptr;
    while (r >= 0 && (r = sd_bus_message_read(m, "s", &unit)) > 0) units.emplace_back(unit);
    if (r < 0) return r;
    if (!state.MayAct(m, error, r)) return r;
    std::string call = member;
    {
        std::lock_guard lock(state.Lock);
        for (const std::string& name : units) {
            call += " " + name;
            // operator[] creates a unit with the TFakeUnit defaults for a name never set, so it
            // becomes loaded and inactive.
            TFakeUnit& fake = state.Units[name];
            if (member == "EnableUnitFiles") fake.UnitFileState = "enabled";
            if (member == "DisableUnitFiles") fake.UnitFileState = "disabled";
            if (member == "MaskUnitFiles") fake.UnitFileState = "masked";
            // Unmasking only changes a masked unit, to disabled.
            if (member == "UnmaskUnitFiles" && fake.UnitFileState == "masked") fake.UnitFileState = "disabled";
        }
    }
    // Recorded after the lock is released, since Record takes it again.
    state.Record(call);
    // EnableUnitFiles answers false and no changes; the others answer no changes.
    if (member == "EnableUnitFiles") return sd_bus_reply_method_return(m, "ba(sss)", 0, 0);
    return sd_bus_reply_method_return(m, "a(sss)", 0);
}

int ReloadManager(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    TState& state = StateOf(userdata);
    int r = 0;
    if (!state.MayAct(m, error, r)) return r;
    state.Record("Reload");
    return sd_bus_reply_method_return(m, "");
}

// Getter for all three unit properties; any name other than LoadState or ActiveState gets
// UnitFileState.
int UnitProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
    TState& state = StateOf(userdata);
    std::lock_guard lock(state.Lock);
    auto found = state.Units.find(UnitOfPath(path));
    // An unknown unit reads as not-found, inactive, with no file state, the same default Unit()
    // returns.
    const TFakeUnit unit = found != state.Units.end() ? found->second : TFakeUnit{"not-found", "inactive", "", false};
    const std::string prop = property;
    const std::string& value = prop == "LoadState" ? unit.LoadState
                               : prop == "ActiveState" ? unit.ActiveState
                                                       : unit.UnitFileState;
    return sd_bus_message_append(reply, "s", value.c_str());
}

// Skips the subject, reads the action id, skips the details and reads the flags; the trailing
// cancellation id is not read. Grants depend only on Grant, not on the configured answer.
int CheckAuthorization(sd_bus_message* m, void* userdata, sd_bus_error*) {
    TState& state = StateOf(userdata);
    const char* action = nullptr;
    std::uint32_t flags = 0;
    int r = sd_bus_message_skip(m, "(sa{sv})");
    if (r >= 0) r = sd_bus_message_read(m, "s", &action);
    if (r >= 0) r = sd_bus_message_skip(m, "a{ss}");
    if (r >= 0) r = sd_bus_message_read(m, "u", &flags);
    if (r < 0) return r;
    state.Record(std::string("CheckAuthorization ") + action + " " + std::to_string(flags));
    bool granted = false;
    {
        std::lock_guard lock(state.Lock);
        granted = state.Granted.count(action) > 0;
    }
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(m, &reply);
    // Answers (granted, no challenge, empty details).
    if (r >= 0) r = sd_bus_message_append(reply, "(bba{ss})", granted ? 1 : 0, 0, 0);
    // A null bus sends on the bus the message came from.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int Notify(sd_bus_message* m, void* userdata, sd_bus_error*) {
    TState& state = StateOf(userdata);
    const char* app = nullptr;
    std::uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* text = nullptr;
    int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &title, &text);
    if (r < 0) return r;
    std::uint32_t id = 0;
    {
        std::lock_guard lock(state.Lock);
        // Pushed directly because Lock is already held here; Record would lock it again.
        state.Calls.push_back(std::string("Notify ") + app + " " + std::to_string(replaces) + " " + title + " " + text);
        if (state.NotificationsSilent) {
            state.Unanswered.push_back(sd_bus_message_ref(m));
            return 1;
        }
        // Ids count up from 1 whatever replaces asks for; silent calls take none.
        id = ++state.LastNotification;
    }
    return sd_bus_reply_method_return(m, "u", id);
}

int ConnectivityProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                         sd_bus_error*) {
    TState& state = StateOf(userdata);
    std::lock_guard lock(state.Lock);
    return sd_bus_message_append(reply, "u", state.Connectivity);
}

// Every method is flagged SD_BUS_VTABLE_UNPRIVILEGED so that sd-bus accepts it from callers
// without privileges.
const sd_bus_vtable kResolveVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("FlushCaches", "", "", FlushCaches, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kSystemdVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("LoadUnit", "s", "o", LoadUnit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("StartUnit", "ss", "o", UnitJob, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("StopUnit", "ss", "o", UnitJob, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ReloadUnit", "ss", "o", UnitJob, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EnableUnitFiles", "asbb", "ba(sss)", UnitFiles, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DisableUnitFiles", "asb", "a(sss)", UnitFiles, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("MaskUnitFiles", "asbb", "a(sss)", UnitFiles, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnmaskUnitFiles", "asb", "a(sss)", UnitFiles, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Reload", "", "", ReloadManager, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Registered as a fallback under kUnitPrefix, so every unit path answers these properties.
const sd_bus_vtable kUnitVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("LoadState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("ActiveState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("UnitFileState", "s", UnitProperty, 0, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kPolkitVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us", "(bba{ss})", CheckAuthorization,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kNotificationsVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kNetworkManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Connectivity", "u", ConnectivityProperty, 0, 0),
    SD_BUS_VTABLE_END,
};

// Connects, registers the services and their names; null on failure (the test fails).
sd_bus* Serve(const std::string& address, TState& state) {
    // Each step runs only while r is still non-negative; the add lambda shares r by reference, so
    // the first failure skips everything after it.
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    // As a bus client the connection says Hello on start, which it needs before it can request
    // names.
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    const TFakeServicesOptions& options = state.Options;
    auto add = [&](const char* name, const char* path, const char* interface, const sd_bus_vtable* vtable) {
        if (r >= 0) r = sd_bus_add_object_vtable(bus, nullptr, path, interface, vtable, &state);
        // Flags 0: a name already owned fails rather than queueing or replacing.
        if (r >= 0) r = sd_bus_request_name(bus, name, 0);
    };
    if (options.Resolved)
        add("org.freedesktop.resolve1", "/org/freedesktop/resolve1", "org.freedesktop.resolve1.Manager", kResolveVtable);
    if (options.Systemd) {
        add("org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", kSystemdVtable);
        if (r >= 0)
            r = sd_bus_add_fallback_vtable(bus, nullptr, kUnitPrefix, "org.freedesktop.systemd1.Unit", kUnitVtable,
                                           nullptr, &state);
    }
    if (options.PolicyKit)
        add("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
            "org.freedesktop.PolicyKit1.Authority", kPolkitVtable);
    if (options.Notifications)
        add("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
            kNotificationsVtable);
    if (options.NetworkManager)
        add("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager",
            kNetworkManagerVtable);
    if (r < 0) {
        ADD_FAILURE() << "cannot serve the fake services: " << std::strerror(-r);
        // sd_bus_flush_close_unref returns null, so the caller sees the failure.
        return sd_bus_flush_close_unref(bus);
    }
    return bus;
}

}  // namespace

TFakeBusServices::TFakeBusServices(const std::string& AAddress, TFakeServicesOptions AOptions)
    : FState(std::make_unique<TState>()) {
    FState->Options = AOptions;
    sd_bus* bus = Serve(AAddress, *FState);
    // With no bus the thread never starts, so the destructor has nothing to join.
    if (!bus) return;
    FThread = std::jthread([bus, state = FState.get()](std::stop_token stop) {
        while (!stop.stop_requested()) {
            int r = sd_bus_process(bus, nullptr);
            // Keeps processing while there is work; when idle, waits up to 20 ms so a stop request
            // is seen within that time. An error ends the loop.
            if (r > 0) continue;
            if (r < 0) break;
            sd_bus_wait(bus, 20'000);
        }
        std::lock_guard lock(state->Lock);
        // Withheld calls are released on this thread before the bus closes; the bus is used on no
        // other thread.
        for (sd_bus_message* m : state->Unanswered) sd_bus_message_unref(m);
        state->Unanswered.clear();
        sd_bus_flush_close_unref(bus);
    });
}

TFakeBusServices::~TFakeBusServices() {
    if (FThread.joinable()) {
        // Joining here ensures no handler still runs when FState is freed.
        FThread.request_stop();
        FThread.join();
    }
}

void TFakeBusServices::SetAnswer(TFakeAnswer AAnswer) {
    std::lock_guard lock(FState->Lock);
    FState->Answer = AAnswer;
}

void TFakeBusServices::SetUnit(const std::string& AUnit, TFakeUnit AState) {
    std::lock_guard lock(FState->Lock);
    FState->Units[AUnit] = std::move(AState);
}

TFakeUnit TFakeBusServices::Unit(const std::string& AUnit) const {
    std::lock_guard lock(FState->Lock);
    auto found = FState->Units.find(AUnit);
    // Same default as UnitProperty for names never set.
    return found != FState->Units.end() ? found->second : TFakeUnit{"not-found", "inactive", "", false};
}

void TFakeBusServices::Grant(const std::string& AAction) {
    std::lock_guard lock(FState->Lock);
    FState->Granted.insert(AAction);
}

void TFakeBusServices::SetNotificationsSilent(bool ASilent) {
    std::lock_guard lock(FState->Lock);
    FState->NotificationsSilent = ASilent;
}

void TFakeBusServices::SetConnectivity(std::uint32_t AValue) {
    std::lock_guard lock(FState->Lock);
    FState->Connectivity = AValue;
}

std::vector<std::string> TFakeBusServices::Calls() const {
    std::lock_guard lock(FState->Lock);
    // A copy, taken under the lock, so the test reads it while the bus thread keeps appending.
    return FState->Calls;
}

void TFakeBusServices::ClearCalls() {
    std::lock_guard lock(FState->Lock);
    FState->Calls.clear();
}

}  // namespace lodestar
