#pragma once
// One address of a hosts line: its text as written, its category and its numeric form. Lines
// of one list share their address objects through the list's interning manager, so a million
// lines of "0.0.0.0" hold one address between them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/EnumSet.h"

namespace lodestar {

// The category bits (0 to 5) of an address's flags.
enum THostsIPCategory : std::uint16_t {
    ipcIPv6Unspecified = 1,
    ipcIPv4Unspecified = 2,
    ipcLocalhost = 3,
    ipcLoopback = 4,
    ipcPrivate = 5,    // IPv6: link-local
    ipcSiteLocal = 6,  // IPv6 only
    ipcBroadcastOrMulticast = 7,
    ipcPossibleHijack = 63,
};

constexpr std::uint16_t kHostsIPCategoryMask = 0x3F;
constexpr std::uint16_t kHostsIPv6Flag = 0x40;
constexpr std::uint16_t kHostsIPInvalidFlag = 0x8000;

enum TIPVersion : std::uint8_t { ipv4, ipv6 };
using TIPVersions = TEnumSet<TIPVersion>;

// Gives the numeric form of an address: 4 bytes for IPv4, 16 for IPv6, network byte order;
// null when the address is undefined or invalid.
class IHostsIPRaw {
  public:
    virtual const std::uint8_t* GetIPPointer() const = 0;

  protected:
    ~IHostsIPRaw() = default;
};

class IHostsIP {
  public:
    virtual ~IHostsIP() = default;

    virtual std::uint16_t GetFlags() const = 0;
    virtual const std::string& GetIP() const = 0;
    virtual bool GetIsIPv4() const = 0;
    virtual bool GetIsIPv6() const = 0;
    virtual bool GetInvalid() const = 0;
    virtual bool GetIsLocalhost() const = 0;
    virtual bool GetIsUnspecified() const = 0;
    virtual bool GetIsPossibleHijack() const = 0;
    virtual bool GetUndefined() const = 0;
    virtual bool GetIsBroadcastOrMulticast() const = 0;
    virtual bool GetIsLoopback() const = 0;
    virtual bool GetIsPrivate() const = 0;
    virtual bool IsEqual(const IHostsIP* AIP) const = 0;
    virtual void Reset() = 0;
    virtual bool SetAndValidateIP(std::string_view Value) = 0;
    virtual bool SetIP(std::string_view AIP, bool AcceptInvalidIP) = 0;
    virtual bool SetIP(const IHostsIP* AIP, bool AcceptInvalidIP) = 0;
    virtual const std::string& ToString() const = 0;

    // The numeric view, when the object offers one.
    virtual const IHostsIPRaw* AsRaw() const { return nullptr; }
};

// The result of reading an address text: flags and numeric form, without an object.
struct TParsedHostsIP {
    std::uint16_t Flags = 0;
    std::array<std::uint8_t, 16> Bytes{};  // IPv4 uses the first 4

    bool IsIPv6() const { return (Flags & kHostsIPv6Flag) != 0; }
    std::size_t Size() const { return IsIPv6() ? 16 : 4; }
};

// Reads an address text exactly as given ("0", dotted-decimal IPv4 or textual IPv6, nothing
// more lenient); nothing when the text is not an address.
std::optional<TParsedHostsIP> ParseHostsIP(std::string_view text);

class THostsIP final : public IHostsIP, public IHostsIPRaw {
  public:
    THostsIP() = default;
    THostsIP(std::string_view trimmedText, const TParsedHostsIP& parsed);

    std::uint16_t GetFlags() const override { return FFlags; }
    const std::string& GetIP() const override { return FIp; }
    bool GetIsIPv4() const override { return (FFlags & kHostsIPv6Flag) == 0; }
    bool GetIsIPv6() const override { return (FFlags & kHostsIPv6Flag) != 0; }
    bool GetInvalid() const override { return (FFlags & kHostsIPInvalidFlag) != 0; }
    bool GetIsLocalhost() const override { return Category() == ipcLocalhost; }
    bool GetIsUnspecified() const override;
    bool GetIsPossibleHijack() const override { return Category() == ipcPossibleHijack; }
    bool GetUndefined() const override { return FFlags == 0; }
    bool GetIsBroadcastOrMulticast() const override { return Category() == ipcBroadcastOrMulticast; }
    bool GetIsLoopback() const override;
    bool GetIsPrivate() const override;
    bool IsEqual(const IHostsIP* AIP) const override;
    void Reset() override;
    bool SetAndValidateIP(std::string_view Value) override { return SetIP(Value, true); }
    bool SetIP(std::string_view AIP, bool AcceptInvalidIP) override;
    bool SetIP(const IHostsIP* AIP, bool AcceptInvalidIP) override;
    const std::string& ToString() const override { return FIp; }
    const IHostsIPRaw* AsRaw() const override { return this; }

    const std::uint8_t* GetIPPointer() const override;

  private:
    std::uint16_t Category() const { return FFlags & kHostsIPCategoryMask; }
    bool HasNumericForm() const { return FFlags != 0 && !GetInvalid(); }

    std::string FIp;
    std::uint16_t FFlags = 0;
    std::array<std::uint8_t, 16> FPIp{};
};

// The address order: IPv4 before IPv6, each in numeric order; addresses without a numeric form
// (absent, undefined, invalid) sort first and equal to each other.
int CompareHostsIP(const IHostsIP* A, const IHostsIP* B);

bool IsValidHostsIP(std::string_view text);
bool IsIPv6TextSupported();

// The shared address and the number of lines that use it.
class THostsIPRecord {
  public:
    explicit THostsIPRecord(std::shared_ptr<IHostsIP> ip) : FIP(std::move(ip)) {}
    const std::shared_ptr<IHostsIP>& GetIP() const { return FIP; }
    std::int32_t GetRefCount() const { return FRefCount; }
    void IncRefCount() { ++FRefCount; }
    void DecRefCount() {
        if (FRefCount > 0) --FRefCount;
    }

  private:
    std::shared_ptr<IHostsIP> FIP;
    std::int32_t FRefCount = 0;
};

class IHostsIPManager {
  public:
    virtual ~IHostsIPManager() = default;
    // Interns an address text; nothing when the text is invalid and AllowInvalid is false. An
    // invalid text accepted with AllowInvalid comes back as a new object of its own: only valid
    // addresses are shared.
    virtual std::shared_ptr<IHostsIP> AddIP(std::string_view AIPAddress, bool AllowInvalid) = 0;
    // Counts one more use of the address and returns the shared object equal to it.
    virtual std::shared_ptr<IHostsIP> AddIP(const std::shared_ptr<IHostsIP>& AIPAddress) = 0;
    // Interns an address already read, skipping a second reading of its text.
    virtual std::shared_ptr<IHostsIP> AddIP(std::string_view trimmedText, const TParsedHostsIP& parsed) = 0;
    virtual void Clear() = 0;
    virtual void RemoveIP(const IHostsIP* AIP) = 0;
    // The record of an address equal to AIP, or null.
    virtual const THostsIPRecord* FindRecord(const IHostsIP* AIP) const = 0;
    virtual std::size_t CountRecords() const = 0;
};

std::shared_ptr<IHostsIPManager> CreateHostsIPManager();

}  // namespace lodestar
