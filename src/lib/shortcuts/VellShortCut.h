#pragma once
// A keyboard shortcut as one 16-bit value and its text form ("Ctrl+Win+M"), as the settings
// store it. The key is a Windows virtual-key code: the codes are the stored format, so they are
// kept on every system; the desktop layer translates them to its own key symbols.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lodestar {

// Shortcut value: the low byte is the virtual-key code (0: no shortcut), plus modifier bits.
using TShortCut = std::uint16_t;
inline constexpr TShortCut kShortCutShift = 0x2000;
inline constexpr TShortCut kShortCutCtrl = 0x4000;
inline constexpr TShortCut kShortCutAlt = 0x8000;
inline constexpr TShortCut kShortCutWin = 0x1000;  // the Super key on Linux desktops

// Modifier bits in the form global hot-key registration takes them.
inline constexpr std::uint32_t kHotKeyAlt = 1;
inline constexpr std::uint32_t kHotKeyCtrl = 2;
inline constexpr std::uint32_t kHotKeyShift = 4;
inline constexpr std::uint32_t kHotKeyWin = 8;

// The modifier keys held with a key.
struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Win = false;

    bool operator==(const TShiftState&) const = default;
};

class IVellShortCut {
  public:
    virtual ~IVellShortCut() = default;

    virtual TShortCut GetShortCut() const = 0;
    virtual void SetShortCut(TShortCut value) = 0;

    // The key with the modifiers of `shift`; 0 for a key code of 256 or more.
    virtual void FromKey(TShiftState shift, unsigned key) = 0;
    // Parses the text form; true when the result is a shortcut (not 0). A text that does not
    // parse leaves the value 0.
    virtual bool FromString(std::string_view text) = 0;
    // The virtual key, with `modifiers` set to the kHotKey... bits.
    virtual unsigned ToHotKey(std::uint32_t& modifiers) const = 0;
    // The virtual key, with `shift` set to the modifiers.
    virtual unsigned ToKey(TShiftState& shift) const = 0;
    // "Shift+", "Ctrl+", "Alt+", "Win+" in this order, then the key name; empty when the key has
    // no name.
    virtual std::string ToString() const = 0;
};

std::shared_ptr<IVellShortCut> CreateVellShortCut(TShortCut value = 0);

// The name of a virtual key, or empty. Named keys, letters, digits and F1..F24 as Windows shows
// them; the remaining keys from a table of our own, the same on every keyboard layout.
std::string_view VirtualKeyName(unsigned virtualKey);

}  // namespace lodestar
