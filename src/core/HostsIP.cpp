/*
 * Reads address texts into a category and a numeric form, orders and compares addresses, and
 * interns them so that equal addresses share one object. ParseHostsIP is the single reader: it
 * feeds THostsIP's constructor and SetIP, and it feeds the manager's AddIP. The manager keys each
 * record by family and numeric bytes, counts the lines using it, and erases it when RemoveIP
 * brings that count to zero. Addresses without a numeric form (undefined or invalid) are never
 * interned and always sort first.
 */
#include "core/HostsIP.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "lib/base/MurmurHash2.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

std::uint16_t ClassifyIPv4(const std::uint8_t* b) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return ipcIPv4Unspecified;
    if (b[0] == 127) return (b[1] == 0 && b[2] == 0 && b[3] == 1) ? ipcLocalhost : ipcLoopback;
    if (b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168))
        return ipcPrivate;
    if (b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255) return ipcBroadcastOrMulticast;
    return ipcPossibleHijack;
}

std::uint16_t ClassifyIPv6(const std::uint8_t* b) {
    // Reads the eight 16-bit groups in network byte order, so fe80::1 gives first == 0xfe80 and is
    // classed private (link-local).
    const auto group = [b](int i) { return static_cast<unsigned>((b[2 * i] << 8) | b[2 * i + 1]); };
    const unsigned first = group(0);
    std::uint16_t category = ipcPossibleHijack;
    if (first == 0) {
        bool middleZero = true;
        for (int i = 1; i <= 6; ++i) middleZero = middleZero && group(i) == 0;
        if (middleZero && group(7) == 0) category = ipcIPv6Unspecified;
        if (middleZero && group(7) == 1) category = ipcLocalhost;
    } else if (first >= 0xff00 && first <= 0xff0f) {
        category = ipcBroadcastOrMulticast;
    } else if (first >= 0xfe80 && first <= 0xfebf) {
        category = ipcPrivate;
    } else if (first >= 0xfec0 && first <= 0xfeff) {
        category = ipcSiteLocal;
    }
    // The IPv6 bit is set on every result, so the family can be read from the flags alone.
    return kHostsIPv6Flag | category;
}

// Builds the two common addresses without calling inet_pton; bytes 4 to 15 stay zero.
TParsedHostsIP MakeIPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    TParsedHostsIP parsed;
    parsed.Bytes = {a, b, c, d};
    parsed.Flags = ClassifyIPv4(parsed.Bytes.data());
    return parsed;
}

// Every other function reads the raw bytes only after this check, because THostsIP gives a null
// pointer when undefined or invalid.
bool OffersNumericForm(const IHostsIP* ip) {
    if (!ip) return false;
    const IHostsIPRaw* raw = ip->AsRaw();
    return raw && raw->GetIPPointer();
}

// The interning key: family and numeric form.
struct TIPKey {
    bool IsIPv6 = false;
    // Zero-filled, so an IPv4 key's unused 12 bytes always compare equal under the defaulted
    // operator==.
    std::array<std::uint8_t, 16> Bytes{};
    bool operator==(const TIPKey&) const = default;
};

struct TIPKeyHash {
    std::size_t operator()(const TIPKey& key) const {
        // Hashes only the bytes the family uses, with a seed that differs by family.
        return MurmurHash2(key.Bytes.data(), key.IsIPv6 ? 16 : 4, key.IsIPv6 ? 6 : 4);
    }
};

TIPKey KeyOf(const TParsedHostsIP& parsed) {
    TIPKey key;
    key.IsIPv6 = parsed.IsIPv6();
    std::memcpy(key.Bytes.data(), parsed.Bytes.data(), parsed.Size());
    return key;
}

// Precondition: OffersNumericForm(&ip) is true; otherwise the raw pointer is null.
TIPKey KeyOf(const IHostsIP& ip) {
    TIPKey key;
    key.IsIPv6 = ip.GetIsIPv6();
    std::memcpy(key.Bytes.data(), ip.AsRaw()->GetIPPointer(), key.IsIPv6 ? 16 : 4);
    return key;
}

