#pragma once
// Sources in JSON: what ExportSources writes ({"sources": [{"compressed_name", "date", "id",
// "name", "url"}, ...]}), read back into a manager's list; used by the source manager's import
// and by the restore of a backup.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "lib/base/EnumSet.h"
#include "lib/base/Guid.h"
#include "updater/UpdateSource.h"

namespace lodestar {

class TUpdateManager;

// One source of an imported document.
struct TImportExportSourceInfo {
    TGuid Id;
    TSourceStamp LastUpdate;
    bool IsLocal = false;
    std::string Name;
    std::string Url;
    std::string CompressedFileName;
};

enum TUpdateSourceImporterOption : std::uint8_t {
    usioImportNewSources,
    usioSelectNewSources,
    usioImportSourceDate,
    usioUpdateExistingSourcesInfo,
};
using TUpdateSourceImporterOptions = TEnumSet<TUpdateSourceImporterOption>;

class TUpdateSourceImporter;
// May set ACancel to keep the list as it is.
using TImportNewSourcesCallback = std::function<void(TUpdateSourceImporter&, TUpdateManager&, bool& ACancel,
                                                     const std::vector<TImportExportSourceInfo>& ANewSources)>;

class TUpdateSourceImporter {
  public:
    TUpdateSourceImporter(TUpdateManager* AManager, TImportNewSourcesCallback ANewSourcesCallback)
        : FManager(AManager), FNewSourcesCallback(std::move(ANewSourcesCallback)) {}

    TUpdateSourceImporterOptions Options() const { return FOptions; }
    void SetOptions(TUpdateSourceImporterOptions AValue) { FOptions = AValue; }

    // False, changing nothing, without a document whose "sources" is an array. Records with a
    // blank name, an invalid address or an identifier seen before are skipped.
    bool Import(std::istream& AStream);
    bool Import(std::string_view AText);

  private:
    TUpdateManager* FManager;
    TImportNewSourcesCallback FNewSourcesCallback;
    TUpdateSourceImporterOptions FOptions;
};

}  // namespace lodestar
