#include "core/HostsDuplicates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <new>
#include <tuple>
#include <utility>

#include "core/HostsItemList.h"
#include "lib/base/HugePages.h"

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

// One name with its place in the special list's order. The key holds the hash code (its sign
// bit flipped, so that it sorts as the signed code does) above the name's position in the list,
// so that the sort compares plain numbers and touches no name; only names that share a hash code
// are then ordered by their text and lines. The position is the last key: occurrences that tie
// on everything else (lines not read from a file have no tag or line number) keep their order in
// the list, so the one kept never depends on the sort.
struct TSortEntry {
    std::uint64_t Key;
    THostName* Name;
};

std::uint64_t SortKey(std::int32_t hash, std::uint32_t position) {
    return std::uint64_t{static_cast<std::uint32_t>(hash) ^ 0x8000'0000u} << 32 | position;
}

bool SameHash(const TSortEntry& a, const TSortEntry& b) {
    return (a.Key >> 32) == (b.Key >> 32);
}

// The order of names with one hash code: text, then the occurrence to keep first, then position.
bool NameOrder(const TSortEntry& a, const TSortEntry& b) {
    if (const int order = a.Name->GetHost().compare(b.Name->GetHost()); order != 0) return order < 0;
    if (const int order = CompareOccurrences(*a.Name->GetOwner(), *b.Name->GetOwner()); order != 0)
        return order < 0;
    return a.Key < b.Key;
}

// Sorts by key. A million entries sorted at once would wait on memory at every step: they are
// first dealt in place into buckets by the top bits of the key, and each bucket, small enough
// to stay in the cache, is then sorted on its own.
void SortByKey(std::vector<TSortEntry>& entries) {
    constexpr int kBucketBits = 10;
    constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
    const auto bucket = [](const TSortEntry& entry) { return entry.Key >> (64 - kBucketBits); };
    std::array<std::size_t, kBuckets + 1> begins{};
    for (const TSortEntry& entry : entries) ++begins[bucket(entry) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) begins[b] += begins[b - 1];
    std::array<std::size_t, kBuckets> next;
    std::copy_n(begins.begin(), kBuckets, next.begin());
    for (std::size_t b = 0; b < kBuckets; ++b) {
        // Each entry found out of place is swapped straight into the bucket it belongs to.
        while (next[b] < begins[b + 1]) {
            TSortEntry& entry = entries[next[b]];
            const std::size_t home = bucket(entry);
            if (home == b) {
                ++next[b];
            } else {
                std::swap(entry, entries[next[home]++]);
            }
        }
    }
    for (std::size_t b = 0; b < kBuckets; ++b) {
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(begins[b]),
                  entries.begin() + static_cast<std::ptrdiff_t>(begins[b + 1]),
                  [](const TSortEntry& a, const TSortEntry& c) { return a.Key < c.Key; });
    }
}

// Every name of the list, sorted by hash code and position only: names that share a hash code
// are put in their final order by ForEachGroup.
std::vector<TSortEntry> NamesByHash(const THostsItemList& list) {
    std::vector<TSortEntry> entries;
    // Blocklists hold about one name a line.
    ReserveWithHugePages(entries, static_cast<std::size_t>(list.CountItems()));
    std::uint32_t position = 0;
    for (const THostsLine* line : list) {
        for (THostName* name : line->HostNames()) entries.push_back({SortKey(name->GetHashCode(), position++), name});
    }
    SortByKey(entries);
    return entries;
}

// The names of one hash code lie scattered over the model, and each run of them would wait for
// its names and then their lines. The names of runs some entries ahead are fetched early, their
// lines a little later, once the names are at hand to say where the lines are.
class TPrefetcher {
  public:
    using TIterator = std::vector<TSortEntry>::iterator;
    explicit TPrefetcher(std::vector<TSortEntry>& entries)
        : FBegin(entries.begin()), FEnd(entries.end()), FNames(FBegin), FLines(FBegin) {}

