#pragma once
// Hosts lists as the texts of their lines, to fill them and to compare them in tests.

#include <string>
#include <vector>

#include "core/HostsItemList.h"

namespace lodestar {

inline std::vector<std::string> Lines(const THostsItemList& list) {
    std::vector<std::string> lines;
    for (const THostsLine* line : list) lines.push_back(line->ToString());
    return lines;
}

// Adds one line a text, as a reader adds the lines of a file.
inline void Fill(THostsItemList& list, const std::vector<std::string>& lines) {
    for (const auto& line : lines) list.AddItem(line);
}

}  // namespace lodestar
