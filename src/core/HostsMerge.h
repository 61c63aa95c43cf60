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

namespace lodestar {

struct THostsMergeOptions {
    // The import filters of the reader in import mode; localhost names are never imported.
    bool ImportComments = false;
    bool ImportPossibleHijacks = false;
    bool DisableImportedHijacks = true;
    // Not empty: every active entry without a localhost name gets this address after the repair
    // of broken lines, before duplicates are judged. It must be a valid address.
    std::string Address = {};
    // 1 to 9: names packed as THostsItemList::Optimize (comments kept); 0: lines stay as read.
    int HostNamesPerLine = 0;
};

// One hosts list: a file the engine reads, or bytes already in memory (an archive's member).
struct THostsMergeInput {
    std::string Path;
    std::string Bytes;  // used when Path is empty
};

// Whether the exclusion rules name a host name (lower case). Called from several threads at once.
using THostsMergeExclusion = std::function<bool(std::string_view host)>;

struct THostsMergeResult {
    // Set when an input could not be read whole: its index and why; nothing else is then set.
    std::optional<std::size_t> FailedInput;
    std::string Failure;
    // The hosts file: UTF-8 without a byte order mark, each line ended by LF.
    std::string Text;
    // NamesIn = Duplicates + Excluded + NamesOut.
    std::size_t NamesIn = 0;
    std::size_t Duplicates = 0;
    std::size_t Excluded = 0;
    std::size_t NamesOut = 0;
};

THostsMergeResult MergeHostsLists(const std::vector<THostsMergeInput>& AInputs, const THostsMergeOptions& AOptions,
                                  const THostsMergeExclusion& AExcluded = {});

// A line of a domain list, whose only word (before any comment) is a host name and not an
// address, as the hosts line that blocks that name: "0.0.0.0 " and the line. Nothing for
// every other line.
std::optional<std::string> DomainLineAsHostsLine(std::string_view ALine);

}  // namespace lodestar
