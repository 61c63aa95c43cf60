#pragma once
// The global hot keys as data: the two actions the user may bind to a system-wide key
// combination, and the registry of their shortcuts that the user settings own. Registering them
// with the desktop is system/HotKeyRegistrations.h.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/shortcuts/VellShortCut.h"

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

// The action row of an identifier, or nullptr.
const THotKeyAction* FindHotKeyAction(THotKeyId id);

}  // namespace lodestar
