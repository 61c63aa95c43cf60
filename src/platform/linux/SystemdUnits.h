#pragma once
// systemd's units over its D-Bus API: their states, jobs and unit files.

#include <string>

#include "platform/linux/SdBus.h"

namespace lodestar {

class TSystemdUnits {
  public:
    explicit TSystemdUnits(TBusConnection& ABus) : FBus(ABus) {}

    // The unit's object path, loading its description when needed; empty with AError on failure.
    std::string UnitPath(const std::string& AUnit, TBusError& AError);
    // "loaded", "not-found", "masked"...; "active", "reloading", "inactive", "failed",
    // "activating", "deactivating"; "enabled", "disabled", "masked"... (empty for a unit
    // without a file).
    std::string LoadState(const std::string& APath, TBusError& AError);
    std::string ActiveState(const std::string& APath, TBusError& AError);
    std::string UnitFileState(const std::string& APath, TBusError& AError);

    // StartUnit, StopUnit or ReloadUnit with mode "replace": the job is queued, not finished.
    bool Job(const char* AMember, const std::string& AUnit, bool AInteractive, TBusError& AError);
    // EnableUnitFiles, DisableUnitFiles, MaskUnitFiles or UnmaskUnitFiles for the unit alone,
    // persistently; then the manager reloads with Reload.
    bool UnitFiles(const char* AMember, const std::string& AUnit, bool AInteractive, TBusError& AError);
    bool Reload(bool AInteractive, TBusError& AError);

  private:
    TBusConnection& FBus;
};

// "nscd" → "nscd.service".
std::string ServiceUnitName(const std::string& AService);

}  // namespace lodestar