class THostsIPManager final : public IHostsIPManager {
  public:
    std::shared_ptr<IHostsIP> AddIP(std::string_view AIPAddress, bool AllowInvalid) override {
        const auto parsed = ParseHostsIP(AIPAddress);
        if (parsed) return AddIP(TrimControl(AIPAddress), *parsed);
        auto invalid = std::make_shared<THostsIP>();
        if (!invalid->SetIP(AIPAddress, AllowInvalid)) return nullptr;
        return invalid;
    }

    std::shared_ptr<IHostsIP> AddIP(const std::shared_ptr<IHostsIP>& AIPAddress) override {
        // Objects without bytes are returned uncounted. Otherwise AIPAddress itself becomes the
        // shared object when it is new, and the count rises in both cases.
        if (!OffersNumericForm(AIPAddress.get())) return AIPAddress;
        auto [it, inserted] = FRecords.try_emplace(KeyOf(*AIPAddress), AIPAddress);
        it->second.IncRefCount();
        return it->second.GetIP();
    }

    std::shared_ptr<IHostsIP> AddIP(std::string_view trimmedText, const TParsedHostsIP& parsed) override {
        const TIPKey key = KeyOf(parsed);
        THostsIPRecord* record = Find(key);
        if (!record) {
            // A new record starts at count zero; the IncRefCount below brings it to one.
            const auto it = FRecords.try_emplace(key, std::make_shared<THostsIP>(trimmedText, parsed)).first;
            FLast = &*it;
            record = &it->second;
        }
        record->IncRefCount();
        return record->GetIP();
    }

    void Clear() override {
        // FLast points into the map, so it must be reset before the map's elements go.
        FLast = nullptr;
        FRecords.clear();
    }

    void RemoveIP(const IHostsIP* AIP) override {
        if (!OffersNumericForm(AIP)) return;
        const TIPKey key = KeyOf(*AIP);
        THostsIPRecord* record = Find(key);
        if (!record) return;
        record->DecRefCount();
        // The count never drops below zero, so an extra RemoveIP cannot wrap it. The record is
        // erased only when the last user leaves.
        if (record->GetRefCount() > 0) return;
        // Cleared unconditionally, since FLast may point at the element about to be erased.
        FLast = nullptr;
        FRecords.erase(key);
    }

    const THostsIPRecord* FindRecord(const IHostsIP* AIP) const override {
        // Const, so this looks the address up directly and neither reads nor updates the FLast
        // cache.
        if (!OffersNumericForm(AIP)) return nullptr;
        const auto it = FRecords.find(KeyOf(*AIP));
        return it == FRecords.end() ? nullptr : &it->second;
    }

    std::size_t CountRecords() const override { return FRecords.size(); }

  private:
    // The address order is needed for sorting, not for finding: a hash map keeps interning at
    // constant cost even for files with many distinct addresses.
    std::unordered_map<TIPKey, THostsIPRecord, TIPKeyHash> FRecords;
    // Blocklists give nearly every line the same address: the record found last is tried first.
    std::pair<const TIPKey, THostsIPRecord>* FLast = nullptr;

    THostsIPRecord* Find(const TIPKey& key) {
        // A cache hit skips hashing. A map hit moves the cache to the found record.
        if (FLast && FLast->first == key) return &FLast->second;
        const auto it = FRecords.find(key);
        if (it == FRecords.end()) return nullptr;
        FLast = &*it;
        return &it->second;
    }
};

}  // namespace

std::optional<TParsedHostsIP> ParseHostsIP(std::string_view text) {
    // Blocklists name these two addresses on nearly every line.
    if (text == "0.0.0.0" || text == "0") return MakeIPv4(0, 0, 0, 0);
    if (text == "127.0.0.1") return MakeIPv4(127, 0, 0, 1);
    // Texts of INET6_ADDRSTRLEN + 8 characters or more are refused before any copy.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN + 8) return std::nullopt;
    // inet_pton reads up to the first zero byte: "1.2.3.4\0junk" would pass as 1.2.3.4.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // inet_pton needs a zero-terminated string, which a string_view does not promise.
    const std::string zeroTerminated(text);
    TParsedHostsIP parsed;
    // IPv4 is tried first. It writes only the first 4 bytes, and the rest stay zero from the
    // default initialiser.
    if (inet_pton(AF_INET, zeroTerminated.c_str(), parsed.Bytes.data()) == 1) {
        parsed.Flags = ClassifyIPv4(parsed.Bytes.data());
        return parsed;
    }
    if (inet_pton(AF_INET6, zeroTerminated.c_str(), parsed.Bytes.data()) == 1) {
        parsed.Flags = ClassifyIPv6(parsed.Bytes.data());
        return parsed;
    }
    return std::nullopt;
}

