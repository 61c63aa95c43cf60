/*
 * Keeps the list of combinations in step with the registrar: Register rebuilds it from nothing,
 * Unregister empties it from the back, and Dispatch maps a desktop identifier back to its action.
 */
#include "system/HotKeyRegistrations.h"

#include <utility>

namespace lodestar {

THotKeyRegistrations::THotKeyRegistrations(std::shared_ptr<IGlobalHotKeyRegistrar> registrar)
    : FRegistrar(std::move(registrar)) {}

THotKeyRegistrations::~THotKeyRegistrations() {
    Unregister();
}

void THotKeyRegistrations::Register(const IHotKeysManager& hotKeys,
                                    const std::map<THotKeyId, std::function<void()>>& actions) {
    Unregister();
    for (const auto& [id, hotKey] : hotKeys.GetHotKeys()) {
        const THotKeyAction* row = FindHotKeyAction(id);
        const auto action = actions.find(id);
        // Skipped: disabled hot keys, identifiers with no table row, and those without an action.
        if (!hotKey->IsEnabled() || !row || action == actions.end()) continue;
        std::uint32_t modifiers = 0;
        const unsigned key = hotKey->GetShortCut()->ToHotKey(modifiers);
        // A zero key means the shortcut has no key. Refused combinations are not recorded, so
        // Unregister releases only those the desktop accepted.
        if (key == 0 || !FRegistrar->RegisterHotKey(row->SystemHotKeyId, modifiers, key)) continue;
        FGlobalHotKeys.push_back({id, hotKey, action->second});
    }
}

void THotKeyRegistrations::Unregister() {
    while (!FGlobalHotKeys.empty()) {
        // Entries get in only with a found row, so the lookup's result is not checked.
        FRegistrar->UnregisterHotKey(FindHotKeyAction(FGlobalHotKeys.back().ID)->SystemHotKeyId);
        FGlobalHotKeys.pop_back();
    }
}

bool THotKeyRegistrations::Dispatch(std::uint16_t systemId) const {
    for (const auto& entry : FGlobalHotKeys) {
        if (FindHotKeyAction(entry.ID)->SystemHotKeyId != systemId) continue;
        // An entry with an empty action still counts as handled.
        if (entry.Action) entry.Action();
        return true;
    }
    return false;
}

}  // namespace lodestar
