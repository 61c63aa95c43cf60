#include "system/HotKeyRegistrations.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace lodestar {
namespace {

// A desktop that refuses the combinations it was told are taken, and records what it holds.
class TFakeRegistrar final : public IGlobalHotKeyRegistrar {
  public:
    bool RegisterHotKey(std::uint16_t systemId, std::uint32_t modifiers, unsigned virtualKey) override {
        if (Taken.contains({modifiers, virtualKey})) return false;
        Calls.emplace_back('+', systemId);
        Held.insert(systemId);
        return true;
    }
    void UnregisterHotKey(std::uint16_t systemId) override {
        Calls.emplace_back('-', systemId);
        Held.erase(systemId);
    }

    std::set<std::pair<std::uint32_t, unsigned>> Taken;
    std::set<std::uint16_t> Held;
    std::vector<std::pair<char, std::uint16_t>> Calls;  // registered (+) or unregistered (-), in order
};

using TCalls = std::vector<std::pair<char, std::uint16_t>>;

std::shared_ptr<IHotKeysManager> DefaultHotKeys(bool enabled) {
    auto manager = CreateHotKeysManager();
    for (const auto& row : kHotKeyActions) {
        auto hotKey = CreateHotKey();
        EXPECT_TRUE(hotKey->GetShortCut()->FromString(row.DefaultShortCut));
        hotKey->SetEnabled(enabled);
        EXPECT_TRUE(manager->AddHotKey(row.ID, hotKey));
    }
    return manager;
}

TEST(HotKeyRegistrations, RegistersEnabledKeysAndDispatches) {
    auto registrar = std::make_shared<TFakeRegistrar>();
    auto hotKeys = DefaultHotKeys(true);
    int shown = 0, toggled = 0;
    const std::map<THotKeyId, std::function<void()>> actions = {
        {kHotKeyShowMainWindow, [&] { ++shown; }},
        {kHotKeyToggleHostsFile, [&] { ++toggled; }},
    };
    {
        THotKeyRegistrations registrations(registrar);
        registrations.Register(*hotKeys, actions);
        EXPECT_EQ(registrar->Held, (std::set<std::uint16_t>{0xBD7F, 0xAB02}));
        EXPECT_TRUE(registrations.Dispatch(0xAB02));
        EXPECT_TRUE(registrations.Dispatch(0xBD7F));
        EXPECT_FALSE(registrations.Dispatch(0x1234));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(toggled, 1);

        // A disabled key, a key without a shortcut and a taken combination are left out.
        hotKeys->GetHotKey(kHotKeyShowMainWindow)->SetEnabled(false);
        registrations.Register(*hotKeys, actions);
        EXPECT_EQ(registrar->Held, (std::set<std::uint16_t>{0xAB02}));
        hotKeys->GetHotKey(kHotKeyToggleHostsFile)->GetShortCut()->SetShortCut(0);
        registrations.Register(*hotKeys, actions);
        EXPECT_TRUE(registrar->Held.empty());
        EXPECT_TRUE(registrations.Registered().empty());

        hotKeys = DefaultHotKeys(true);
        registrar->Taken.insert({kHotKeyCtrl | kHotKeyWin, 'M'});
        registrar->Calls.clear();
        registrations.Register(*hotKeys, actions);
        EXPECT_EQ(registrar->Calls, (TCalls{{'+', 0xAB02}}));
        EXPECT_FALSE(registrations.Dispatch(0xBD7F));
        EXPECT_EQ(shown, 1);
    }
    EXPECT_TRUE(registrar->Held.empty()) << "destruction unregisters";
}

TEST(HotKeyRegistrations, UnregistersLastFirst) {
    auto registrar = std::make_shared<TFakeRegistrar>();
    THotKeyRegistrations registrations(registrar);
    registrations.Register(*DefaultHotKeys(true), {{0, [] {}}, {1, [] {}}});
    registrar->Calls.clear();
    registrations.Unregister();
    EXPECT_EQ(registrar->Calls, (TCalls{{'-', 0xAB02}, {'-', 0xBD7F}}));
    EXPECT_TRUE(registrations.Registered().empty());
}

}  // namespace
}  // namespace lodestar
