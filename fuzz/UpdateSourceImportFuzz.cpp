// A source list to import (a file the user picked, or a backup's ".updater_info.json"). Whatever
// it holds, the sources it leaves are whole (a name, a valid address, an identifier of their
// own), and exporting them and importing the export into a fresh list gives the same sources.
// The first byte chooses the import's options.

#include <set>
#include <string>

#include "UpdaterFuzzSupport.h"
#include "lib/base/TextUtils.h"
#include "updater/UpdateSourceImporter.h"

namespace lodestar {
namespace {

void RequireWholeSources(const TUpdateManager& AManager) {
    std::set<std::string> ids;
    for (const auto& source : AManager) {
        bool isLocal = false;
        fuzz::Require(!IsBlank(source->Name()) && !HasControlCharacters(source->Name()), "every source has a name");
        fuzz::Require(TUpdateSource::ValidateURL(source->URL(), isLocal) && isLocal == source->IsLocal(),
                      "every address is valid");
        fuzz::Require(!source->ID().IsNull() && ids.insert(source->ID().ToString()).second, "identifiers are unique");
    }
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    if (size == 0) return 0;
    const std::string_view document = fuzz::AsText(data + 1, size - 1);
    TUpdateSourceImporterOptions options;
    for (const auto option : {usioImportNewSources, usioSelectNewSources, usioImportSourceDate,
                              usioUpdateExistingSourcesInfo})
        if (data[0] & (1u << option)) options.Include(option);

    auto manager = fuzz::MakeUpdateManager("import");
    TUpdateSourceImporter importer(manager.get(), {});
    importer.SetOptions(options);
    const bool imported = importer.Import(document);
    RequireWholeSources(*manager);
    if (!imported) return 0;

    const std::string exported = fuzz::ExportAll(*manager);
    auto fresh = fuzz::MakeUpdateManager("fresh");
    TUpdateSourceImporter again(fresh.get(), {});
    again.SetOptions({usioImportNewSources, usioImportSourceDate, usioUpdateExistingSourcesInfo});
    fuzz::Require(again.Import(exported), "an export imports");
    RequireWholeSources(*fresh);
    fuzz::RequireEqual(fuzz::ExportAll(*fresh), exported, "an export imported into a fresh list exports the same");
    return 0;
}
