// The merge engine's later stages over the parsed lists: one table of addresses, the duplicates
// in one flat hash table of names, the exclusions once per distinct name left, and the text
// built once, with the lines as read or packed as THostsItemList::Optimize packs them.

#include "core/HostsMerge.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "core/HostName.h"
#include "core/HostsDuplicates.h"
#include "core/HostsMergeSource.h"
#include "lib/base/HugePages.h"
#include "lib/base/MurmurHash2.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

using merge::kNoAddress;
using merge::TLine;
using merge::TName;
using merge::TParsedSource;

constexpr std::uint32_t kNone = UINT32_MAX;

// Runs work(0) .. work(count - 1) on this thread and one more.
template <class TWork>
void OnTwoThreads(std::size_t count, const TWork& work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    if (count < 2) {
        run();
        return;
    }
    std::jthread helper(run);
    run();
}

// The addresses of all lists: an address's text is that of its first kept line in reading order.
struct TMergedAddress {
    TParsedHostsIP Parsed;
    std::string_view Text;
    bool Survives = false;
    std::uint8_t Rank = 0;
};

class TMergedAddresses {
  public:
    std::uint32_t Add(const TParsedHostsIP& parsed) {
        std::string key(reinterpret_cast<const char*>(parsed.Bytes.data()), parsed.Size());
        key += parsed.IsIPv6() ? '6' : '4';
        const auto [found, added] = FByKey.try_emplace(std::move(key), static_cast<std::uint32_t>(FList.size()));
        if (added) FList.push_back({parsed, {}, false, 0});
        return found->second;
    }
    TMergedAddress& operator[](std::uint32_t index) { return FList[index]; }
    std::vector<TMergedAddress>& List() { return FList; }

  private:
    std::vector<TMergedAddress> FList;
    std::unordered_map<std::string, std::uint32_t> FByKey;
};

// Turns the lists' own address numbers into merged ones and gives active entries the address of
// the options, as the model's SetIP does: a text already shared by surviving lines stays.
void MergeAddresses(std::vector<TParsedSource>& sources, const THostsMergeOptions& options,
                    TMergedAddresses& addresses) {
    for (TParsedSource& source : sources) {
        std::vector<std::uint32_t> merged;
        merged.reserve(source.Addresses.size());
        for (const merge::TAddress& local : source.Addresses) {
            const std::uint32_t index = addresses.Add(local.Parsed);
            TMergedAddress& address = addresses[index];
            if (address.Text.empty()) address.Text = local.FirstText;
            address.Survives = address.Survives || local.Survives;
            merged.push_back(index);
        }
        for (TLine& line : source.Lines)
            if (line.Address != kNoAddress) line.Address = merged[line.Address];
    }
    if (!options.Address.empty()) {
        const auto parsed = ParseHostsIP(options.Address);
        const std::uint32_t index = addresses.Add(*parsed);
        TMergedAddress& address = addresses[index];
        if (!address.Survives) address.Text = options.Address;
        address.Survives = true;
        for (TParsedSource& source : sources) {
            for (TLine& line : source.Lines)
                if (line.IsActiveEntry() && !line.HasLocalhost) line.Address = index;
        }
    }
    for (TMergedAddress& address : addresses.List()) {
        const THostsIP ip(address.Text, address.Parsed);
        address.Rank = static_cast<std::uint8_t>(OccurrenceRank(&ip, ip.GetIsPossibleHijack()));
    }
}

// One slot per distinct name: the occurrence kept for each address family (IPv4, IPv6) and its
// rank. A name's text is that of either occurrence kept.
struct TSlot {
    std::uint16_t Tag;  // high bits of the hash, to pass over most other names without a look
    std::uint8_t Rank[2];
    std::uint32_t Best[2];

    bool Empty() const { return Best[0] == kNone && Best[1] == kNone; }
    std::uint32_t Any() const { return Best[0] != kNone ? Best[0] : Best[1]; }
};

