#pragma once
// The ordered Windows version code that every version test of the program compares, read once at
// start on Windows. Bits 16 and up name the system, bits 8 to 15 hold the service pack's major
// number (for Windows 10 the update level: 1 from build 10586, 2 from build 14393), so a plain
// comparison orders releases and their updates. Linux has no such code: there the platform
// answers the questions (such as the stock hosts texts) that Windows answers by version.

#include <compare>
#include <cstdint>

namespace lodestar {

enum class TWindowsSystem : std::uint16_t {
    wsNotNT = 0x0,
    wsNT4 = 0x1,  // and older NT
    wsWindows2000 = 0x2,
    wsWindowsXP = 0x3,  // also XP x64
    wsServer2003 = 0x4,
    wsServer2003R2 = 0x5,
    wsWindowsVista = 0x6,
    wsServer2008 = 0x7,
    wsWindows7 = 0x8,
    wsServer2008R2 = 0x9,
    wsWindows8 = 0xA,
    wsServer2012 = 0xB,
    wsWindows81 = 0xC,
    wsServer2012R2 = 0xD,
    wsWindows10 = 0xE,   // and later client systems
    wsServer2016 = 0xF,  // and later server systems
    wsNewer = 0xFF00,    // a newer system not known here
};

class TWindowsVersionCode {
  public:
    constexpr TWindowsVersionCode() = default;
    constexpr TWindowsVersionCode(TWindowsSystem system, std::uint8_t update = 0)
        : FValue(static_cast<std::uint32_t>(system) << 16 | static_cast<std::uint32_t>(update) << 8) {}

    constexpr std::uint32_t Value() const { return FValue; }
    constexpr TWindowsSystem System() const { return static_cast<TWindowsSystem>(FValue >> 16); }
    constexpr std::uint8_t Update() const { return static_cast<std::uint8_t>(FValue >> 8); }

    // Server 2008 R2 counts as Windows 7 or later, Server 2003 R2 as before Vista.
    constexpr bool IsWindows7OrLater() const {
        return *this >= TWindowsVersionCode(TWindowsSystem::wsWindows7);
    }
    constexpr bool IsBeforeVista() const {
        return *this < TWindowsVersionCode(TWindowsSystem::wsWindowsVista);
    }

    friend constexpr auto operator<=>(TWindowsVersionCode, TWindowsVersionCode) = default;

  private:
    std::uint32_t FValue = 0;
};

}  // namespace lodestar
