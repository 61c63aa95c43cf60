#pragma once
// The user's stored exclusion list: the enciphered XML file "Exclusions" in the shared data
// folder, and the legacy stored files it was migrated from.

#include <filesystem>
#include <string_view>

#include "exclusion/ExclusionList.h"

namespace lodestar {

class TFileCipher;

inline constexpr std::string_view kExclusionListFile = "Exclusions";
inline constexpr std::string_view kLegacyExclusionListFile = "exclusion.dat";          // wildcard rules
inline constexpr std::string_view kLegacyRegExpExclusionListFile = "exclusionv2.dat";  // regular expressions

// ASharedDataFolder / "Exclusions".
std::filesystem::path ExclusionListFileName(const std::filesystem::path& ASharedDataFolder);

// Deciphers AFile and loads its XML into AList (appending). False when AList is null, the file
// cannot be read or does not load; an empty file is an empty list and loads.
bool LoadExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher);

// The same for a legacy stored file in the line format; an empty file does not load.
bool LoadLegacyExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                                 bool AUseRegExp, const TFileCipher& ACipher);

// Enciphers the XML form of AList into AFile without ever losing the previous file: the new text
// goes to AFile + ".new", which replaces AFile only once it is safely on disk.
bool SaveExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher);

}  // namespace lodestar