class TNameTable {
  public:
    explicit TNameTable(std::vector<TParsedSource>& sources) : FSources(sources) {
        std::size_t total = 0;
        for (const TParsedSource& source : sources) {
            FBases.push_back(static_cast<std::uint32_t>(total));
            total += source.Names.size();
        }
        FTotal = total;
        std::size_t capacity = 16;
        while (capacity < total + total / 2) capacity *= 2;
        FMask = capacity - 1;
        FSlots.assign(capacity, TSlot{0, {0, 0}, {kNone, kNone}});
        FSlotOf.resize(total);
    }

    std::size_t Total() const { return FTotal; }
    std::uint32_t Base(std::size_t source) const { return FBases[source]; }
    std::size_t Capacity() const { return FSlots.size(); }
    const TSlot& Slot(std::size_t index) const { return FSlots[index]; }
    std::uint32_t SlotOf(std::uint32_t name) const { return FSlotOf[name]; }

    const TName& Name(std::uint32_t index) const {
        const auto source = static_cast<std::size_t>(
            std::upper_bound(FBases.begin(), FBases.end(), index) - FBases.begin() - 1);
        return FSources[source].Names[index - FBases[source]];
    }

    // Walks every name in reading order; each family keeps its best-ranked occurrence, the
    // earliest among equals.
    void Judge(const std::vector<TMergedAddress>& addresses) {
        for (std::size_t s = 0; s < FSources.size(); ++s) {
            const TParsedSource& source = FSources[s];
            for (const TLine& line : source.Lines) {
                if (line.NameCount == 0) continue;
                const TMergedAddress& address = addresses[line.Address];
                const int family = address.Parsed.IsIPv6() ? 1 : 0;
                for (std::uint32_t k = 0; k < line.NameCount; ++k) {
                    const std::uint32_t index = FBases[s] + line.FirstName + k;
                    const std::uint32_t slotIndex = Find(source.Names[line.FirstName + k]);
                    TSlot& slot = FSlots[slotIndex];
                    FSlotOf[index] = slotIndex;
                    if (slot.Best[family] == kNone || address.Rank < slot.Rank[family]) {
                        slot.Best[family] = index;
                        slot.Rank[family] = address.Rank;
                    }
                }
            }
        }
    }

  private:
    std::uint32_t Find(const TName& name) {
        const auto tag = static_cast<std::uint16_t>(name.Hash >> 16);
        for (std::size_t i = name.Hash & FMask;; i = (i + 1) & FMask) {
            TSlot& slot = FSlots[i];
            if (slot.Empty()) {
                slot.Tag = tag;
                return static_cast<std::uint32_t>(i);
            }
            if (slot.Tag != tag) continue;
            const TName& other = Name(slot.Any());
            if (other.Length == name.Length && std::memcmp(other.Text, name.Text, name.Length) == 0)
                return static_cast<std::uint32_t>(i);
        }
    }

    std::vector<TParsedSource>& FSources;
    std::vector<std::uint32_t> FBases;
    std::size_t FTotal = 0;
    std::size_t FMask = 0;
    std::vector<TSlot> FSlots;
    std::vector<std::uint32_t> FSlotOf;
};

class TTextBuilder {
  public:
    TTextBuilder(const std::vector<TMergedAddress>& addresses, std::size_t expected) : FAddresses(addresses) {
        FText.reserve(expected);
        AdviseHugePages(FText.data(), FText.capacity());
    }

    void Line(const TLine& line, const TParsedSource& source, const std::vector<std::uint32_t>& names) {
        if (line.IsComment) FText += '#';
        if (line.Address == kNoAddress) {
            FText.append(line.Comment, line.CommentLength);
        } else {
            Entry(line.Address, source, names);
            if (line.CommentLength > 0) {
                FText += " #";
                FText.append(line.Comment, line.CommentLength);
            }
        }
        FText += '\n';
    }

    template <class TNames>
    void Packed(std::uint32_t address, const TNames& names, const TNameTable& table) {
        FText += FAddresses[address].Text;
        for (const std::uint32_t name : names) {
            FText += ' ';
            FText += table.Name(name).View();
        }
        FText += '\n';
    }

