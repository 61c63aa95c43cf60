#pragma once
// The in-memory hosts file: its lines in order, the address manager they share, the encoding
// to write it back in, and a scratch list of host names for sorting and reports.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/HostsIP.h"
#include "core/HostsLine.h"
#include "lib/base/IntrusiveList.h"
#include "lib/text/TextEncoding.h"

namespace lodestar {

class TDuplicateHostNamesList;  // core/HostsDuplicates.h

enum THostsItemListMode : std::uint8_t { hlmNormal, hlmFix, hlmImport };

struct THostsLocalhostInfo {
    bool ContainsIPv4 = false;
    bool ContainsIPv6 = false;
    bool IsFirstIPv4Item = true;
    bool IsFirstIPV6Item = true;
};

class THostsItemList {
  public:
    explicit THostsItemList(THostsItemListMode AMode = hlmNormal);
    ~THostsItemList();
    THostsItemList(const THostsItemList&) = delete;
    THostsItemList& operator=(const THostsItemList&) = delete;

    THostsItemListMode GetMode() const { return FMode; }
    TFileEncoding GetEncoding() const { return FFileEncoding; }
    void SetEncoding(TFileEncoding Value) { FFileEncoding = Value; }
    // The line break the writer ends every line with; empty for the platform's own.
    const std::string& GetLineBreak() const { return FLineBreak; }
    void SetLineBreak(std::string Value) { FLineBreak = std::move(Value); }
    std::int32_t GetFileCount() const { return FFileCount; }
    void SetFileCount(std::int32_t Value) { FFileCount = Value; }
    const std::shared_ptr<IHostsIPManager>& GetIPManager() const { return FIPManager; }

    void ClearItems();
    void ClearSpecialList() { FSpecialList.clear(); }
    void ClearAll();

    THostsLine* AddComment(std::string_view aComment);
    THostsLine* AddItem(std::string_view ALine);
    // Takes the line over; a line made for another list (or none) moves its address here.
    THostsLine* AddItem(std::unique_ptr<THostsLine> AItem);
    // None when the address or the name is blank. An address that is not one makes the whole
    // entry a broken line, its text kept, as when such a line is read.
    THostsLine* AddItem(std::string_view anIP, std::string_view aHost, std::string_view aComment);
    THostsLine* AddItemEx(std::string_view anIP, std::string_view aHost, std::string_view aComment);
    THostsLine* InsertItemBefore(std::unique_ptr<THostsLine> AItem, THostsLine* ATarget);
    THostsLine* InsertItemAfter(std::unique_ptr<THostsLine> AItem, THostsLine* ATarget);
    THostName* AddLocalhost(TIPVersion AIPVersion);

    THostName* FindHost(std::string_view AHost) const;
    THostsLine* GetEntryByHost(std::string_view AHost) const;
    THostsLine* GetFirstLine() const { return FLines.First(); }
    THostsLine* GetLastLine() const { return FLines.Last(); }
    IntrusiveList<THostsLine>::Iterator begin() const { return FLines.begin(); }
    IntrusiveList<THostsLine>::Iterator end() const { return FLines.end(); }
    int CountItems() const { return static_cast<int>(FCount); }
    int CountSpecialItems() const { return static_cast<int>(FSpecialList.size()); }
    THostName* SpecialItems(int Index) const;
    std::vector<THostName*>& SpecialList() { return FSpecialList; }
    int CountHostnames() const;
    int CountHostnames(int& EnabledHostnames) const;
    THostsLocalhostInfo ContainsLocalhost() const;

    void Move(THostsLine* ItemToMove, THostsLine* NewPosition, bool InsertAfter);
    void DeleteItem(THostsLine* AHostItem);
    void DeleteHost(THostName* AHostname);
    // Deletes the names in one pass over the lines, with every line left without names, as
    // DeleteHost does name by name; names of other lists are left alone. Returns how many
    // names were deleted.
    int DeleteHosts(const std::vector<THostName*>& AHostnames);
    int DeleteLocalhost(TIPVersions AIPVersions);
    bool DeleteComments();
    bool DeleteLineComments();
    void StripCommentLines();
    void DeleteSpecialItem(int Index);

    // Duplicates and rearranging (HostsDuplicates.cpp, HostsOptimize.cpp).
    // Fills the special list with every host name of every line, sorted by name and, for one
    // name, the occurrence to keep first.
    void GenerateSpecialList();
    // The duplicate names by address family; the caller owns the report, which refers to the
    // names of this list and is valid until its lines change.
    std::unique_ptr<TDuplicateHostNamesList> GenerateDuplicateHostNamesReport(int& ADuplicateCount);
    // Deletes what the report's DeleteDuplicates would, without building the report (which holds
    // a group object per duplicated name); returns how many names were deleted.
    int DeleteDuplicates();
    // Packs the names of each address onto as few lines as possible, at most AHostNamesPerLine
    // (9 when 0 or less) on a line, keeping every name and their order within an address.
    void Optimize(bool ARemoveAllComments, int AHostNamesPerLine);

  private:
    friend class THostsLine;
    class TOptimizer;

    THostsLine* Adopt(std::unique_ptr<THostsLine> line);
    // Deletes the ACount names of this list that are marked doomed, and lines left without names.
    int DeleteDoomedHosts(int ACount);
    void Unlink(THostsLine* line);
    // A line linked into this list (a line made for the list may not be added yet).
    bool Owns(const THostsLine* line) const {
        return line && line->FOwner == this && IntrusiveList<THostsLine>::IsLinked(line);
    }

    TFileEncoding FFileEncoding = TFileEncoding::feUtf8NoMark;
    std::string FLineBreak;
    THostsItemListMode FMode;
    IntrusiveList<THostsLine> FLines;
    std::size_t FCount = 0;
    std::shared_ptr<IHostsIPManager> FIPManager;
    std::vector<THostName*> FSpecialList;
    std::int32_t FFileCount = 0;
};

// Remembers, for each distinct address, the last line seen with it.
class TIPTrackerItem {
  public:
    explicit TIPTrackerItem(std::shared_ptr<IHostsIP> ip) : FIP(std::move(ip)) {}
    const std::shared_ptr<IHostsIP>& GetIP() const { return FIP; }
    THostsLine* GetLastItem() const { return FLastItem; }
    void SetLastItem(THostsLine* Value) { FLastItem = Value; }

  private:
    std::shared_ptr<IHostsIP> FIP;
    THostsLine* FLastItem = nullptr;
};

class TIPTracker {
  public:
    // The item of the address equal to AIP, created on first sight; null for no address.
    TIPTrackerItem* GetItem(const std::shared_ptr<IHostsIP>& AIP);
    std::size_t Count() const { return FList.size(); }

  private:
    std::vector<std::unique_ptr<TIPTrackerItem>> FList;
    // Keyed by what makes two addresses equal: flags and numeric form, or the text ignoring
    // case for an address without a numeric form.
    // What makes two addresses equal: flags and numeric form; an address without a numeric
    // form (rare) goes by its text, ignoring case.
    struct TNumericKey {
        std::uint16_t Flags = 0;
        std::array<std::uint8_t, 16> Bytes{};
        bool operator==(const TNumericKey&) const = default;
    };
    struct TNumericKeyHash {
        std::size_t operator()(const TNumericKey& key) const;
    };
    std::unordered_map<TNumericKey, TIPTrackerItem*, TNumericKeyHash> FByNumber;
    std::unordered_map<std::string, TIPTrackerItem*> FByText;
};

}  // namespace lodestar