    void Ahead(TIterator position) {
        for (const TIterator until = Limit(position, kNameDistance); FNames != until; ++FNames) {
            if (InRun(FNames)) __builtin_prefetch(FNames->Name);
        }
        for (const TIterator until = Limit(position, kLineDistance); FLines != until; ++FLines) {
            if (InRun(FLines)) __builtin_prefetch(FLines->Name->GetOwner());
        }
    }

  private:
    static constexpr std::ptrdiff_t kNameDistance = 32;
    static constexpr std::ptrdiff_t kLineDistance = 16;

    TIterator Limit(TIterator position, std::ptrdiff_t distance) const {
        return FEnd - position > distance ? position + distance : FEnd;
    }
    // Names alone with their hash code are never looked at.
    bool InRun(TIterator entry) const {
        return (entry != FBegin && SameHash(entry[-1], *entry)) || (entry + 1 != FEnd && SameHash(*entry, entry[1]));
    }

    const TIterator FBegin;
    const TIterator FEnd;
    TIterator FNames;
    TIterator FLines;
};

// Completes the order of entries from NamesByHash and calls `group(first, last)` for each group of
// duplicates: one name on lines of one address family, the occurrence to keep first. A run of one
// hash code is ordered and grouped at once, while its names are at hand.
template <class TGroup>
void ForEachGroup(std::vector<TSortEntry>& entries, TGroup group) {
    using TIterator = std::vector<TSortEntry>::iterator;
    TPrefetcher prefetcher(entries);
    for (TIterator first = entries.begin(); first != entries.end();) {
        prefetcher.Ahead(first);
        const TIterator last =
            std::find_if(first + 1, entries.end(), [&](const TSortEntry& entry) { return !SameHash(entry, *first); });
        if (last - first > 1) {
            std::sort(first, last, NameOrder);
            for (TIterator main = first; main != last;) {
                TIterator next = main + 1;
                while (next != last && next->Name->SameHost(main->Name) &&
                       SameFamily(*main->Name->GetOwner(), *next->Name->GetOwner()))
                    ++next;
                if (next - main > 1) group(main, next);
                main = next;
            }
        }
        first = last;
    }
}

// The occurrence kept so far of each name on each address family, for deleting duplicates in one
// pass over the lines. Open addressing over two arrays: the hash codes apart from the names, so
// that a probe looks at a name only when its code matches.
class TKeptNames {
  public:
    explicit TKeptNames(std::size_t expected) { Allocate(std::bit_ceil(std::max<std::size_t>(expected, 64))); }

