/*
 * Implements the hot key and hot key registry interfaces as hidden classes behind factory
 * functions, and looks actions up in the fixed action table.
 */
#include "lib/shortcuts/HotKeys.h"

#include <map>

namespace lodestar {
namespace {

class THotKey final : public IHotKey {
  public:
    bool IsEnabled() const override { return FEnabled; }
    void SetEnabled(bool value) override { FEnabled = value; }
    std::shared_ptr<IVellShortCut> GetShortCut() const override { return FShortcut; }
    // Copies only the 16-bit value into this hot key's own object, so later changes to `value` do
    // not reach it.
    void SetShortCut(const IVellShortCut& value) override { FShortcut->SetShortCut(value.GetShortCut()); }

  private:
    // Each hot key starts with its own shortcut of value 0, that is, no shortcut.
    std::shared_ptr<IVellShortCut> FShortcut = CreateVellShortCut();
    bool FEnabled = false;
};

class THotKeysManager final : public IHotKeysManager {
  public:
    bool AddHotKey(THotKeyId id, std::shared_ptr<IHotKey> hotKey) override {
        // try_emplace leaves an existing entry untouched and reports false, so an identifier is
        // never rebound; a null hot key is refused before the map is touched.
        return hotKey && FHotKeyList.try_emplace(id, std::move(hotKey)).second;
    }

    std::shared_ptr<IHotKey> GetHotKey(THotKeyId id) const override {
        const auto found = FHotKeyList.find(id);
        // Returns the shared hot key itself, so changes made through it reach the registry.
        return found == FHotKeyList.end() ? nullptr : found->second;
    }

    void Clear() override { FHotKeyList.clear(); }
    int Count() const override { return static_cast<int>(FHotKeyList.size()); }

    std::vector<std::pair<THotKeyId, std::shared_ptr<IHotKey>>> GetHotKeys() const override {
        return {FHotKeyList.begin(), FHotKeyList.end()};
    }

  private:
    // An ordered map, which is what makes GetHotKeys come out sorted by identifier.
    std::map<THotKeyId, std::shared_ptr<IHotKey>> FHotKeyList;
};

}  // namespace

std::shared_ptr<IHotKey> CreateHotKey() {
    return std::make_shared<THotKey>();
}

std::shared_ptr<IHotKeysManager> CreateHotKeysManager() {
    return std::make_shared<THotKeysManager>();
}

const THotKeyAction* FindHotKeyAction(THotKeyId id) {
    for (const auto& action : kHotKeyActions) {
        // Matches on the ID field rather than indexing by row, so the result does not depend on
        // the table order.
        if (action.ID == id) return &action;
    }
    return nullptr;
}

}  // namespace lodestar
