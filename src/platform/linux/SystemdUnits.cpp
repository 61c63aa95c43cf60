/*
 * Drives systemd's manager over a borrowed TBusConnection, which must outlive this object. A
 * unit's state is read by first resolving its object path with UnitPath and then reading one
 * property of that path. Jobs, unit-file changes and reloads are manager calls, and their success
 * means only that systemd accepted the call.
 */
#include "platform/linux/SystemdUnits.h"

#include <cstring>

namespace lodestar {
namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";

}  // namespace

// The suffix is appended as is, even when the name already ends in ".service".
std::string ServiceUnitName(const std::string& AService) {
    return AService + ".service";
}

// The object path read from the reply is copied into the returned string before the reply is
// freed.
std::string TSystemdUnits::UnitPath(const std::string& AUnit, TBusError& AError) {
    TBusMessage reply = FBus.Call({kSystemd, kManagerPath, kManager, "LoadUnit"},
                                  [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", AUnit.c_str()); },
                                  AError);
    if (!reply) return {};
    const char* path = nullptr;
    int r = sd_bus_message_read(reply.get(), "o", &path);
    if (r < 0) {
        AError = BusReadError(r);
        return {};
    }
    return path;
}

// Each of these getters takes the object path from UnitPath, not the unit name.
std::string TSystemdUnits::LoadState(const std::string& APath, TBusError& AError) {
    return FBus.GetStringProperty(kSystemd, APath.c_str(), kUnit, "LoadState", AError);
}

std::string TSystemdUnits::ActiveState(const std::string& APath, TBusError& AError) {
    return FBus.GetStringProperty(kSystemd, APath.c_str(), kUnit, "ActiveState", AError);
}

std::string TSystemdUnits::UnitFileState(const std::string& APath, TBusError& AError) {
    return FBus.GetStringProperty(kSystemd, APath.c_str(), kUnit, "UnitFileState", AError);
}

bool TSystemdUnits::Job(const char* AMember, const std::string& AUnit, bool AInteractive, TBusError& AError) {
    TBusMessage reply = FBus.Call(
        {kSystemd, kManagerPath, kManager, AMember, AInteractive},
        [&](sd_bus_message* m) { return sd_bus_message_append(m, "ss", AUnit.c_str(), "replace"); }, AError);
    // Only acceptance is checked; the job path in the reply is dropped.
    return reply != nullptr;
}

bool TSystemdUnits::UnitFiles(const char* AMember, const std::string& AUnit, bool AInteractive, TBusError& AError) {
    // Enable and mask take (files, runtime, force); disable and unmask (files, runtime).
    const bool takesForce = std::strcmp(AMember, "EnableUnitFiles") == 0 || std::strcmp(AMember, "MaskUnitFiles") == 0;
    TBusMessage reply = FBus.Call({kSystemd, kManagerPath, kManager, AMember, AInteractive},
                                  [&](sd_bus_message* m) {
                                      // A one-element file list, then runtime false so the change
                                      // persists; force, when the method takes it, is false as
                                      // well.
                                      int r = sd_bus_message_append(m, "as", 1, AUnit.c_str());
                                      if (r >= 0) r = sd_bus_message_append(m, "b", 0);
                                      if (r >= 0 && takesForce) r = sd_bus_message_append(m, "b", 0);
                                      return r;
                                  },
                                  AError);
    return reply != nullptr;
}

bool TSystemdUnits::Reload(bool AInteractive, TBusError& AError) {
    // Reload takes no arguments, so no append function is passed.
    return FBus.Call({kSystemd, kManagerPath, kManager, "Reload", AInteractive}, nullptr, AError) != nullptr;
}

}  // namespace lodestar