    static std::uint32_t Code(const THostName* name, TFamily family) {
        return static_cast<std::uint32_t>(name->GetHashCode()) ^ (family * 0x9E37'79B9u);
    }

    // Each Add waits for its slot and, for a name seen before, for the kept name, all in random
    // places: asking for them some names ahead lets the waits overlap.
    void PrefetchSlot(std::uint32_t code) const {
        __builtin_prefetch(&FCodes.get()[code & FMask]);
        __builtin_prefetch(&FNames.get()[code & FMask]);
    }
    void PrefetchKept(std::uint32_t code) const {
        if (const THostName* kept = FNames.get()[code & FMask]) __builtin_prefetch(kept);
    }

    // Records an occurrence on a line of the family (`code` from Code); when the name was seen
    // there before, returns whichever of the two goes: the later one, unless its line is preferred.
    THostName* Add(THostName* name, TFamily family, std::uint32_t code) {
        for (std::size_t slot = code & FMask;; slot = (slot + 1) & FMask) {
            THostName*& kept = FNames.get()[slot];
            if (!kept) {
                kept = name;
                FCodes.get()[slot] = code;
                if (++FCount * 4 > (FMask + 1) * 3) Grow();
                return nullptr;
            }
            if (FCodes.get()[slot] != code || !kept->SameHost(name) || Family(*kept->GetOwner()) != family) continue;
            if (CompareOccurrences(*name->GetOwner(), *kept->GetOwner()) < 0) return std::exchange(kept, name);
            return name;
        }
    }

  private:
    struct TFree {
        void operator()(void* block) const noexcept { std::free(block); }
    };
    // Zeroed by the system as first touched, in huge pages where it can.
    template <class T>
    static std::unique_ptr<T[], TFree> Zeroed(std::size_t count) {
        std::unique_ptr<T[], TFree> array(static_cast<T*>(std::calloc(count, sizeof(T))));
        if (!array) throw std::bad_alloc();
        AdviseHugePages(array.get(), count * sizeof(T));
        return array;
    }

    void Allocate(std::size_t slots) {
        FCodes = Zeroed<std::uint32_t>(slots);
        FNames = Zeroed<THostName*>(slots);
        FMask = slots - 1;
    }

    void Grow() {
        const std::size_t oldSlots = FMask + 1;
        auto codes = std::move(FCodes);
        auto names = std::move(FNames);
        Allocate(oldSlots * 2);
        for (std::size_t old = 0; old < oldSlots; ++old) {
            if (!names.get()[old]) continue;
            std::size_t slot = codes.get()[old] & FMask;
            while (FNames.get()[slot]) slot = (slot + 1) & FMask;
            FCodes.get()[slot] = codes.get()[old];
            FNames.get()[slot] = names.get()[old];
        }
    }

    std::unique_ptr<std::uint32_t[], TFree> FCodes;
    std::unique_ptr<THostName*[], TFree> FNames;
    std::size_t FMask = 0;
    std::size_t FCount = 0;
};

void FillSpecialList(std::vector<THostName*>& list, const std::vector<TSortEntry>& entries) {
    list.clear();
    list.reserve(entries.size());
    for (const TSortEntry& entry : entries) list.push_back(entry.Name);
}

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
    std::vector<THostName*> doomed;
    doomed.reserve(static_cast<std::size_t>(GetDuplicateCount()));
    for (const auto& group : FList) {
        for (THostName* name : group->GetList()) {
            if (name != group->GetMainItem()) doomed.push_back(name);
        }
    }
    FList.clear();
    return FOwner->DeleteHosts(doomed);
}

void THostsItemList::GenerateSpecialList() {
    std::vector<TSortEntry> entries = NamesByHash(*this);
    ForEachGroup(entries, [](auto, auto) {});
    FillSpecialList(FSpecialList, entries);
}

std::unique_ptr<TDuplicateHostNamesList> THostsItemList::GenerateDuplicateHostNamesReport(
    int& ADuplicateCount) {
    std::vector<TSortEntry> entries = NamesByHash(*this);
    auto report = std::make_unique<TDuplicateHostNamesList>(this);
    ADuplicateCount = 0;
    ForEachGroup(entries, [&](auto first, auto last) {
        TDuplicate* group = report->CreateDup();
        for (auto entry = first; entry != last; ++entry) group->Add(entry->Name);
        ADuplicateCount += static_cast<int>(last - first - 1);
    });
    FillSpecialList(FSpecialList, entries);
    return report;
}

int THostsItemList::DeleteDuplicates() {
    // The groups of the report need the sorted list; which names go does not: one pass in line
    // order keeps, for each name and family, the occurrence the report would make its main item.
    // Names are taken a batch at a time, so that their slots and kept names are fetched together.
    struct TPending {
        THostName* Name;
        TFamily Family;
        std::uint32_t Code;
    };
    TKeptNames kept(FCount);
    std::array<TPending, 16> batch;
    std::size_t pending = 0;
    int doomed = 0;
    const auto settle = [&] {
        for (std::size_t i = 0; i < pending; ++i) kept.PrefetchKept(batch[i].Code);
        for (std::size_t i = 0; i < pending; ++i) {
            if (THostName* loser = kept.Add(batch[i].Name, batch[i].Family, batch[i].Code)) {
                loser->FDoomed = 1;
                ++doomed;
            }
        }
        pending = 0;
    };
    for (const THostsLine* line : FLines) {
        const TFamily family = Family(*line);
        if (family == famNone) continue;
        for (THostName* name : line->HostNames()) {
            batch[pending] = {name, family, TKeptNames::Code(name, family)};
            kept.PrefetchSlot(batch[pending].Code);
            if (++pending == batch.size()) settle();
        }
    }
    settle();
    return DeleteDoomedHosts(doomed);
}

}  // namespace lodestar
