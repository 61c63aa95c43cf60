/*
 * Converts between the packed shortcut value, its modifier flags, the hot-key modifier bits and
 * the text form. A 256-entry name table serves both directions: VirtualKeyName reads it by code
 * and KeyFromName scans it for a case-insensitive match. It is built once on first use from fixed
 * names, generated letter, digit and function-key names, and a table of own names. FromString
 * strips modifier prefixes in any order, then needs the rest to be a whole key name.
 */
#include "lib/shortcuts/VellShortCut.h"

#include <array>
#include <utility>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// Selects the virtual-key code in the low byte; the modifier bits all lie above it.
constexpr TShortCut kKeyMask = 0x00FF;

// Keys whose names Windows takes from the keyboard layout. Ours are fixed, in the same style.
// Lone modifier keys have none: a shortcut is never a modifier by itself.
constexpr std::pair<unsigned, std::string_view> kOwnNames[] = {
    {0x03, "Break"},
    {0x0C, "Clear"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x29, "Select"},
    {0x2A, "Print"},
    {0x2B, "Execute"},
    {0x2C, "Print Screen"},
    {0x2F, "Help"},
    {0x5D, "Application"},
    {0x5F, "Sleep"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6C, "Num Enter"},
    {0x6D, "Num -"},
    {0x6E, "Num Del"},
    {0x6F, "Num /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA6, "Browser Back"},
    {0xA7, "Browser Forward"},
    {0xA8, "Browser Refresh"},
    {0xA9, "Browser Stop"},
    {0xAA, "Browser Search"},
    {0xAB, "Browser Favorites"},
    {0xAC, "Browser Home"},
    {0xAD, "Volume Mute"},
    {0xAE, "Volume Down"},
    {0xAF, "Volume Up"},
    {0xB0, "Next Track"},
    {0xB1, "Previous Track"},
    {0xB2, "Stop Media"},
    {0xB3, "Play/Pause"},
    {0xB4, "Mail"},
    {0xB5, "Media Select"},
    {0xB6, "App1"},
    {0xB7, "App2"},
    {0xBA, ";"},
    {0xBB, "="},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "`"},
    {0xDB, "["},
    {0xDC, "\\"},
    {0xDD, "]"},
    {0xDE, "'"},
    {0xE2, "\\ (102nd key)"},
};

constexpr std::pair<unsigned, std::string_view> kFixedNames[] = {
    {8, "BkSp"},  {9, "Tab"},    {13, "Enter"}, {27, "Esc"},  {32, "Space"},
    {33, "PgUp"}, {34, "PgDn"},  {35, "End"},   {36, "Home"}, {37, "Left"},
    {38, "Up"},   {39, "Right"}, {40, "Down"},  {45, "Ins"},  {46, "Del"},
};

std::array<std::string, 256> BuildNames() {
    std::array<std::string, 256> names;
    // Codes that no loop sets keep an empty name, which marks them as unnamed.
    for (const auto& [key, name] : kFixedNames) names[key] = name;
    for (unsigned key = '0'; key <= '9'; ++key) names[key] = std::string(1, static_cast<char>(key));
    for (unsigned key = 'A'; key <= 'Z'; ++key) names[key] = std::string(1, static_cast<char>(key));
    // Codes 96..105 take the digit names 0..9; for example, 100 becomes "4".
    for (unsigned key = 96; key <= 105; ++key) names[key] = std::string(1, static_cast<char>('0' + key - 96));
    // Codes 112..135 become F1..F24: 112 - 111 gives "F1", and 135 gives "F24".
    for (unsigned key = 112; key <= 135; ++key) {
        names[key] += 'F';
        names[key] += std::to_string(key - 111);
    }
    // Written last, so this table wins for any code an earlier loop also named.
    for (const auto& [key, name] : kOwnNames) names[key] = name;
    return names;
}

const std::array<std::string, 256>& Names() {
    // A function-local static: the table is built on the first call only, even when first calls
    // happen on several threads at once.
    static const std::array<std::string, 256> names = BuildNames();
    return names;
}

// The first code from 8 to 255 whose name equals `name` ignoring case, or 0.
unsigned KeyFromName(std::string_view name) {
    // Unnamed codes hold empty strings, so without this an empty text would match the first of
    // them.
    if (name.empty()) return 0;
    for (unsigned key = 8; key < 256; ++key) {
        if (EqualsIgnoringAsciiCase(Names()[key], name)) return key;
    }
    return 0;
}

