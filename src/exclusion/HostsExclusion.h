#pragma once
// Removing the host names that the exclusion list names from a hosts file.

#include <filesystem>

#include "core/HostsItemList.h"
#include "exclusion/ExclusionList.h"

namespace lodestar {

class TFileCipher;

// Deletes from every entry (active or disabled) each host name that some rule names; a line
// left without names goes too. Returns how many names were removed (0 without a list). One
// pass over the names answers all rules at once, with the result of applying them one by one.
int ProcessExclusionList(THostsItemList& AHosts, const IExclusionList* AList);

// The same with the stored list in AListFile; -1 when that file does not exist or does not load.
int ProcessExclusionList(THostsItemList& AHosts, const std::filesystem::path& AListFile,
                         const TFileCipher& ACipher);

// Applies the user's stored exclusion list ("Exclusions" in the shared data folder): -1 without
// a hosts list or when the file does not load, 0 when there is no stored list.
int ApplyExclusionList(THostsItemList* AHosts, const std::filesystem::path& ASharedDataFolder,
                       const TFileCipher& ACipher);

}  // namespace lodestar
