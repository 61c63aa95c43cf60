/*
 * Checks the hot key manager, which maps integer ids to hot key objects and lists them ordered by
 * id, and the fixed table of hot key actions.
 */
#include "lib/shortcuts/HotKeys.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

TEST(HotKeys, Registry) {
    auto manager = CreateHotKeysManager();
    auto first = CreateHotKey();
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_EQ(first->GetShortCut()->GetShortCut(), 0);
    EXPECT_TRUE(manager->AddHotKey(1, first));
    // AddHotKey refuses an id that is taken and a null hot key.
    EXPECT_FALSE(manager->AddHotKey(1, CreateHotKey()));  // the identifier is taken
    EXPECT_FALSE(manager->AddHotKey(2, nullptr));
    EXPECT_TRUE(manager->AddHotKey(0, CreateHotKey()));
    EXPECT_EQ(manager->Count(), 2);
    EXPECT_EQ(manager->GetHotKey(1), first);
    EXPECT_EQ(manager->GetHotKey(7), nullptr);
    const auto items = manager->GetHotKeys();
    ASSERT_EQ(items.size(), 2u);
    // Id 0 comes first although it was added after id 1, so the list is ordered by id.
    EXPECT_EQ(items[0].first, 0);
    EXPECT_EQ(items[1].second, first);

    // Setting a shortcut copies it: the source stays independent of the hot key.
    auto source = CreateVellShortCut(kShortCutCtrl | 'Q');
    first->SetShortCut(*source);
    // Clearing the source afterwards shows that the hot key kept its own copy.
    source->SetShortCut(0);
    EXPECT_EQ(first->GetShortCut()->ToString(), "Ctrl+Q");

    manager->Clear();
    EXPECT_EQ(manager->Count(), 0);
}

TEST(HotKeys, ActionTable) {
    ASSERT_EQ(kHotKeyActions.size(), 2u);
    for (const auto& row : kHotKeyActions) {
        EXPECT_EQ(FindHotKeyAction(row.ID), &row);
        // Each default shortcut text must parse.
        EXPECT_TRUE(CreateVellShortCut()->FromString(row.DefaultShortCut)) << row.DefaultShortCut;
    }
    // No action has id 2.
    EXPECT_EQ(FindHotKeyAction(2), nullptr);
}

}  // namespace
}  // namespace lodestar
