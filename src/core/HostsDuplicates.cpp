#include "core/HostsDuplicates.h"

#include <algorithm>
#include <tuple>

#include "core/HostsItemList.h"

namespace lodestar {
namespace {

enum TFamily : std::uint32_t { famIPv4, famIPv6, famNone };

TFamily Family(const THostsLine& line) {
    if (!line.HasValidIP()) return famNone;
    return line.GetIPAddr()->GetIsIPv6() ? famIPv6 : famIPv4;
}

// Names on lines without an address are not entries and are never duplicates.
bool SameFamily(const THostsLine& a, const THostsLine& b) {
    const TFamily family = Family(a);
    return family != famNone && family == Family(b);
}

std::uint32_t LinePreference(const THostsLine& line) {
    return OccurrenceRank(line.HasValidIP() ? line.GetIPAddr().get() : nullptr, line.IsPossibleHijack());
}

// The order of two occurrences of one name, smaller first.
int CompareOccurrences(const THostsLine& a, const THostsLine& b) {
    const auto keys = [](const THostsLine& line) {
        return std::tuple(LinePreference(line), line.GetTag(), line.GetLineNumber());
    };
    const auto keysA = keys(a);
    const auto keysB = keys(b);
    return keysA < keysB ? -1 : keysB < keysA ? 1 : 0;
}

// One name with its hash code and its position in the list, small and contiguous so that
// sorting a million names rarely follows a pointer: only names with equal hash codes are
// looked at. The position is the last key: occurrences that tie on everything else (lines not
// read from a file have no tag or line number) keep their order in the list, so the one kept
// never depends on the sort.
struct TSortEntry {
    THostName* Name;
    std::int32_t Hash;
    std::uint32_t Position;

    bool operator<(const TSortEntry& other) const {
        if (Hash != other.Hash) return Hash < other.Hash;
        if (const int order = Name->GetHost().compare(other.Name->GetHost()); order != 0) return order < 0;
        if (const int order = CompareOccurrences(*Name->GetOwner(), *other.Name->GetOwner()); order != 0)
            return order < 0;
        return Position < other.Position;
    }
};

}  // namespace

// The family, then possible hijacks last, then the first address category in the preference
// order that one side has and the other lacks.
std::uint32_t OccurrenceRank(const IHostsIP* AIP, bool APossibleHijack) {
    const TFamily family = !AIP ? famNone : AIP->GetIsIPv6() ? famIPv6 : famIPv4;
    std::uint32_t rank = family << 6;
    if (APossibleHijack) return rank | 1u << 5;
    if (family == famNone) return rank;
    const bool categories[] = {AIP->GetIsLocalhost(), AIP->GetIsLoopback(), AIP->GetIsUnspecified(),
                               AIP->GetIsPrivate(), AIP->GetIsBroadcastOrMulticast()};
    for (const bool category : categories) rank = rank << 1 | (category ? 0u : 1u);
    return rank;
}

bool TDuplicate::SetMainItem(THostName* AItem) {
    if (std::find(FList.begin(), FList.end(), AItem) == FList.end()) return false;
    FMainItem = AItem;
    return true;
}

void TDuplicate::Add(THostName* AItem) {
    if (FList.empty()) FMainItem = AItem;
    FList.push_back(AItem);
}

int TDuplicateHostNamesList::GetDuplicateCount() const {
    int count = 0;
    for (const auto& group : FList) count += static_cast<int>(group->GetList().size()) - 1;
    return count;
}

TDuplicate* TDuplicateHostNamesList::CreateDup() {
    FList.push_back(std::make_unique<TDuplicate>(this));
    return FList.back().get();
}

int TDuplicateHostNamesList::DeleteDuplicates() {
    int deleted = 0;
    for (const auto& group : FList) {
        for (THostName* name : group->GetList()) {
            if (name == group->GetMainItem()) continue;
            FOwner->DeleteHost(name);
            ++deleted;
        }
    }
    FList.clear();
    return deleted;
}

void THostsItemList::GenerateSpecialList() {
    std::vector<TSortEntry> entries;
    entries.reserve(FCount);  // blocklists hold about one name a line
    std::uint32_t position = 0;
    for (const THostsLine* line : FLines) {
        for (THostName* name : line->HostNames()) entries.push_back({name, name->GetHashCode(), position++});
    }
    std::sort(entries.begin(), entries.end());
    FSpecialList.clear();
    FSpecialList.reserve(entries.size());
    for (const TSortEntry& entry : entries) FSpecialList.push_back(entry.Name);
}

std::unique_ptr<TDuplicateHostNamesList> THostsItemList::GenerateDuplicateHostNamesReport(
    int& ADuplicateCount) {
    GenerateSpecialList();
    auto report = std::make_unique<TDuplicateHostNamesList>(this);
    ADuplicateCount = 0;
    for (std::size_t first = 0; first < FSpecialList.size();) {
        THostName* main = FSpecialList[first];
        TDuplicate* group = nullptr;
        std::size_t next = first + 1;
        for (; next < FSpecialList.size(); ++next) {
            THostName* other = FSpecialList[next];
            if (!other->SameHost(main) || !SameFamily(*main->GetOwner(), *other->GetOwner())) break;
            if (!group) {
                group = report->CreateDup();
                group->Add(main);
            }
            group->Add(other);
            ++ADuplicateCount;
        }
        first = next;
    }
    return report;
}

}  // namespace lodestar