    std::string Take() { return std::move(FText); }

  private:
    void Entry(std::uint32_t address, const TParsedSource& source, const std::vector<std::uint32_t>& names) {
        FText += FAddresses[address].Text;
        for (const std::uint32_t name : names) {
            FText += ' ';
            FText += source.Names[name].View();
        }
    }

    const std::vector<TMergedAddress>& FAddresses;
    std::string FText;
};

// The surviving names, a line's worth at most, of each address's open line.
struct TPackedLine {
    std::uint32_t Address;
    std::uint32_t Count = 0;
    std::uint32_t Names[9];

    const std::uint32_t* begin() const { return Names; }
    const std::uint32_t* end() const { return Names + Count; }
};

// Packing needs the whole sequence first: names join open lines written earlier.
class TMergeWriter {
  public:
    TMergeWriter(std::vector<TParsedSource>& sources, const std::vector<TMergedAddress>& addresses,
                 const TNameTable& table, const std::vector<std::uint8_t>& excluded, int perLine,
                 std::size_t expected)
        : FSources(sources),
          FAddresses(addresses),
          FTable(table),
          FExcluded(excluded),
          FPerLine(static_cast<std::uint32_t>(perLine)),
          FBuilder(addresses, expected),
          FOpen(perLine > 0 ? addresses.size() : 0, kNone) {}

    std::string Write(THostsMergeResult& result) {
        ForEachLine([&](std::uint32_t s, std::uint32_t l) {
            const TLine& line = FSources[s].Lines[l];
            result.NamesOut += FGlobal.size();
            if (line.NameCount > 0 && FGlobal.empty()) return;  // every name went: so does the line
            if (FPerLine == 0) {
                FBuilder.Line(line, FSources[s], FLocal);
            } else if (!line.IsActiveEntry() || line.HasLocalhost) {
                FSequence.push_back({s, l});
                // A comment or a disabled entry ends the packing of the last address packed.
                if (!line.IsActiveEntry() && FLastPacked != kNone) FOpen[FLastPacked] = kNone;
            } else {
                Pack(line.Address);
            }
        });
        for (const auto& [s, l] : FSequence) {
            if (s == kNone) {
                FBuilder.Packed(FPacked[l].Address, FPacked[l], FTable);
            } else {
                Survivors(s, FSources[s].Lines[l]);
                FBuilder.Line(FSources[s].Lines[l], FSources[s], FLocal);
            }
        }
        return FBuilder.Take();
    }

  private:
    template <class TVisit>
    void ForEachLine(const TVisit& visit) {
        for (std::uint32_t s = 0; s < FSources.size(); ++s) {
            const std::vector<TLine>& lines = FSources[s].Lines;
            for (std::uint32_t l = 0; l < lines.size(); ++l) {
                Survivors(s, lines[l]);
                visit(s, l);
            }
        }
    }

    // The line's names that are neither duplicates nor excluded: their indices in the list
    // (FLocal) and among all names (FGlobal).
    void Survivors(std::uint32_t source, const TLine& line) {
        FLocal.clear();
        FGlobal.clear();
        if (line.NameCount == 0) return;
        const int family = FAddresses[line.Address].Parsed.IsIPv6() ? 1 : 0;
        for (std::uint32_t k = 0; k < line.NameCount; ++k) {
            const std::uint32_t index = FTable.Base(source) + line.FirstName + k;
            const std::uint32_t slot = FTable.SlotOf(index);
            if (FTable.Slot(slot).Best[family] != index || (!FExcluded.empty() && FExcluded[slot])) continue;
            FLocal.push_back(line.FirstName + k);
            FGlobal.push_back(index);
        }
    }

