/*
 * Wraps one sd-bus connection. The constructor opens the default system or user bus, or a given
 * address, and keeps the reason when that fails. Call then builds a method call, adds its
 * arguments, waits up to the address's time-out, and either returns the owned reply or fills a
 * TBusError. sd-bus reports failures as negative errno values, so each error stores the negated
 * result.
 */
#include "platform/linux/SdBus.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace lodestar {
namespace {

// A D-Bus error set by the peer keeps its name and message; otherwise only the system error's text
// is kept, so -ETIMEDOUT gives ETIMEDOUT's text with Errno ETIMEDOUT.
TBusError ErrorOf(const sd_bus_error& error, int result) {
    if (sd_bus_error_is_set(&error)) return {error.name, error.message ? error.message : "", -result};
    return {"", std::strerror(-result), -result};
}

}  // namespace

bool TBusError::IsRefusal() const {
    for (std::string_view refusal : {"org.freedesktop.DBus.Error.AccessDenied",
                                     "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
                                     "org.freedesktop.PolicyKit1.Error.NotAuthorized"})
        if (Name == refusal) return true;
    return false;
}

bool TBusError::IsNoOwner() const {
    return Name == "org.freedesktop.DBus.Error.ServiceUnknown" || Name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

bool TBusError::IsTimeout() const {
    return Errno == ETIMEDOUT || Name == "org.freedesktop.DBus.Error.Timeout" ||
           Name == "org.freedesktop.DBus.Error.NoReply";
}

// A name with message "no such unit" gives "no such unit (org.freedesktop.systemd1.NoSuchUnit)".
std::string TBusError::Text() const {
    if (Name.empty()) return Message;
    if (Message.empty()) return Name;
    return Message + " (" + Name + ")";
}

TBusError BusReadError(int AResult) {
    return {"", std::string("unexpected reply: ") + std::strerror(-AResult), -AResult};
}

TBusConnection::TBusConnection(const TBusAddress& AAddress) : FAddress(AAddress) {
    int r = 0;
    if (FAddress.Address.empty()) {
        r = FAddress.System ? sd_bus_open_system(&FBus) : sd_bus_open_user(&FBus);
    } else {
        r = sd_bus_new(&FBus);
        if (r >= 0) r = sd_bus_set_address(FBus, FAddress.Address.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(FBus, 1);
        if (r >= 0) r = sd_bus_start(FBus);
    }
    if (r < 0) {
        // sd_bus_flush_close_unref returns null here, so Connected() is false and every Call hands
        // back FError, which is marked NoBus.
        FBus = sd_bus_flush_close_unref(FBus);
        FError = {"", std::string("no message bus: ") + std::strerror(-r), -r, true};
    }
}

TBusConnection::~TBusConnection() {
    sd_bus_flush_close_unref(FBus);
}

TBusMessage TBusConnection::Call(const TCall& ACall, const std::function<int(sd_bus_message*)>& append,
                                 TBusError& AError) {
    if (!FBus) {
        AError = FError;
        return nullptr;
    }
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(FBus, &raw, ACall.Destination, ACall.Path, ACall.Interface, ACall.Member);
    // Owning the request from here on frees it on every return below.
    TBusMessage call(raw);
    // On the system bus the call then reaches only a service that is already running.
    if (r >= 0 && FAddress.System) r = sd_bus_message_set_auto_start(raw, 0);
    if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(raw, ACall.Interactive ? 1 : 0);
    if (r >= 0 && append) r = append(raw);
    if (r < 0) {
        AError = {"", std::string("cannot build the call: ") + std::strerror(-r), -r};
        return nullptr;
    }
    // SD_BUS_ERROR_NULL is all zeros; its compound literal is not C++ (clang refuses it).
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    r = sd_bus_call(FBus, raw, FAddress.TimeoutUsec, &error, &reply);
    if (r < 0) {
        AError = ErrorOf(error, r);
        // The error's name and message are copied into AError before their strings are freed.
        sd_bus_error_free(&error);
        return nullptr;
    }
    return TBusMessage(reply);
}

std::string TBusConnection::GetStringProperty(const char* ADestination, const char* APath, const char* AInterface,
                                              const char* AProperty, TBusError& AError) {
    TBusMessage reply = Call({ADestination, APath, "org.freedesktop.DBus.Properties", "Get"},
                             [&](sd_bus_message* m) { return sd_bus_message_append(m, "ss", AInterface, AProperty); },
                             AError);
    if (!reply) return {};
    const char* value = nullptr;
    int r = sd_bus_message_read(reply.get(), "v", "s", &value);
    if (r < 0) {
        AError = BusReadError(r);
        return {};
    }
    // value points into reply, so it is copied into the string before reply is released on return.
    return value ? value : "";
}

std::string TBusConnection::UniqueName() {
    const char* name = nullptr;
    // Empty when there is no bus or sd-bus cannot tell the name.
    if (!FBus || sd_bus_get_unique_name(FBus, &name) < 0 || !name) return {};
    return name;
}

}  // namespace lodestar
