#pragma once
// What each install leaves behind, for the next install and for `lodestarctl why`: per installed
// source the sorted names it delivered (before duplicates and exclusions were judged), and a
// history of the last installs with what each source added and removed and the file written.
// Everything sits in the shared data folder and is written atomically.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/Guid.h"
#include "lib/base/HugePages.h"

namespace lodestar {

inline constexpr std::string_view kInstalledNamesFolder = "installed";
inline constexpr std::string_view kInstallHistoryFile = "install-history.json";
inline constexpr std::size_t kInstallHistoryLength = 20;

// One source in one install.
struct TSourceInstallDiff {
    TGuid Id;
    std::string Name;
    std::size_t Names = 0;
    std::size_t Added = 0;
    std::size_t Removed = 0;
};

// The hosts file as an install left it.
struct THostsFileStamp {
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // since the epoch
};

// Host names sorted (as bytes) and once each, kept in one block of text: each name followed by a
// line feed, the form of the record's files. A million names cost two allocations, not a million.
class TSortedNames {
  public:
    TSortedNames() = default;
    // Sorts the names and drops repeats; the texts are copied.
    explicit TSortedNames(std::span<const std::string_view> ANames);
    explicit TSortedNames(const std::vector<std::string_view>& ANames)
        : TSortedNames(std::span<const std::string_view>(ANames)) {}
    // Names already sorted, a line each (a record file).
    static TSortedNames FromText(THugeVector<char> AText);
    static TSortedNames FromText(std::string_view AText);

    std::size_t size() const { return FEnds.size(); }
    std::string_view operator[](std::size_t AIndex) const;
    bool Contains(std::string_view AName) const;
    std::string_view Text() const { return {FText.data(), FText.size()}; }

  private:
    THugeVector<char> FText;
    THugeVector<std::uint32_t> FEnds;  // of each name in FText, its line feed not included
};

// The stamp of a file now; nothing when it cannot be read.
std::optional<THostsFileStamp> StampOfFile(const std::string& AFile);

class TInstallRecord {
  public:
    // AFolder: the shared data folder, with its trailing separator.
    explicit TInstallRecord(std::string AFolder) : FFolder(std::move(AFolder)) {}

    // The names of the source's last install, sorted; nothing when none is recorded.
    std::optional<TSortedNames> InstalledNames(const TGuid& AId) const;
    bool SaveInstalledNames(const TGuid& AId, const TSortedNames& ANames) const;
    void Forget(const TGuid& AId) const;

    // Adds an install at the end of the history, keeping the last kInstallHistoryLength.
    bool AppendHistory(const std::string& AMode, const std::string& AHostsFile, const THostsFileStamp& AStamp,
                       const std::vector<TSourceInstallDiff>& ASources) const;
    // The hosts file of the last install and its stamp then.
    std::optional<std::pair<std::string, THostsFileStamp>> LastInstalledFile() const;

    std::string HistoryFile() const { return FFolder + std::string(kInstallHistoryFile); }

  private:
    std::string NamesFile(const TGuid& AId) const;

    std::string FFolder;
};

// What AOld lacks of ANew and the reverse, both sorted.
TSourceInstallDiff DiffNames(const TSortedNames& AOld, const TSortedNames& ANew);

}  // namespace lodestar