bool StripPrefix(std::string_view& text, std::string_view prefix) {
    // Compares case-insensitively and leaves `text` unchanged when the prefix is not there.
    if (text.size() < prefix.size() || !EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

class TVellShortCut final : public IVellShortCut {
  public:
    explicit TVellShortCut(TShortCut value) : FShortCut(value) {}

    TShortCut GetShortCut() const override { return FShortCut; }
    void SetShortCut(TShortCut value) override { FShortCut = value; }

    void FromKey(TShiftState shift, unsigned key) override {
        // Codes of 256 or more would spill into the modifier bits, so they give no shortcut
        // instead.
        if (key >= 256) {
            FShortCut = 0;
            return;
        }
        FShortCut = static_cast<TShortCut>(key | (shift.Shift ? kShortCutShift : 0) |
                                           (shift.Ctrl ? kShortCutCtrl : 0) | (shift.Alt ? kShortCutAlt : 0) |
                                           (shift.Win ? kShortCutWin : 0));
    }

    bool FromString(std::string_view text) override {
        TShortCut modifiers = 0;
        // Repeats until no prefix matches, so modifiers may come in any order and may repeat;
        // "ctrl+win+m" sets Ctrl and Win and leaves "m".
        for (bool stripped = true; stripped;) {
            stripped = true;
            if (StripPrefix(text, "Shift+")) {
                modifiers |= kShortCutShift;
            } else if (StripPrefix(text, "Ctrl+") || StripPrefix(text, "^")) {
                modifiers |= kShortCutCtrl;
            } else if (StripPrefix(text, "Alt+")) {
                modifiers |= kShortCutAlt;
            } else if (StripPrefix(text, "Win+")) {
                modifiers |= kShortCutWin;
            } else {
                stripped = false;
            }
        }
        const unsigned key = KeyFromName(text);
        // Continuing the example, "m" finds code 0x4D, giving 0x4000 | 0x1000 | 0x4D = 0x504D; an
        // unknown name discards the modifiers too and leaves 0.
        FShortCut = key == 0 ? 0 : static_cast<TShortCut>(key | modifiers);
        return FShortCut != 0;
    }

    unsigned ToHotKey(std::uint32_t& modifiers) const override {
        // Moves each modifier from the shortcut bit layout to the hot-key one; Ctrl+Win+M yields
        // modifiers 2 | 8 = 10 and returns 0x4D.
        modifiers =
            ((FShortCut & kShortCutAlt) ? kHotKeyAlt : 0) | ((FShortCut & kShortCutCtrl) ? kHotKeyCtrl : 0) |
            ((FShortCut & kShortCutShift) ? kHotKeyShift : 0) | ((FShortCut & kShortCutWin) ? kHotKeyWin : 0);
        return FShortCut & kKeyMask;
    }

    unsigned ToKey(TShiftState& shift) const override {
        shift.Shift = (FShortCut & kShortCutShift) != 0;
        shift.Ctrl = (FShortCut & kShortCutCtrl) != 0;
        shift.Alt = (FShortCut & kShortCutAlt) != 0;
        shift.Win = (FShortCut & kShortCutWin) != 0;
        return FShortCut & kKeyMask;
    }

    std::string ToString() const override {
        const std::string_view name = VirtualKeyName(FShortCut & kKeyMask);
        // A key without a name gives empty text even when modifiers are set, so modifiers alone
        // never show as text.
        if (name.empty()) return {};
        std::string text;
        if (FShortCut & kShortCutShift) text += "Shift+";
        if (FShortCut & kShortCutCtrl) text += "Ctrl+";
        if (FShortCut & kShortCutAlt) text += "Alt+";
        if (FShortCut & kShortCutWin) text += "Win+";
        text += name;
        return text;
    }

  private:
    TShortCut FShortCut;
};

}  // namespace

std::shared_ptr<IVellShortCut> CreateVellShortCut(TShortCut value) {
    return std::make_shared<TVellShortCut>(value);
}

std::string_view VirtualKeyName(unsigned virtualKey) {
    // Any code past the table, 256 or more, has no name.
    if (virtualKey >= Names().size()) return {};
    return Names()[virtualKey];
}

}  // namespace lodestar