THostsIP::THostsIP(std::string_view trimmedText, const TParsedHostsIP& parsed)
    : FIp(trimmedText), FFlags(parsed.Flags), FPIp(parsed.Bytes) {}

bool THostsIP::GetIsUnspecified() const {
    return Category() == ipcIPv6Unspecified || Category() == ipcIPv4Unspecified;
}

bool THostsIP::GetIsLoopback() const {
    return Category() == ipcLoopback || Category() == ipcLocalhost;
}

bool THostsIP::GetIsPrivate() const {
    // Site-local is checked against the exact flags because that category only exists with the
    // IPv6 bit set.
    return Category() == ipcPrivate || FFlags == (kHostsIPv6Flag | ipcSiteLocal);
}

const std::uint8_t* THostsIP::GetIPPointer() const {
    return HasNumericForm() ? FPIp.data() : nullptr;
}

bool THostsIP::IsEqual(const IHostsIP* AIP) const {
    // Flags must match exactly, so an invalid text never equals a valid address, even one with the
    // same text.
    if (!AIP || AIP->GetFlags() != FFlags) return false;
    // Addresses without bytes are compared by text, ignoring ASCII case.
    if (GetInvalid() || !HasNumericForm()) return EqualsIgnoringAsciiCase(FIp, AIP->GetIP());
    const IHostsIPRaw* raw = AIP->AsRaw();
    const std::uint8_t* other = raw ? raw->GetIPPointer() : nullptr;
    return other && std::memcmp(FPIp.data(), other, GetIsIPv6() ? 16 : 4) == 0;
}

void THostsIP::Reset() {
    FIp.clear();
    // Flags of zero are what marks the address as undefined.
    FFlags = 0;
    FPIp = {};
}

bool THostsIP::SetIP(std::string_view AIP, bool AcceptInvalidIP) {
    if (const auto parsed = ParseHostsIP(AIP)) {
        *this = THostsIP(TrimControl(AIP), *parsed);
        return true;
    }
    if (!AcceptInvalidIP) return false;
    FIp = TrimControl(AIP);
    // An accepted invalid text has category 0 and no IPv6 bit, so it counts as IPv4 and has no
    // numeric form.
    FFlags = kHostsIPInvalidFlag;
    FPIp = {};
    return true;
}

bool THostsIP::SetIP(const IHostsIP* AIP, bool AcceptInvalidIP) {
    if (!AIP) return false;
    if ((AIP->GetInvalid() || AIP->GetUndefined()) && !AcceptInvalidIP) return false;
    FIp = AIP->GetIP();
    FFlags = AIP->GetFlags();
    FPIp = {};
    // The bytes are copied only when the source offers them; otherwise FPIp stays all zero.
    if (OffersNumericForm(AIP)) std::memcpy(FPIp.data(), AIP->AsRaw()->GetIPPointer(), GetIsIPv6() ? 16 : 4);
    return true;
}

int CompareHostsIP(const IHostsIP* A, const IHostsIP* B) {
    if (A == B) return 0;
    // Rank 0 covers null pointers too; A == B above already returns 0 when both are null.
    const auto rank = [](const IHostsIP* ip) { return !OffersNumericForm(ip) ? 0 : ip->GetIsIPv6() ? 2 : 1; };
    const int rankA = rank(A);
    const int rankB = rank(B);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (rankA == 0) return 0;
    const int order =
        std::memcmp(A->AsRaw()->GetIPPointer(), B->AsRaw()->GetIPPointer(), rankA == 2 ? 16 : 4);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool IsValidHostsIP(std::string_view text) {
    return ParseHostsIP(text).has_value();
}

bool IsIPv6TextSupported() {
    // Evaluated once, on the first call; the C++ rules make this static's initialisation run a
    // single time even with threads.
    static const bool supported = [] {
        const auto parsed = ParseHostsIP("::1");
        return parsed && parsed->IsIPv6();
    }();
    return supported;
}

std::shared_ptr<IHostsIPManager> CreateHostsIPManager() {
    return std::make_shared<THostsIPManager>();
}

}  // namespace lodestar
