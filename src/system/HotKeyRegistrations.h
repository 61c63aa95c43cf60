#pragma once
// The combinations of the global hot keys that the main window has registered with the desktop,
// and the dispatch of the desktop's reports to their actions. Grabbing keys is the desktop's part,
// behind IGlobalHotKeyRegistrar.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "lib/shortcuts/HotKeys.h"

namespace lodestar {

// The desktop's side of global hot keys (X11 key grabs on Linux).
class IGlobalHotKeyRegistrar {
  public:
    virtual ~IGlobalHotKeyRegistrar() = default;
    // Asks the desktop to report the combination under `systemId`; false when it refuses (the
    // combination belongs to another program, or the desktop offers no global hot keys).
    virtual bool RegisterHotKey(std::uint16_t systemId, std::uint32_t modifiers, unsigned virtualKey) = 0;
    virtual void UnregisterHotKey(std::uint16_t systemId) = 0;
};

// One combination registered with the desktop.
struct TLodestarHotKeyInfo {
    THotKeyId ID;
    std::shared_ptr<IHotKey> HotKey;
    std::function<void()> Action;
};

// The combinations the main window has registered, and the dispatch of their reports.
class THotKeyRegistrations {
  public:
    explicit THotKeyRegistrations(std::shared_ptr<IGlobalHotKeyRegistrar> registrar);
    ~THotKeyRegistrations();  // unregisters what is still registered
    THotKeyRegistrations(const THotKeyRegistrations&) = delete;
    THotKeyRegistrations& operator=(const THotKeyRegistrations&) = delete;

    // Unregisters everything, then registers each enabled hot key of `hotKeys` that has an action
    // in `actions` and a key, under its action's system identifier. Combinations the desktop
    // refuses are left out silently.
    void Register(const IHotKeysManager& hotKeys, const std::map<THotKeyId, std::function<void()>>& actions);
    // Unregisters every combination, the last registered first.
    void Unregister();
    // Runs the action of the first combination registered under `systemId`; false when none is.
    bool Dispatch(std::uint16_t systemId) const;

    const std::vector<TLodestarHotKeyInfo>& Registered() const { return FGlobalHotKeys; }

  private:
    std::shared_ptr<IGlobalHotKeyRegistrar> FRegistrar;
    std::vector<TLodestarHotKeyInfo> FGlobalHotKeys;
};

}  // namespace lodestar
