/*
 * Keeps the install record: per source, the sorted names it delivered, in a file named by its GUID
 * under the "installed" folder, and a JSON history of recent installs capped at
 * kInstallHistoryLength entries. TSortedNames sorts on an eight-byte key before the full text,
 * drops repeats and packs the names into one block of text with their end offsets, then finds a
 * name by binary search. DiffNames walks two such lists in a single merge pass to count what was
 * added and removed. StampOfFile gives the size and nanosecond modification time that
 * AppendHistory stores and LastInstalledFile reads back.
 */
#include "updater/InstallRecord.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "lib/base/AtomicFile.h"
#include "lib/base/FileContent.h"
#include "lib/base/HugePages.h"
#include "lib/json/Json.h"
#include "lib/time/VellDateTime.h"

namespace lodestar {

std::optional<THostsFileStamp> StampOfFile(const std::string& AFile) {
    struct stat status {};
    // A failed stat, for a missing or unreachable file, gives no stamp rather than a zero one.
    if (::stat(AFile.c_str(), &status) != 0) return std::nullopt;
    // Seconds and nanoseconds fold into one count: tv_sec 2 with tv_nsec 5 gives 2000000005.
    return THostsFileStamp{static_cast<std::uint64_t>(status.st_size),
                           std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::string TInstallRecord::NamesFile(const TGuid& AId) const {
    // FFolder must already end with its separator, since only the sub-folder's "/" is added here.
    return FFolder + std::string(kInstalledNamesFolder) + "/" + AId.ToBareString() + ".names";
}

std::optional<TSortedNames> TInstallRecord::InstalledNames(const TGuid& AId) const {
    // An unreadable or missing file means no record; FromText neither sorts nor checks order, so
    // the file must be in the form SaveInstalledNames wrote.
    auto text = ReadLargeFileContent(NamesFile(AId));
    if (!text) return std::nullopt;
    return TSortedNames::FromText(std::move(*text));
}

bool TInstallRecord::SaveInstalledNames(const TGuid& AId, const TSortedNames& ANames) const {
    std::error_code error;
    // The error of create_directories is not checked: a folder that cannot be made shows up as a
    // failed write.
    std::filesystem::create_directories(FFolder + std::string(kInstalledNamesFolder), error);
    return WriteFileAtomically(NamesFile(AId), ANames.Text(), error);
}

void TInstallRecord::Forget(const TGuid& AId) const {
    std::error_code error;
    // Removing a file that does not exist only sets the error code, which is ignored.
    std::filesystem::remove(NamesFile(AId), error);
}

bool TInstallRecord::AppendHistory(const std::string& AMode, const std::string& AHostsFile,
                                   const THostsFileStamp& AStamp,
                                   const std::vector<TSourceInstallDiff>& ASources) const {
    IVellJsonValuePtr history = TVellJson::ParseFromFile(HistoryFile());
    // Anything that is not an array starts a new one, so a damaged history is dropped rather than
    // blocking the append.
    if (!history->IsArray()) history = TVellJson::NewValue()->SetEmptyArray();
    auto entry = TVellJson::NewValue()->SetEmptyObject();
    entry->Add("time", TVellJson::NewValue(CreateVellDateTimeNow()->AsInternetTime()));
    entry->Add("mode", TVellJson::NewValue(AMode));
    auto hosts = TVellJson::NewValue()->SetEmptyObject();
    hosts->Add("file", TVellJson::NewValue(AHostsFile));
    hosts->Add("size", TVellJson::NewValue()->SetNumber(static_cast<long double>(AStamp.Size)));
    // As text: a number this large would lose its last digits in a double.
    hosts->Add("modified_ns", TVellJson::NewValue(std::to_string(AStamp.ModifiedNs)));
    entry->Add("hosts", hosts);
    auto sources = TVellJson::NewValue()->SetEmptyArray();
    for (const TSourceInstallDiff& diff : ASources) {
        auto source = TVellJson::NewValue()->SetEmptyObject();
        source->Add("id", TVellJson::NewValue(diff.Id.ToString()));
        source->Add("name", TVellJson::NewValue(diff.Name));
        source->Add("names", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Names)));
        source->Add("added", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Added)));
        source->Add("removed", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Removed)));
        sources->Add(source);
    }
    entry->Add("sources", sources);
    history->Add(entry);
    while (static_cast<std::size_t>(history->Count()) > kInstallHistoryLength) history->Remove(history->GetByIndex(0));
    std::error_code error;
    return WriteFileAtomically(HistoryFile(), TVellJson::SaveToString(history, {}), error);
}

std::optional<std::pair<std::string, THostsFileStamp>> TInstallRecord::LastInstalledFile() const {
    const IVellJsonValuePtr history = TVellJson::ParseFromFile(HistoryFile());
    if (!history->IsArray() || history->Count() == 0) return std::nullopt;
    const IVellJsonValuePtr hosts = history->GetByIndex(history->Count() - 1)->GetValues("hosts");
    if (!hosts || !hosts->IsObject()) return std::nullopt;
    // The stamp was stored as text; a missing field reads as "0", and strtoll also gives 0 for
    // text that is not a number.
    const std::string modified = hosts->GetValues("modified_ns")->AsString("0");
    return std::pair{hosts->GetValues("file")->AsString(""),
                     THostsFileStamp{static_cast<std::uint64_t>(hosts->GetValues("size")->AsNumber(0)),
                                     std::strtoll(modified.c_str(), nullptr, 10)}};
}

