#pragma once
// The global hot keys: the two actions the user may bind to a system-wide key combination, the
// registry of their shortcuts that the user settings own, and the bookkeeping of the combinations
// registered with the desktop. Grabbing keys is the desktop layer's part, behind
// IGlobalHotKeyRegistrar.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/VellShortCut.h"

namespace lodestar {

class IHotKey {
  public:
    virtual ~IHotKey() = default;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
    // The hot key's own shortcut object; SetShortCut copies the value, so no two hot keys share one.
    virtual std::shared_ptr<IVellShortCut> GetShortCut() const = 0;
    virtual void SetShortCut(const IVellShortCut& value) = 0;
};

// A new hot key: no shortcut, disabled.
std::shared_ptr<IHotKey> CreateHotKey();

using THotKeyId = std::uint16_t;

class IHotKeysManager {
  public:
    virtual ~IHotKeysManager() = default;
    // Adds only when the identifier is free (and the hot key is one); returns whether it added.
    virtual bool AddHotKey(THotKeyId id, std::shared_ptr<IHotKey> hotKey) = 0;
    virtual std::shared_ptr<IHotKey> GetHotKey(THotKeyId id) const = 0;  // nullptr when none
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    // The hot keys with their identifiers, in the order of the identifiers.
    virtual std::vector<std::pair<THotKeyId, std::shared_ptr<IHotKey>>> GetHotKeys() const = 0;
};

std::shared_ptr<IHotKeysManager> CreateHotKeysManager();

// One row of the fixed table of hot key actions; the identifier is the row number.
struct THotKeyAction {
    THotKeyId ID;
    std::string_view SettingsKey;      // the enabled flag is stored under this key + "Enabled"
    std::string_view DefaultShortCut;  // both actions are disabled by default
    std::string_view ActionText;
    std::uint16_t SystemHotKeyId;  // the identifier under which the desktop reports the combination
};

inline constexpr THotKeyId kHotKeyShowMainWindow = 0;
inline constexpr THotKeyId kHotKeyToggleHostsFile = 1;

inline constexpr std::array<THotKeyAction, 2> kHotKeyActions = {{
    {kHotKeyShowMainWindow, "ShowMainWindow", "Ctrl+Win+M", "Show main window", 0xBD7F},
    {kHotKeyToggleHostsFile, "ToggleHostsFile", "Ctrl+Win+H", "Enable/disable hosts file", 0xAB02},
}};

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

// The action row of an identifier, or nullptr.
const THotKeyAction* FindHotKeyAction(THotKeyId id);

}  // namespace lodestar
