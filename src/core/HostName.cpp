/*
 * Stores each host name in one pool block: the object, then its lower-cased bytes and a
 * terminating zero, sized by AllocationSize for both allocation and release. The constructor
 * lower-cases ASCII letters, hashes the lowered text and records validity from IsValidHostName.
 * SameHost, Compare and CheckIsLocalhost compare hash codes first and compare text only on equal
 * hashes. Names must be released through Destroy, which frees the block with the size it was
 * given.
 */
#include "core/HostName.h"

#include <array>
#include <new>
#include <stdexcept>

#include "core/HostsLine.h"
#include "lib/base/MurmurHash2.h"
#include "lib/base/SmallObjectPool.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

constexpr std::string_view kLocalhost = "localhost";
constexpr std::size_t kMaxHostLength = 255;
constexpr std::size_t kMaxLabelLength = 63;
// The largest length FLength's 28 bits can hold, so a stored length is never truncated.
constexpr std::size_t kMaxStoredLength = (std::size_t{1} << 28) - 1;

std::int32_t LocalhostHash() {
    static const std::int32_t hash = HashUtf16LE(kLocalhost);
    return hash;
}

// Letters, digits, '-' and '_': the characters that extend a label.
constexpr std::array<bool, 256> kLabelChars = [] {
    std::array<bool, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    table['-'] = table['_'] = true;
    return table;
}();

bool IsLabelChar(char c) {
    return kLabelChars[static_cast<unsigned char>(c)];
}

// The extra byte holds the terminating zero written after the text.
std::size_t AllocationSize(std::size_t length) {
    return sizeof(THostName) + length + 1;
}

}  // namespace

bool IsValidHostName(std::string_view host, bool* mayContainIDNChar) {
    if (mayContainIDNChar) *mayContainIDNChar = false;
    if (host.empty()) return false;
    // The UTF-16 length is only computed once the byte count exceeds 255.
    if (host.size() > kMaxHostLength && Utf16Length(host) > kMaxHostLength) return false;
    const char first = host.front();
    const char last = host.back();
    // A trailing dot is allowed, but a leading one is not.
    if (first == '-' || first == '.' || first == '/' || last == '-' || last == '/') return false;
    std::size_t label = 0;
    for (char c : host) {
        if (IsLabelChar(c)) {
            ++label;
        } else if (c == '.') {
            // An empty label, as in "a..b", or one over 63 characters fails here.
            if (label < 1 || label > kMaxLabelLength) return false;
            label = 0;
        } else {
            // Any other character fails the name; a byte of 128 or above also marks it as a
            // possible IDN name.
            if (mayContainIDNChar && static_cast<unsigned char>(c) >= 0x80) *mayContainIDNChar = true;
            return false;
        }
    }
    // "example.com." passes because the last label is empty only after a final dot; a plain
    // "example." passes too, while "a-" was refused at the ends.
    return label <= kMaxLabelLength && (label > 0 || last == '.');
}

THostName::THostName(std::string_view host, THostsLine* owner)
    : FOwner(owner), FHashCode(0), FLength(static_cast<std::uint32_t>(host.size())), FFlags(0), FDoomed(0) {
    char* text = Text();
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        // Only ASCII letters are lowered; other bytes are copied unchanged.
        text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    text[host.size()] = '\0';
    const std::string_view lower = GetHost();
    FHashCode = HashUtf16LE(lower);
    bool idn = false;
    if (IsValidHostName(lower, &idn)) {
        if (lower == kLocalhost) FFlags = LocalhostBit;
    } else {
        FFlags = ErrorBit | (idn ? IdnBit : 0u);
    }
}

THostName* THostName::TryCreate(std::string_view AHost, THostsLine* AOwner) {
    if (AHost.empty()) return nullptr;
    if (AHost.size() > kMaxStoredLength) throw std::length_error("Host name too long.");
    return new (PoolAllocate(AllocationSize(AHost.size()))) THostName(AHost, AOwner);
}

THostName* THostName::Create(std::string_view AHost, THostsLine* AOwner) {
    THostName* name = TryCreate(TrimControl(AHost), AOwner);
    if (!name) throw std::invalid_argument("Empty parameter found.");
    return name;
}

void THostName::Destroy(THostName* name) noexcept {
    if (!name) return;
    // The size is taken before the destructor runs, and it must match the size used at allocation.
    const std::size_t size = AllocationSize(name->FLength);
    name->~THostName();
    PoolFree(name, size);
}

THostNameFlags THostName::GetFlags() const {
    THostNameFlags flags;
    if (GetIsLocalhost()) flags.Include(hnfIsLocalhost);
    if (GetError()) flags.Include(hnfError);
    if (GetMayContainIDNChar()) flags.Include(hnfMayContainIDNChar);
    return flags;
}

bool THostName::SameHost(const THostName* AHostName) const {
    return AHostName && AHostName->FHashCode == FHashCode && AHostName->GetHost() == GetHost();
}

int THostName::Compare(const THostName* AHostName1, const THostName* AHostName2) {
    // The hashes are compared as signed values, so this order is not alphabetical.
    if (AHostName1->FHashCode != AHostName2->FHashCode)
        return AHostName1->FHashCode < AHostName2->FHashCode ? -1 : 1;
    const int order = AHostName1->GetHost().compare(AHostName2->GetHost());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool THostName::CheckIsLocalhost(const THostName* AHostName) {
    return AHostName && AHostName->FHashCode == LocalhostHash() && AHostName->GetHost() == kLocalhost;
}

THostName* THostName::NextHostName() const {
    return IntrusiveList<THostName>::Next(this);
}

THostName* THostName::PreviousHostName() const {
    // Without an owner there is no list to walk back through, so the result is null.
    return FOwner ? FOwner->HostNames().Previous(this) : nullptr;
}

}  // namespace lodestar