// Both lists must be sorted the same way and hold each name once; the walk is then linear. Old
// {a,b,d} and new {b,c} give a removed, b kept, c added, d removed: Names 2, Added 1, Removed 2.
TSourceInstallDiff DiffNames(const TSortedNames& AOld, const TSortedNames& ANew) {
    TSourceInstallDiff diff;
    diff.Names = ANew.size();
    std::size_t i = 0, j = 0;
    while (i < AOld.size() || j < ANew.size()) {
        if (j == ANew.size() || (i < AOld.size() && AOld[i] < ANew[j])) {
            ++diff.Removed;
            ++i;
        } else if (i == AOld.size() || ANew[j] < AOld[i]) {
            ++diff.Added;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    return diff;
}

namespace {

// A name with its first eight bytes as a number that orders as they do: most comparisons of a
// sort end there, without a look at the text.
struct TKeyedName {
    std::uint64_t Key;
    std::string_view Name;

    explicit TKeyedName(std::string_view AName) : Key(0), Name(AName) {
        // Names of eight bytes or more copy their first eight bytes in one move.
        if (AName.size() >= sizeof Key) {
            std::memcpy(&Key, AName.data(), sizeof Key);
            // The swap on little-endian machines puts the first byte in the top bits, so comparing
            // keys as integers compares those bytes in order.
            if constexpr (std::endian::native == std::endian::little) Key = __builtin_bswap64(Key);
            return;
        }
        // Shorter names are padded with zero bytes: "ab" gives 0x6162000000000000.
        for (std::size_t i = 0; i < sizeof Key; ++i)
            Key = (Key << 8) | (i < AName.size() ? static_cast<unsigned char>(AName[i]) : 0u);
    }
    bool operator<(const TKeyedName& AOther) const {
        if (Key != AOther.Key) return Key < AOther.Key;
        // Only names whose first eight bytes match fall back to comparing the whole text.
        return Name < AOther.Name;
    }
};

}  // namespace

TSortedNames::TSortedNames(std::span<const std::string_view> ANames) {
    // A million names fill tens of megabytes of fresh memory here: huge pages spare most faults.
    THugeVector<TKeyedName> keyed;
    keyed.reserve(ANames.size());
    std::size_t size = 0;
    for (const std::string_view name : ANames) {
        keyed.emplace_back(name);
        // Each name takes its bytes plus one for its line feed, an upper bound since repeats are
        // dropped later.
        size += name.size() + 1;
    }
    std::sort(keyed.begin(), keyed.end());
    FText.resize(size);
    FEnds.reserve(keyed.size());
    char* end = FText.data();
    // In sorted order the names lie all over the list's text: each is asked for well ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i + kAhead < keyed.size()) __builtin_prefetch(keyed[i + kAhead].Name.data());
        // After the sort, repeats sit side by side; the key is compared first so most non-repeats
        // skip the text comparison.
        if (i > 0 && keyed[i].Key == keyed[i - 1].Key && keyed[i].Name == keyed[i - 1].Name) continue;
        end = std::copy(keyed[i].Name.begin(), keyed[i].Name.end(), end);
        // Offsets are 32-bit, so the text of one list must stay under 4 GiB.
        FEnds.push_back(static_cast<std::uint32_t>(end - FText.data()));
        *end++ = '\n';
    }
    // Shrinks the text to what was written once repeats were skipped.
    FText.resize(static_cast<std::size_t>(end - FText.data()));
}

TSortedNames TSortedNames::FromText(std::string_view AText) {
    return FromText(THugeVector<char>(AText.begin(), AText.end()));
}

TSortedNames TSortedNames::FromText(THugeVector<char> AText) {
    TSortedNames names;
    names.FText = std::move(AText);
    // A final line feed is added when missing so the last name gets its end; an empty text gives
    // no names.
    if (!names.FText.empty() && names.FText.back() != '\n') names.FText.push_back('\n');
    const char* const begin = names.FText.data();
    const char* const end = begin + names.FText.size();
    // Names hold some twenty bytes: room that is never touched costs nothing.
    names.FEnds.reserve(names.FText.size() / 8);
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', end - at))); ++at)
        names.FEnds.push_back(static_cast<std::uint32_t>(at - begin));
    return names;
}

std::string_view TSortedNames::operator[](std::size_t AIndex) const {
    // Name i runs from just after the line feed of name i-1 to its own end: in "ab\ncd\n" the ends
    // are {2,5} and name 1 starts at 3 with length 2, "cd".
    const std::size_t begin = AIndex == 0 ? 0 : FEnds[AIndex - 1] + 1;
    return {FText.data() + begin, FEnds[AIndex] - begin};
}

bool TSortedNames::Contains(std::string_view AName) const {
    std::size_t low = 0, high = size();
    while (low < high) {
        // A lower-bound search: low ends at the first name not less than AName, which must then
        // equal it.
        const std::size_t middle = low + (high - low) / 2;
        if ((*this)[middle] < AName) low = middle + 1;
        else high = middle;
    }
    return low < size() && (*this)[low] == AName;
}

}  // namespace lodestar
