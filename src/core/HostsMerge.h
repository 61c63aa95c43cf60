#pragma once
// The merge engine: hosts lists (files or bytes) to the text of one hosts file, with the meaning
// of the model's import road (import reader, scanner repair, duplicates, exclusions, rearranging,
// writer) without building the model for the common lines. For the same inputs and options it
// writes exactly the model's bytes; lines off the common shape go through the model one by one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/HugePages.h"
#include "platform/FileOps.h"

namespace lodestar {

// The import filters of the reader in import mode; localhost names are never imported.
struct THostsImportFilters {
    bool ImportComments = false;
    bool ImportPossibleHijacks = false;
    bool DisableImportedHijacks = true;
};

struct THostsMergeOptions {
    // The filters of every list that has none of its own.
    bool ImportComments = false;
    bool ImportPossibleHijacks = false;
    bool DisableImportedHijacks = true;
    // A line whose only word is a host name is the entry that blocks it (DomainLineAsHostsLine).
    bool DomainLines = true;
    // Not empty: every active entry without a localhost name gets this address after the repair
    // of broken lines, before duplicates are judged. It must be a valid address.
    std::string Address = {};
    // Not empty (with Address): only the entries, active or disabled, whose address is this one
    // (compared as parsed) and that name no localhost get Address, in the lists not read as they
    // stand (ReplaceIPs' rule).
    std::string ReplacedAddress = {};
    // 1 to 9: names packed as THostsItemList::Optimize (comments kept); 0: lines stay as read.
    int HostNamesPerLine = 0;
    // The localhost entries that EnsureLocalhostEntries adds, added where missing once the
    // duplicates and exclusions are gone (with LocalhostIPv6, "::1 localhost" too).
    bool EnsureLocalhost = false;
    bool LocalhostIPv6 = false;
};

// One hosts list: a file the engine reads, or bytes already in memory (an archive's member).
struct THostsMergeInput {
    std::string Path = {};
    std::string Bytes = {};  // used when Path is empty
    // Its own filters in place of the merge's (an update source's settings).
    std::optional<THostsImportFilters> Filters = {};
    // The current hosts file: read as the default reader keeps it (every line, no import filter,
    // the localhost entries placed first as the import reader places them); ReplacedAddress does
    // not touch it. Only the first list may be read so.
    bool AsItStands = false;
    // The text reader's limit on one line of this list, 0 for none: a longer line fails the list.
    std::size_t MaxLineLength = 0;
};

// Whether the exclusion rules name a host name (lower case). Called from several threads at once.
using THostsMergeExclusion = std::function<bool(std::string_view host)>;

struct THostsMergeResult {
    // Set when an input could not be read whole: its index and why; nothing else is then set.
    std::optional<std::size_t> FailedInput;
    std::string Failure;
    // The hosts file: UTF-8 without a byte order mark, each line ended by LF, in pieces that are
    // written one after another (built on several threads, never joined for a save).
    std::vector<std::string> Pieces;
    // NamesIn = Duplicates + Excluded + NamesOut (the localhost entries EnsureLocalhost adds are
    // not counted).
    std::size_t NamesIn = 0;
    std::size_t Duplicates = 0;
    std::size_t Excluded = 0;
    std::size_t NamesOut = 0;

    // The pieces one by one, as a save takes them; they point into this result.
    TFilePieces FilePieces() const;
    // The pieces joined, for a caller that needs the text whole.
    std::string Text() const;
};

THostsMergeResult MergeHostsLists(const std::vector<THostsMergeInput>& AInputs, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded = {});

namespace merge {
struct TParsedSource;
}

// One list read and parsed, before it is merged: a caller may look at it first and leave it out.
class THostsMergeList {
  public:
    THostsMergeList();
    ~THostsMergeList();
    THostsMergeList(THostsMergeList&&) noexcept;
    THostsMergeList& operator=(THostsMergeList&&) noexcept;

    // Empty when the whole list was read.
    const std::string& Failure() const;
    // The host names it brings (after the repair), lower case, in its order; they point into the
    // list and last as long as it.
    THugeVector<std::string_view> Names() const;

  private:
    friend std::vector<THostsMergeList> ReadHostsLists(const std::vector<THostsMergeInput>&, const THostsMergeOptions&);
    friend THostsMergeResult MergeHostsLists(std::vector<THostsMergeList>, const THostsMergeOptions&,
                                             const THostsMergeExclusion&);
    // A long list is parsed in two parts; the first holds the bytes that all of them point into.
    std::vector<merge::TParsedSource> FParts;
};

// The lists read and parsed (on two threads), each with its own failure.
std::vector<THostsMergeList> ReadHostsLists(const std::vector<THostsMergeInput>& AInputs,
                                            const THostsMergeOptions& AOptions);
// Merges lists read whole, in their order (every list must have been read whole).
THostsMergeResult MergeHostsLists(std::vector<THostsMergeList> ALists, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded = {});

// A line of a domain list, whose only word (before any comment) is a host name and not an
// address, as the hosts line that blocks that name: "0.0.0.0 " and the line. Nothing for
// every other line.
std::optional<std::string> DomainLineAsHostsLine(std::string_view ALine);

}  // namespace lodestar
