#pragma once
// The built-in catalogue of update sources: eight well-known hosts lists, always present, in
// this order, protected from renaming, never selected until the user selects them.

#include <array>
#include <string>
#include <vector>

#include "lib/base/Guid.h"

namespace lodestar {

class TUpdateManager;

struct TOfficialUpdateSource {
    TGuid ID;
    std::string Name;
    std::string Description;
    std::string Url;
    std::string Website;
    std::string CompressedFileName;
    // Addresses older configuration files may still hold for this entry; they move to Url.
    std::vector<std::string> FormerUrls;
};

const std::array<TOfficialUpdateSource, 8>& OfficialUpdateSources();

// Empties the manager's list and adds the catalogue.
void LoadOfficialUpdateSources(TUpdateManager& AManager);

}  // namespace lodestar
