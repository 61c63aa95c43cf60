#include "lib/shortcuts/VellShortCut.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

TEST(VellShortCut, TextToValueAndBack) {
    struct Case {
        const char* text;
        TShortCut value;
        const char* written;  // what ToString gives back
    } cases[] = {
        {"Ctrl+Win+M", kShortCutCtrl | kShortCutWin | 'M', "Ctrl+Win+M"},
        {"ctrl+win+m", kShortCutCtrl | kShortCutWin | 'M', "Ctrl+Win+M"},
        {"^Win+M", kShortCutCtrl | kShortCutWin | 'M', "Ctrl+Win+M"},
        {"Win+Ctrl+M", kShortCutCtrl | kShortCutWin | 'M', "Ctrl+Win+M"},
        {"Ctrl+Ctrl+M", kShortCutCtrl | 'M', "Ctrl+M"},  // a prefix may repeat
        {"Alt+Win+Shift+Ctrl+Del", 0xF000 | 46, "Shift+Ctrl+Alt+Win+Del"},
        {"Shift+F12", kShortCutShift | 123, "Shift+F12"},
        {"F24", 135, "F24"},
        {"Space", 32, "Space"},
        {"alt+bksp", kShortCutAlt | 8, "Alt+BkSp"},
        {"Ctrl+PgDn", kShortCutCtrl | 34, "Ctrl+PgDn"},
        {"Win+7", kShortCutWin | '7', "Win+7"},  // the main row's digit, not the keypad's
        {"Ctrl+Num +", kShortCutCtrl | 0x6B, "Ctrl+Num +"},
        {"Ctrl+-", kShortCutCtrl | 0xBD, "Ctrl+-"},
        {"Win+Pause", kShortCutWin | 0x13, "Win+Pause"},
    };
    for (const auto& c : cases) {
        auto shortCut = CreateVellShortCut();
        EXPECT_TRUE(shortCut->FromString(c.text)) << c.text;
        EXPECT_EQ(shortCut->GetShortCut(), c.value) << c.text;
        EXPECT_EQ(shortCut->ToString(), c.written) << c.text;
    }
}

TEST(VellShortCut, TextsThatAreNoShortCut) {
    for (const char* text : {"", "Ctrl+", "Ctrl+Win+", "Ctrl+Nothing", "Shift", "Ctrl+Shift", "Meta+M",
                             "M+Ctrl", "Ctrl+ M", "Ctrl+MM"}) {
        auto shortCut = CreateVellShortCut(kShortCutCtrl | 'M');
        EXPECT_FALSE(shortCut->FromString(text)) << text;
        EXPECT_EQ(shortCut->GetShortCut(), 0) << text;
    }
}

TEST(VellShortCut, KeysAndModifiers) {
    auto shortCut = CreateVellShortCut();
    shortCut->FromKey({.Shift = true}, 123);
    EXPECT_EQ(shortCut->GetShortCut(), 0x2000 + 123);
    std::uint32_t modifiers = 0;
    EXPECT_EQ(shortCut->ToHotKey(modifiers), 123u);
    EXPECT_EQ(modifiers, kHotKeyShift);

    shortCut->FromKey({.Shift = false, .Ctrl = true, .Alt = true, .Win = true}, 'H');
    EXPECT_EQ(shortCut->ToHotKey(modifiers), unsigned{'H'});
    EXPECT_EQ(modifiers, kHotKeyAlt | kHotKeyCtrl | kHotKeyWin);
    TShiftState shift;
    EXPECT_EQ(shortCut->ToKey(shift), unsigned{'H'});
    EXPECT_EQ(shift, (TShiftState{.Shift = false, .Ctrl = true, .Alt = true, .Win = true}));

    shortCut->FromKey({.Ctrl = true}, 256);
    EXPECT_EQ(shortCut->GetShortCut(), 0);

    // A key without a name has no text, not even its modifiers.
    shortCut->SetShortCut(kShortCutCtrl | 0x07);
    EXPECT_EQ(shortCut->ToString(), "");
    shortCut->SetShortCut(kShortCutCtrl | 0x10);  // a lone modifier key
    EXPECT_EQ(shortCut->ToString(), "");
}

TEST(VellShortCut, EveryNameReadsBackToItsKey) {
    for (unsigned key = 8; key < 256; ++key) {
        const std::string_view name = VirtualKeyName(key);
        if (name.empty()) continue;
        auto shortCut = CreateVellShortCut();
        ASSERT_TRUE(shortCut->FromString(name)) << key;
        // The keypad digits share their names with the main row, which comes first.
        const unsigned expected = key >= 96 && key <= 105 ? key - 96 + '0' : key;
        EXPECT_EQ(shortCut->GetShortCut(), expected) << name;
    }
    EXPECT_EQ(VirtualKeyName(0), "");
    EXPECT_EQ(VirtualKeyName(300), "");
}

}  // namespace
}  // namespace lodestar
