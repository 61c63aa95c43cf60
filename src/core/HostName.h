#pragma once
// One host name on a hosts line: lower-case text, validity, and a hash code that sorting and
// duplicate finding compare before they compare text. The text is stored inside the object
// (one allocation per name), so a name cannot be renamed; a different name is a new object.

#include <cstdint>
#include <string_view>

#include "lib/base/EnumSet.h"
#include "lib/base/IntrusiveList.h"

namespace lodestar {

class THostsLine;

enum THostNameFlag : std::uint8_t { hnfIsLocalhost, hnfError, hnfMayContainIDNChar };
using THostNameFlags = TEnumSet<THostNameFlag>;

class THostName : public IntrusiveListNode<THostName> {
  public:
    // The name trimmed (codes up to 32) and lower-cased. Raises "Empty parameter found." when
    // nothing is left of the text.
    static THostName* Create(std::string_view AHost, THostsLine* AOwner);
    // Creates a name from a text already trimmed; null when it is empty.
    static THostName* TryCreate(std::string_view AHost, THostsLine* AOwner);
    static void Destroy(THostName* name) noexcept;

    THostName(const THostName&) = delete;
    THostName& operator=(const THostName&) = delete;

    std::string_view GetHost() const { return {Text(), FLength}; }
    THostNameFlags GetFlags() const;
    bool GetError() const { return (FFlags & ErrorBit) != 0; }
    bool GetIsLocalhost() const { return (FFlags & LocalhostBit) != 0; }
    bool GetMayContainIDNChar() const { return (FFlags & IdnBit) != 0; }
    std::int32_t GetHashCode() const { return FHashCode; }
    THostsLine* GetOwner() const { return FOwner; }

    bool SameHost(const THostName* AHostName) const;
    // The sorting order: hash code (signed), then text in ordinal order.
    static int Compare(const THostName* AHostName1, const THostName* AHostName2);
    static bool CheckIsLocalhost(const THostName* AHostName);

    THostName* NextHostName() const;
    THostName* PreviousHostName() const;

  private:
    friend class THostsLine;
    friend class THostsItemList;  // marks the names that one sweep over the lines deletes
    enum : std::uint32_t { LocalhostBit = 1, ErrorBit = 2, IdnBit = 4 };

    // Copies the text lower-cased into the storage behind the object.
    THostName(std::string_view host, THostsLine* owner);
    ~THostName() = default;
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    char* Text() { return reinterpret_cast<char*>(this + 1); }

    THostsLine* FOwner;
    std::int32_t FHashCode;
    std::uint32_t FLength : 28;
    std::uint32_t FFlags : 3;
    std::uint32_t FDoomed : 1;
    // The name's bytes and a terminating zero follow the object.
};

// The validation of a lower-case, trimmed name: sets hnfError for an invalid name, and
// hnfMayContainIDNChar when it failed on a character of code 128 or above.
bool IsValidHostName(std::string_view host, bool* mayContainIDNChar = nullptr);

}  // namespace lodestar
