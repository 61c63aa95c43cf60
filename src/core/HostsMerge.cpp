// The merge engine's later stages over the parsed lists: one table of addresses, the duplicates
// in one flat hash table of names, the exclusions once per distinct name left, and the text built
// in two pieces on two threads, with the lines as read or packed as THostsItemList::Optimize
// packs them.

#include "core/HostsMerge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "core/HostName.h"
#include "core/HostsDuplicates.h"
#include "core/HostsMergeSource.h"
#include "lib/base/DistinctEstimate.h"
#include "lib/base/HugePages.h"
#include "lib/base/MurmurHash2.h"
#include "lib/base/TextUtils.h"
#include "lib/tasks/ParallelFor.h"

namespace lodestar {
namespace {

using merge::kNoAddress;
using merge::TLine;
using merge::TName;
using merge::TParsedSource;

constexpr std::uint32_t kNone = UINT32_MAX;

// The merge's stages share out their work on the machine's two cores.
constexpr std::size_t kThreads = 2;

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
        // With a replaced address, only its entries (disabled ones too) outside the current file.
        std::optional<std::uint32_t> replaced;
        if (!options.ReplacedAddress.empty()) replaced = addresses.Add(*ParseHostsIP(options.ReplacedAddress));
        for (TParsedSource& source : sources) {
            if (replaced && source.AsItStands) continue;
            for (TLine& line : source.Lines) {
                if (line.HasLocalhost) continue;
                if (replaced ? line.IsEntry() && line.Address == *replaced : line.IsActiveEntry()) line.Address = index;
            }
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

// What became of each name, by its number in reading order.
enum TNameState : std::uint8_t {
    nsKept = 1,      // the occurrence its family keeps
    nsCheck = 2,     // the one occurrence of its name the exclusions look at
    nsExcluded = 4,  // a rule names it
};

// The distinct names in two halves by one bit of their hash, each judged by its own thread: a
// name's occurrences all fall into one half, and each half still sees them in reading order.
class TNameTable {
  public:
    static constexpr std::size_t kHalves = 2;

    // Sized by the distinct names, which lists that overlap (and the current file, which holds
    // most names of the lists again) bring far fewer of than names: a smaller table is filled
    // faster and misses the cache less.
    explicit TNameTable(std::vector<TParsedSource>& sources) : FSources(sources) {
        TDistinctEstimate distinct;
        for (const TParsedSource& source : sources) {
            FBases.push_back(static_cast<std::uint32_t>(FTotal));
            FTotal += source.Names.size();
            distinct.Merge(source.DistinctNames);
        }
        // With an eighth more for the estimate's error; a half that outgrows it is judged again.
        const std::size_t perHalf = std::min(FTotal, distinct.Count() + distinct.Count() / 8) / kHalves;
        std::size_t capacity = kLeastCapacity;
        while (capacity < perHalf + perHalf / 2) capacity *= 2;
        for (std::size_t& half : FCapacity) half = capacity;
    }

    std::size_t Total() const { return FTotal; }
    std::uint32_t Base(std::size_t source) const { return FBases[source]; }

    const TName& Name(std::uint32_t index) const {
        const auto source = static_cast<std::size_t>(
            std::upper_bound(FBases.begin(), FBases.end(), index) - FBases.begin() - 1);
        return FSources[source].Names[index - FBases[source]];
    }

    // Calls visit(slot) for every distinct name of one half.
    template <class TVisit>
    void ForEachSlot(std::size_t half, const TVisit& visit) const {
        for (std::size_t i = 0; i < FCapacity[half]; ++i)
            if (!FSlots[half][i].Empty()) visit(FSlots[half][i]);
    }

    // Walks the names of one half in reading order; each family keeps its best-ranked
    // occurrence, the earliest among equals. The half is made and filled by the thread that
    // judges it: filling fresh memory is much of the cost.
    void Judge(std::size_t half, const std::vector<TMergedAddress>& addresses) {
        for (;; FCapacity[half] *= 2) {
            FSlots[half] = THugeVector<TSlot>(FCapacity[half], TSlot{0, {0, 0}, {kNone, kNone}});
            FFilled[half] = 0;
            if (TryJudge(half, addresses)) return;
        }
    }

  private:
    static constexpr std::size_t kLeastCapacity = 64;

    // False when the half filled over three quarters of its slots, and the judging stopped.
    bool TryJudge(std::size_t half, const std::vector<TMergedAddress>& addresses) {
        TBatch batch;
        for (std::size_t s = 0; s < FSources.size(); ++s) {
            const THugeVector<TName>& names = FSources[s].Names;
            for (const TLine& line : FSources[s].Lines) {
                if (line.NameCount == 0) continue;
                const TMergedAddress& address = addresses[line.Address];
                const auto family = static_cast<std::uint8_t>(address.Parsed.IsIPv6() ? 1 : 0);
                for (std::uint32_t k = line.FirstName; k < line.FirstName + line.NameCount; ++k) {
                    if (HalfOf(names[k]) != half) continue;
                    __builtin_prefetch(&FSlots[half][SlotIndex(half, names[k])]);
                    batch.Names[batch.Count++] = {&names[k], FBases[s] + k, family, address.Rank};
                    if (batch.Count == batch.Names.size() && !Settle(half, batch)) return false;
                }
            }
        }
        return Settle(half, batch);
    }

    // Names of one half whose slots are being fetched.
    struct TBatch {
        struct TPending {
            const TName* Name;
            std::uint32_t Index;  // among all names
            std::uint8_t Family;
            std::uint8_t Rank;
        };
        std::array<TPending, 16> Names;
        std::size_t Count = 0;
    };

    static std::size_t HalfOf(const TName& name) { return name.Hash >> 31; }
    std::size_t SlotIndex(std::size_t half, const TName& name) const { return name.Hash & (FCapacity[half] - 1); }
    static std::uint16_t TagOf(const TName& name) { return static_cast<std::uint16_t>(name.Hash >> 15); }

    // A table this large misses the cache on every name, and a name seen before misses twice
    // more: on the record of the name its slot holds, and on that name's text. Taken a batch at
    // a time, the slots, then the records, then the texts are all asked for before any is
    // needed, so that the waits of a batch overlap.
    bool Settle(std::size_t half, TBatch& batch) {
        for (std::size_t i = 0; i < batch.Count; ++i)
            if (const TName* held = Held(half, *batch.Names[i].Name)) __builtin_prefetch(held);
        for (std::size_t i = 0; i < batch.Count; ++i)
            if (const TName* held = Held(half, *batch.Names[i].Name)) __builtin_prefetch(held->Text);
        for (std::size_t i = 0; i < batch.Count; ++i) {
            const auto& [name, index, family, rank] = batch.Names[i];
            TSlot& slot = FSlots[half][Find(half, *name)];
            if (slot.Best[family] == kNone || rank < slot.Rank[family]) {
                slot.Best[family] = index;
                slot.Rank[family] = rank;
            }
            if (FFilled[half] > FCapacity[half] / 4 * 3) return false;
        }
        batch.Count = 0;
        return true;
    }

    // The name held by the first slot that `name` probes, when their tags agree: most likely
    // the one it is compared with.
    const TName* Held(std::size_t half, const TName& name) const {
        const TSlot& slot = FSlots[half][SlotIndex(half, name)];
        if (slot.Empty() || slot.Tag != TagOf(name)) return nullptr;
        return &Name(slot.Any());
    }

    std::size_t Find(std::size_t half, const TName& name) {
        const std::uint16_t tag = TagOf(name);
        for (std::size_t i = SlotIndex(half, name);; i = (i + 1) & (FCapacity[half] - 1)) {
            TSlot& slot = FSlots[half][i];
            if (slot.Empty()) {
                slot.Tag = tag;
                ++FFilled[half];
                return i;
            }
            if (slot.Tag != tag) continue;
            const TName& other = Name(slot.Any());
            if (other.Length == name.Length && std::memcmp(other.Text, name.Text, name.Length) == 0) return i;
        }
    }

    std::vector<TParsedSource>& FSources;
    std::vector<std::uint32_t> FBases;
    std::size_t FTotal = 0;
    std::size_t FCapacity[kHalves] = {};
    std::size_t FFilled[kHalves] = {};
    THugeVector<TSlot> FSlots[kHalves];
};

// Judges the names and marks the occurrences kept and, when rules are given, those the rules
// name: each distinct name is tested once, on two threads, in reading order (the names lie in the
// lists' buffers in that order; in the table's order every test would wait for memory). Fills
// the counts of `result`.
THugeVector<std::uint8_t> JudgeNames(TNameTable& table, const std::vector<TParsedSource>& sources,
                                     const std::vector<TMergedAddress>& addresses,
                                     const THostsMergeExclusion& excluded, THostsMergeResult& result) {
    THugeVector<std::uint8_t> states(table.Total(), 0);
    std::size_t kept[TNameTable::kHalves] = {};
    ParallelFor(TNameTable::kHalves, kThreads, [&](std::size_t half) {
        table.Judge(half, addresses);
        table.ForEachSlot(half, [&](const TSlot& slot) {
            for (const std::uint32_t best : slot.Best) {
                if (best == kNone) continue;
                states[best] |= nsKept;
                ++kept[half];
            }
            states[slot.Any()] |= nsCheck;
        });
    });
    result.NamesIn = table.Total();
    result.Duplicates = result.NamesIn - kept[0] - kept[1];
    if (!excluded) return states;
    constexpr std::uint32_t kPiece = 1 << 16;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;  // (list, first name)
    for (std::uint32_t s = 0; s < sources.size(); ++s)
        for (std::uint32_t first = 0; first < sources[s].Names.size(); first += kPiece) pieces.emplace_back(s, first);
    ParallelFor(pieces.size(), kThreads, [&](std::size_t p) {
        const auto [s, first] = pieces[p];
        const THugeVector<TName>& names = sources[s].Names;
        const std::uint32_t last = std::min<std::uint32_t>(first + kPiece, static_cast<std::uint32_t>(names.size()));
        for (std::uint32_t k = first; k < last; ++k) {
            std::uint8_t& state = states[table.Base(s) + k];
            if ((state & nsCheck) && excluded(names[k].View())) state |= nsExcluded;
        }
    });
    std::size_t excludedCount[TNameTable::kHalves] = {};
    ParallelFor(TNameTable::kHalves, kThreads, [&](std::size_t half) {
        table.ForEachSlot(half, [&](const TSlot& slot) {
            if (!(states[slot.Any()] & nsExcluded)) return;
            for (const std::uint32_t best : slot.Best) {
                if (best == kNone) continue;
                states[best] |= nsExcluded;
                ++excludedCount[half];
            }
        });
    });
    result.Excluded = excludedCount[0] + excludedCount[1];
    return states;
}

// One piece of the text, built by one thread.
class TTextBuilder {
  public:
    TTextBuilder(const std::vector<TMergedAddress>& addresses, std::size_t expected) : FAddresses(addresses) {
        ReserveWithHugePages(FText, expected);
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
        if (line.IsActiveEntry() && line.HasLocalhost) NoteLocalhost(line.Address, source, names);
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

    // The end of the piece's first IPv4 localhost entry (npos for none), and whether it holds an
    // IPv6 one.
    std::size_t LocalhostIPv4End() const { return FLocalhostIPv4End; }
    bool HasLocalhostIPv6() const { return FLocalhostIPv6; }

    std::string Take() { return std::move(FText); }

  private:
    void Entry(std::uint32_t address, const TParsedSource& source, const std::vector<std::uint32_t>& names) {
        FText += FAddresses[address].Text;
        for (const std::uint32_t name : names) {
            FText += ' ';
            FText += source.Names[name].View();
        }
    }

    void NoteLocalhost(std::uint32_t address, const TParsedSource& source, const std::vector<std::uint32_t>& names) {
        static const TParsedHostsIP kIPv4 = *ParseHostsIP("127.0.0.1"), kIPv6 = *ParseHostsIP("::1");
        const TParsedHostsIP& parsed = FAddresses[address].Parsed;
        const bool ipv4 = parsed.Flags == kIPv4.Flags && parsed.Bytes == kIPv4.Bytes;
        if (!ipv4 && !(parsed.Flags == kIPv6.Flags && parsed.Bytes == kIPv6.Bytes)) return;
        if (std::none_of(names.begin(), names.end(),
                         [&](std::uint32_t name) { return source.Names[name].View() == "localhost"; }))
            return;
        if (!ipv4) FLocalhostIPv6 = true;
        else if (FLocalhostIPv4End == std::string::npos) FLocalhostIPv4End = FText.size();
    }

    const std::vector<TMergedAddress>& FAddresses;
    std::string FText;
    std::size_t FLocalhostIPv4End = std::string::npos;
    bool FLocalhostIPv6 = false;
};

// The surviving names, a line's worth at most, of each address's open line.
struct TPackedLine {
    std::uint32_t Address;
    std::uint32_t Count = 0;
    std::uint32_t Names[9];

    const std::uint32_t* begin() const { return Names; }
    const std::uint32_t* end() const { return Names + Count; }
};

// A line's names that are neither duplicates nor excluded: their indices in the list (Local)
// and among all names (Global).
struct TSurvivors {
    std::vector<std::uint32_t> Local, Global;
};

// The text is built in two pieces, one per thread, and written piece after piece. Packing needs
// the whole sequence first (names join open lines written earlier), so it is settled on one
// thread before the pieces are built.
class TMergeWriter {
  public:
    static constexpr std::size_t kPieces = 2;

    TMergeWriter(std::vector<TParsedSource>& sources, const std::vector<TMergedAddress>& addresses,
                 const TNameTable& table, const std::uint8_t* states, const THostsMergeOptions& options,
                 std::size_t expected)
        : FSources(sources),
          FAddresses(addresses),
          FTable(table),
          FStates(states),
          FOptions(options),
          FPerLine(static_cast<std::uint32_t>(options.HostNamesPerLine)),
          FExpected(expected),
          FOpen(FPerLine > 0 ? addresses.size() : 0, kNone) {
        for (const TParsedSource& source : sources) {
            FLineBases.push_back(FLineCount);
            FLineCount += source.Lines.size();
        }
    }

    std::vector<std::string> Write(THostsMergeResult& result) {
        if (FPerLine > 0) Pack(result);
        // Without packing the lines are written as read: each piece takes its share of them.
        const std::size_t items = FPerLine > 0 ? FSequence.size() : FLineCount;
        std::vector<TTextBuilder> builders;
        for (std::size_t piece = 0; piece < kPieces; ++piece) builders.emplace_back(FAddresses, FExpected);
        std::size_t namesOut[kPieces] = {};
        const auto build = [&](std::size_t piece) {
            TSurvivors survivors;
            const std::size_t last = items * (piece + 1) / kPieces;
            for (std::size_t item = items * piece / kPieces; item < last; ++item) {
                if (FPerLine == 0) {
                    const auto [s, l] = LineAt(item);
                    namesOut[piece] += WriteLine(s, FSources[s].Lines[l], survivors, builders[piece]);
                } else if (const auto [s, l] = FSequence[item]; s == kNone) {
                    builders[piece].Packed(FPacked[l].Address, FPacked[l], FTable);
                } else {
                    WriteLine(s, FSources[s].Lines[l], survivors, builders[piece]);
                }
            }
        };
        // Small texts are built on this thread alone: a thread costs more than they do.
        ParallelFor(kPieces, items < kLeastItemsForThreads ? 1 : kThreads, build);
        if (FPerLine == 0)
            for (const std::size_t count : namesOut) result.NamesOut += count;
        std::vector<std::string> pieces;
        for (TTextBuilder& builder : builders) pieces.push_back(builder.Take());
        if (FOptions.EnsureLocalhost) EnsureLocalhost(pieces, builders, FOptions.LocalhostIPv6);
        return pieces;
    }

  private:
    static constexpr std::size_t kLeastItemsForThreads = 4096;

    // EnsureLocalhostEntries' rule over the text written: "127.0.0.1 localhost" first where no
    // active entry at 127.0.0.1 names localhost, and with IPv6 "::1 localhost" after the IPv4
    // localhost entry where none at ::1 does.
    static void EnsureLocalhost(std::vector<std::string>& pieces, const std::vector<TTextBuilder>& builders,
                                bool ipv6) {
        std::size_t piece = 0;
        while (piece < builders.size() && builders[piece].LocalhostIPv4End() == std::string::npos) ++piece;
        std::size_t ipv6At = 0;
        if (piece < builders.size()) {
            ipv6At = builders[piece].LocalhostIPv4End();
        } else {
            pieces.insert(pieces.begin(), "127.0.0.1 localhost\n");
            piece = 0;
            ipv6At = pieces[0].size();
        }
        const bool hasIPv6 = std::any_of(builders.begin(), builders.end(),
                                         [](const TTextBuilder& builder) { return builder.HasLocalhostIPv6(); });
        if (ipv6 && !hasIPv6) pieces[piece].insert(ipv6At, "::1 localhost\n");
    }

    // The list and line of a line's number among all lines.
    std::pair<std::uint32_t, std::uint32_t> LineAt(std::size_t item) const {
        const auto source = static_cast<std::size_t>(
            std::upper_bound(FLineBases.begin(), FLineBases.end(), item) - FLineBases.begin() - 1);
        return {static_cast<std::uint32_t>(source), static_cast<std::uint32_t>(item - FLineBases[source])};
    }

    // Writes the line with its surviving names, unless every name went (and the line with them);
    // gives the count of its names written.
    std::size_t WriteLine(std::uint32_t source, const TLine& line, TSurvivors& survivors, TTextBuilder& builder) const {
        Survivors(source, line, survivors);
        if (line.NameCount > 0 && survivors.Global.empty()) return 0;
        builder.Line(line, FSources[source], survivors.Local);
        return survivors.Global.size();
    }

    // Settles which lines are written in which order, and the packed lines' names.
    void Pack(THostsMergeResult& result) {
        // Each packed line holds one name kept at least.
        const std::size_t kept = result.NamesIn - result.Duplicates;
        FPacked.reserve(kept);
        FSequence.reserve(FLineCount + kept);
        TSurvivors survivors;
        for (std::uint32_t s = 0; s < FSources.size(); ++s) {
            const THugeVector<TLine>& lines = FSources[s].Lines;
            for (std::uint32_t l = 0; l < lines.size(); ++l) {
                const TLine& line = lines[l];
                Survivors(s, line, survivors);
                result.NamesOut += survivors.Global.size();
                if (line.NameCount > 0 && survivors.Global.empty()) continue;  // every name went: so does the line
                if (!line.IsEntry() && !line.IsComment) continue;  // rearranging drops blank lines, and they keep no packing apart
                if (!line.IsActiveEntry() || line.HasLocalhost) {
                    FSequence.push_back({s, l});
                    // A comment or a disabled entry ends the packing of the last address packed.
                    if (!line.IsActiveEntry() && FLastPacked != kNone) FOpen[FLastPacked] = kNone;
                } else {
                    Pack(line.Address, survivors.Global);
                }
            }
        }
    }

    void Survivors(std::uint32_t source, const TLine& line, TSurvivors& survivors) const {
        survivors.Local.clear();
        survivors.Global.clear();
        for (std::uint32_t k = 0; k < line.NameCount; ++k) {
            const std::uint32_t index = FTable.Base(source) + line.FirstName + k;
            if ((FStates[index] & (nsKept | nsExcluded)) != nsKept) continue;
            survivors.Local.push_back(line.FirstName + k);
            survivors.Global.push_back(index);
        }
    }

    // The line's names fill the address's open line first; the rest stay in its place, split
    // into lines of FPerLine names, and the last of them stays open when it has room.
    void Pack(std::uint32_t address, const std::vector<std::uint32_t>& names) {
        FLastPacked = address;
        std::size_t next = 0;
        if (FOpen[address] != kNone) {
            TPackedLine& open = FPacked[FOpen[address]];
            const std::uint32_t room = FPerLine - open.Count;
            const auto moved = static_cast<std::uint32_t>(std::min<std::size_t>(room, names.size()));
            for (; next < moved; ++next) open.Names[open.Count++] = names[next];
            if (next == names.size()) {
                if (moved == room) FOpen[address] = kNone;
                return;
            }
        }
        while (next < names.size()) {
            FSequence.push_back({kNone, static_cast<std::uint32_t>(FPacked.size())});
            TPackedLine& line = FPacked.emplace_back();
            line.Address = address;
            for (; next < names.size() && line.Count < FPerLine; ++next) line.Names[line.Count++] = names[next];
        }
        FOpen[address] = FPacked.back().Count < FPerLine ? static_cast<std::uint32_t>(FPacked.size() - 1) : kNone;
    }

    std::vector<TParsedSource>& FSources;
    const std::vector<TMergedAddress>& FAddresses;
    const TNameTable& FTable;
    const std::uint8_t* FStates;
    const THostsMergeOptions& FOptions;
    const std::uint32_t FPerLine;
    const std::size_t FExpected;
    std::vector<std::size_t> FLineBases;  // per list: the number of its first line among all lines
    std::size_t FLineCount = 0;
    std::vector<std::uint32_t> FOpen;  // per address: its open packed line
    std::uint32_t FLastPacked = kNone;
    // Reserved for the most they can hold, in memory that huge pages back: growing them copied
    // and faulted in small pages much of the packing's time.
    THugeVector<TPackedLine> FPacked;
    // What is written, in order: a line as read (list, line), or (kNone, packed line).
    THugeVector<std::pair<std::uint32_t, std::uint32_t>> FSequence;
};

}  // namespace

TFilePieces THostsMergeResult::FilePieces() const {
    return [this, next = std::size_t{0}]() mutable {
        // An empty piece would end the file early.
        while (next < Pieces.size() && Pieces[next].empty()) ++next;
        return next < Pieces.size() ? std::string_view(Pieces[next++]) : std::string_view();
    };
}

std::string THostsMergeResult::Text() const {
    return JoinPieces(FilePieces());
}

THostsMergeList::THostsMergeList() : FParts(1) {}
THostsMergeList::~THostsMergeList() = default;
THostsMergeList::THostsMergeList(THostsMergeList&&) noexcept = default;
THostsMergeList& THostsMergeList::operator=(THostsMergeList&&) noexcept = default;

const std::string& THostsMergeList::Failure() const {
    return FParts.front().Failure;
}

THugeVector<std::string_view> THostsMergeList::Names() const {
    THugeVector<std::string_view> names;
    std::size_t count = 0;
    for (const TParsedSource& part : FParts) count += part.Names.size();
    names.reserve(count);
    for (const TParsedSource& part : FParts)
        for (const TName& name : part.Names) names.push_back(name.View());
    return names;
}

std::vector<THostsMergeList> ReadHostsLists(const std::vector<THostsMergeInput>& AInputs,
                                            const THostsMergeOptions& AOptions) {
    std::vector<THostsMergeList> lists(AInputs.size());
    ParallelFor(AInputs.size(), kThreads, [&](std::size_t i) { merge::ReadSource(AInputs[i], lists[i].FParts.front()); });
    struct TWork {
        std::size_t List, Part;
        merge::TPart Range;
    };
    // An odd number of lists leaves one thread idle while the other parses the last one: then the
    // longest list that can be cut is parsed in two parts, one per thread.
    std::size_t read = 0, cut = SIZE_MAX;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const TParsedSource& list = lists[i].FParts.front();
        if (!list.Failure.empty()) continue;
        ++read;
        if (merge::CanCut(AInputs[i], list) &&
            (cut == SIZE_MAX || list.Buffer.size() > lists[cut].FParts.front().Buffer.size()))
            cut = i;
    }
    if (read % 2 == 0) cut = SIZE_MAX;
    std::vector<TWork> work;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::vector<TParsedSource>& parts = lists[i].FParts;
        if (!parts.front().Failure.empty()) continue;
        const std::vector<merge::TPart> ranges = merge::Parts(parts.front(), i == cut);
        parts.resize(ranges.size());
        for (std::size_t p = 0; p < ranges.size(); ++p) work.push_back({i, p, ranges[p]});
    }
    ParallelFor(work.size(), kThreads, [&](std::size_t w) {
        const auto& [list, part, range] = work[w];
        TParsedSource& first = lists[list].FParts.front();
        merge::ParsePart(AInputs[list], AOptions, first.Buffer.data(), range, first.Utf8Begin.has_value(),
                         lists[list].FParts[part]);
    });
    // A list fails as its first part that fails.
    for (THostsMergeList& list : lists) {
        std::vector<TParsedSource>& parts = list.FParts;
        const auto failed = std::find_if(parts.begin(), parts.end(),
                                         [](const TParsedSource& part) { return !part.Failure.empty(); });
        if (failed != parts.end() && failed != parts.begin()) parts.front().Failure = failed->Failure;
    }
    return lists;
}

THostsMergeResult MergeHostsLists(std::vector<THostsMergeList> ALists, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded) {
    THostsMergeResult result;
    std::vector<TParsedSource> sources;
    std::size_t expected = 0;
    for (THostsMergeList& list : ALists) {
        for (TParsedSource& part : list.FParts) {
            expected += part.Lines.size() * 40;
            sources.push_back(std::move(part));
        }
    }
    TMergedAddresses addresses;
    MergeAddresses(sources, AOptions, addresses);
    TNameTable table(sources);
    const auto states = JudgeNames(table, sources, addresses.List(), AExcluded, result);
    result.Pieces = TMergeWriter(sources, addresses.List(), table, states.data(), AOptions, expected).Write(result);
    return result;
}

THostsMergeResult MergeHostsLists(const std::vector<THostsMergeInput>& AInputs, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded) {
    std::vector<THostsMergeList> lists = ReadHostsLists(AInputs, AOptions);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].Failure().empty()) continue;
        THostsMergeResult result;
        result.FailedInput = i;
        result.Failure = lists[i].Failure();
        return result;
    }
    return MergeHostsLists(std::move(lists), AOptions, AExcluded);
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
