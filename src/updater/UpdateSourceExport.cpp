/*
 * Writes the manager's sources as a JSON object holding a "sources" array, one object per source
 * in list order. Each object has the optional compressed name and install date text, the
 * identifier, the name and the address.
 */
#include <ostream>

#include "lib/json/Json.h"
#include "updater/UpdateManager.h"

namespace lodestar {

bool TUpdateManager::ExportSources(std::ostream& AStream, bool AExportInstalledInfo, bool AInstalledOnly) const {
    const auto list = TVellJson::NewValue();
    list->SetEmptyArray();
    for (const auto& source : FSources) {
        if (AInstalledOnly && !source->Installed()) continue;
        const auto item = TVellJson::NewValue();
        item->SetEmptyObject();
        if (!source->HostsFileCompressedName().empty())
            item->Add("compressed_name", TVellJson::NewValue(source->HostsFileCompressedName()));
        // The stored text is written rather than a reformatted time, so it reads back through
        // DateStringToDateTime.
        if (AExportInstalledInfo) item->Add("date", TVellJson::NewValue(source->LastUpdate().Text));
        item->Add("id", TVellJson::NewValue(source->ID().ToString()));
        item->Add("name", TVellJson::NewValue(source->Name()));
        item->Add("url", TVellJson::NewValue(source->URL()));
        list->Add(item);
    }
    // An empty list or, with AInstalledOnly, no installed source, ends here.
    if (list->Count() == 0) return false;
    const auto document = TVellJson::NewValue();
    document->Add("sources", list);
    return TVellJson::SaveToStream(document, AStream, {});
}

}  // namespace lodestar