    // The line's names fill the address's open line first; the rest stay in its place, split
    // into lines of FPerLine names, and the last of them stays open when it has room.
    void Pack(std::uint32_t address) {
        FLastPacked = address;
        std::size_t next = 0;
        if (FOpen[address] != kNone) {
            TPackedLine& open = FPacked[FOpen[address]];
            const std::uint32_t room = FPerLine - open.Count;
            const auto moved = static_cast<std::uint32_t>(std::min<std::size_t>(room, FGlobal.size()));
            for (; next < moved; ++next) open.Names[open.Count++] = FGlobal[next];
            if (next == FGlobal.size()) {
                if (moved == room) FOpen[address] = kNone;
                return;
            }
        }
        while (next < FGlobal.size()) {
            FSequence.push_back({kNone, static_cast<std::uint32_t>(FPacked.size())});
            TPackedLine& line = FPacked.emplace_back();
            line.Address = address;
            for (; next < FGlobal.size() && line.Count < FPerLine; ++next) line.Names[line.Count++] = FGlobal[next];
        }
        FOpen[address] = FPacked.back().Count < FPerLine ? static_cast<std::uint32_t>(FPacked.size() - 1) : kNone;
    }

    std::vector<TParsedSource>& FSources;
    const std::vector<TMergedAddress>& FAddresses;
    const TNameTable& FTable;
    const std::vector<std::uint8_t>& FExcluded;
    const std::uint32_t FPerLine;
    TTextBuilder FBuilder;
    std::vector<std::uint32_t> FOpen;  // per address: its open packed line
    std::uint32_t FLastPacked = kNone;
    std::vector<TPackedLine> FPacked;
    // What is written, in order: a line as read (list, line), or (kNone, packed line).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> FSequence;
    std::vector<std::uint32_t> FLocal, FGlobal;
};

}  // namespace

THostsMergeResult MergeHostsLists(const std::vector<THostsMergeInput>& AInputs, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded) {
    THostsMergeResult result;
    std::vector<TParsedSource> sources(AInputs.size());
    OnTwoThreads(AInputs.size(), [&](std::size_t i) { merge::ParseSource(AInputs[i], AOptions, sources[i]); });
    std::size_t expected = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].Failure.empty()) {
            result.FailedInput = i;
            result.Failure = sources[i].Failure;
            return result;
        }
        expected += sources[i].Lines.size() * 40;
    }
    TMergedAddresses addresses;
    MergeAddresses(sources, AOptions, addresses);
    TNameTable table(sources);
    table.Judge(addresses.List());
    std::vector<std::uint8_t> excluded;
    if (AExcluded) {
        excluded.assign(table.Capacity(), 0);
        constexpr std::size_t kPieces = 64;
        const std::size_t piece = (table.Capacity() + kPieces - 1) / kPieces;
        OnTwoThreads(kPieces, [&](std::size_t p) {
            const std::size_t end = std::min(table.Capacity(), (p + 1) * piece);
            for (std::size_t i = p * piece; i < end; ++i) {
                const TSlot& slot = table.Slot(i);
                if (!slot.Empty()) excluded[i] = AExcluded(table.Name(slot.Any()).View()) ? 1 : 0;
            }
        });
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < table.Capacity(); ++i) {
        const TSlot& slot = table.Slot(i);
        const std::size_t families = (slot.Best[0] != kNone ? 1 : 0) + (slot.Best[1] != kNone ? 1 : 0);
        kept += families;
        if (!excluded.empty() && excluded[i]) result.Excluded += families;
    }
    result.NamesIn = table.Total();
    result.Duplicates = result.NamesIn - kept;
    result.Text = TMergeWriter(sources, addresses.List(), table, excluded, AOptions.HostNamesPerLine, expected)
                      .Write(result);
    return result;
}

std::optional<std::string> DomainLineAsHostsLine(std::string_view ALine) {
    const std::string_view text = TrimControl(ALine);
    if (text.empty() || text.front() == '#') return std::nullopt;
    TWhitespaceTokens tokens(TrimControlRight(text.substr(0, text.find('#'))));
    std::string_view word, more;
    if (!tokens.Next(word) || tokens.Next(more) || IsValidHostsIP(word)) return std::nullopt;
    bool international = false;
    if (!IsValidHostName(AsciiLower(word), &international) && !international) return std::nullopt;
    return "0.0.0.0 " + std::string(text);
}

}  // namespace lodestar
