#pragma once
// The rules of a file a person hands over: an exported list (the XML form), or text with one
// rule a line, "/expression/" for a regular expression, blank lines and lines starting with '#'
// skipped.

#include <filesystem>
#include <string>

#include "exclusion/ExclusionList.h"

namespace lodestar {

// Appends the file's rules to AList (a rule it holds already is not repeated). False, with the reason in AError ("line 3: ..." for a line
// that is no rule), when the file cannot be read or holds anything but rules; AList is then
// unchanged.
bool LoadExclusionRulesFile(const std::filesystem::path& AFile, IExclusionList& AList, std::string& AError);

}  // namespace lodestar
