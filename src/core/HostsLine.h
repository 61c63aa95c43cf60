#pragma once
// One line of a hosts file: an address, its host names and a comment, with flags telling
// whether it is an entry, a disabled entry, a comment or a broken line. Parsing and writing
// follow the hosts line grammar; a line written back reads again as the same line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/HostName.h"
#include "core/HostsIP.h"
#include "lib/base/IntrusiveList.h"

namespace lodestar {

class THostsItemList;

// The texts a line keeps only when it has them.
struct THostsLineAdditionalInfo {
    std::string FComment;
    std::string FOriginalLine;
};

class THostsLine : public IntrusiveListNode<THostsLine> {
  public:
    enum TBitOption : std::uint32_t {
        boIsComment = 1,
        boHasLocalhost = 2,
        boHasValidHostnames = 8,
        boIsInInclusionList = 16,
    };

    THostsLine() = default;
    explicit THostsLine(THostsItemList* AOwner) : FOwner(AOwner) {}
    THostsLine(std::string_view AHostsLine, THostsItemList* AOwner);
    THostsLine(std::string_view AHostsLine, bool ASaveLine, THostsItemList* AOwner);
    ~THostsLine();
    THostsLine(const THostsLine&) = delete;
    THostsLine& operator=(const THostsLine&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    void ParseHostsLine(std::string_view AHostsLine);
    std::string ToString() const;
    void AppendTo(std::string& out) const;

    void SetEmpty();
    bool SetIP(std::string_view Value);
    bool SetIP(const std::shared_ptr<IHostsIP>& AIP);
    void SetLine(std::string_view AIP, std::string_view AHost, std::string_view AComment);
    void SetLine(std::string_view AIP, const std::vector<std::string>& AHosts, std::string_view AComment);
    void SetLine(const std::shared_ptr<IHostsIP>& AIP, std::string_view AHost, std::string_view AComment);
    void SetLine(const std::shared_ptr<IHostsIP>& AIP, const std::vector<std::string>& AHosts,
                 std::string_view AComment);

    bool AddHostname(std::string_view AHostname);
    bool AttachHostname(THostName* AHost);
    void DetachHostname(THostName* AHost);
    void DeleteHost(THostName* AHostname);
    int DeleteLocalhost();
    void ClearHostnames();
    THostName* FindHost(std::string_view AHost) const;
    THostName* GetHostnameByIndex(int Index) const;
    THostName* GetFirstHostName() const { return FHostNames.First(); }
    THostName* GetLastHostName() const { return FHostNames.Last(); }
    const IntrusiveList<THostName>& HostNames() const { return FHostNames; }
    int CountHostnames() const;
    bool CountHostNames(int& AValidCount, int& AInvalidCount) const;
    std::string HostnamesString() const;
    // Replaces the names of an entry by the names of the text that no other entry holds; true
    // when any name went in (the old names then are gone), false when none did (they stay).
    bool UpdateHostnames(std::string_view AHostnames);

    THostsLine* NextLine() const;
    THostsLine* PreviousLine() const;

    void Disable();
    void Enable();
    void SetComment(std::string_view Value);
    void SetOriginalLine(std::string_view Value);

    THostsItemList* GetOwner() const { return FOwner; }
    const std::shared_ptr<IHostsIP>& GetIPAddr() const { return FIPAddr; }
    std::int32_t GetTag() const { return FTag; }
    void SetTag(std::int32_t Value) { FTag = Value; }
    std::int32_t GetLineNumber() const { return FLineNumber; }
    void SetLineNumber(std::int32_t Value) { FLineNumber = Value; }
    std::uint32_t GetBitOptions() const { return FBitOptions; }

    bool HasValidIP() const { return FIPAddr && !FIPAddr->GetInvalid(); }
    bool IsEntry() const { return HasValidIP() && !FHostNames.Empty(); }
    bool IsEmpty() const { return !FIPAddr && FHostNames.Empty() && GetComment().empty(); }
    bool IsComment() const { return (FBitOptions & boIsComment) != 0; }
    bool IsIPv4() const { return FIPAddr && FIPAddr->GetIsIPv4(); }
    bool IsIPv6() const { return FIPAddr && FIPAddr->GetIsIPv6(); }
    bool IsPossibleHijack() const;
    bool HasLocalhost() const { return (FBitOptions & boHasLocalhost) != 0; }
    bool HasValidHostnames() const { return (FBitOptions & boHasValidHostnames) != 0; }
    bool IsInInclusionList() const { return (FBitOptions & boIsInInclusionList) != 0; }
    bool HasErrors() const { return FError; }
    std::string_view GetComment() const;
    std::string_view GetOriginalLine() const;

  private:
    friend class THostsItemList;

    void SetFlag(std::uint32_t flag, bool on);
    void RecomputeFlags();
    void ReleaseAddress();
    void FreeHostNames();
    // Deletes the names marked doomed; returns how many.
    int DeleteDoomedHosts();
    void ForgetSpecialList();
    bool SetParsedIP(std::string_view trimmedText, const TParsedHostsIP& parsed);
    void UpdateAdditionalInfo(std::string_view comment, std::string_view originalLine);
    void MakeBroken(std::string_view wholeText);
    void FillLine(const std::vector<std::string>& hosts, std::string_view comment);
    // Moves the address into the manager of a new owner (or out of any manager).
    void ChangeOwner(THostsItemList* newOwner);

    THostsItemList* FOwner = nullptr;
    std::shared_ptr<IHostsIP> FIPAddr;
    std::unique_ptr<THostsLineAdditionalInfo> FAdditionalInfo;
    IntrusiveList<THostName> FHostNames;
    std::int32_t FTag = 0;
    std::int32_t FLineNumber = -1;
    std::uint32_t FBitOptions = 0;
    bool FError = false;
};

}  // namespace lodestar
