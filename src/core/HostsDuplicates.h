#pragma once
// Duplicate host names: one name listed more than once for the same address family. A report
// groups the occurrences of each such name and names the one that stays; deleting the
// duplicates removes all the others. Occurrences are preferred in this order: IPv4 lines before
// IPv6 lines (groups never mix the two), addresses that are not possible hijacks, then
// localhost, loopback, unspecified, private and broadcast or multicast addresses, then the
// earlier file and line. A disabled entry takes part like any other line, so a disabled entry
// earlier in the file stays and a later active one goes.

#include <memory>
#include <vector>

#include "core/HostName.h"
#include "core/HostsIP.h"

namespace lodestar {

class THostsItemList;
class TDuplicateHostNamesList;

// The rank of an occurrence of a name by its line's address (null: a line without one), smaller
// kept first: the family, then possible hijacks last, then the categories in the order above.
// Ties go to the earlier file and line.
std::uint32_t OccurrenceRank(const IHostsIP* AIP, bool APossibleHijack);

// The occurrences of one duplicated name, most preferred first.
class TDuplicate {
  public:
    explicit TDuplicate(TDuplicateHostNamesList* AOwner) : FOwner(AOwner) {}

    const std::vector<THostName*>& GetList() const { return FList; }
    // The occurrence that stays in the file.
    THostName* GetMainItem() const { return FMainItem; }
    // Chooses another occurrence of the group to stay; false for a name outside the group.
    bool SetMainItem(THostName* AItem);
    TDuplicateHostNamesList* GetOwner() const { return FOwner; }

    // Appends an occurrence; the first one added is the main item.
    void Add(THostName* AItem);

  private:
    std::vector<THostName*> FList;
    THostName* FMainItem = nullptr;
    TDuplicateHostNamesList* FOwner;
};

class TDuplicateHostNamesList {
  public:
    explicit TDuplicateHostNamesList(THostsItemList* AOwner) : FOwner(AOwner) {}
    TDuplicateHostNamesList(const TDuplicateHostNamesList&) = delete;
    TDuplicateHostNamesList& operator=(const TDuplicateHostNamesList&) = delete;

    // The number of names that deleting would remove: each group's size less one.
    int GetDuplicateCount() const;
    const std::vector<std::unique_ptr<TDuplicate>>& GetList() const { return FList; }
    THostsItemList* GetOwner() const { return FOwner; }

    TDuplicate* CreateDup();
    // Deletes every occurrence but the main item of each group, and a line left without names;
    // returns how many names were deleted. The groups are then emptied, since they would
    // otherwise point at deleted names.
    int DeleteDuplicates();

  private:
    std::vector<std::unique_ptr<TDuplicate>> FList;
    THostsItemList* FOwner;
};

}  // namespace lodestar
