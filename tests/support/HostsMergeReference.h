#pragma once
// The model's import road, the reference the merge engine must equal byte for byte: each list
// read by the text reader (domain lines made hosts lines first) into one list through the
// import reader (a list as it stands outside import mode, the others with their filters), the
// scanner's repair, the address of the options (or ReplaceIPs), duplicates, exclusions, the
// localhost entries, rearranging, and the writer's lines. Header only: its users link the
// exclusion library.

#include <sstream>
#include <string>
#include <vector>

#include "core/HostsAddresses.h"
#include "core/HostsDuplicates.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "core/HostsMerge.h"
#include "core/HostsScanner.h"
#include "exclusion/HostsExclusion.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

struct TReferenceMerge {
    bool Read = true;  // false when a list could not be read whole
    std::string Text;
    std::size_t NamesIn = 0, Duplicates = 0, Excluded = 0, NamesOut = 0;
};

inline TReferenceMerge MergeByModel(const std::vector<THostsMergeInput>& AInputs, const THostsMergeOptions& AOptions,
                                    const IExclusionList* AExclusions) {
    TReferenceMerge merged;
    THostsItemList list(hlmImport);
    THostsFileImportReader reader(&list);
    reader.SetImportLocalhost(false);
    for (const THostsMergeInput& input : AInputs) {
        const THostsImportFilters filters = input.Filters.value_or(
            THostsImportFilters{AOptions.ImportComments, AOptions.ImportPossibleHijacks, AOptions.DisableImportedHijacks});
        reader.SetImportMode(!input.AsItStands)
            .SetImportComments(filters.ImportComments)
            .SetImportPossibleHijacks(filters.ImportPossibleHijacks)
            .SetDisablePossibleHijacks(filters.DisableImportedHijacks);
        std::vector<std::string> lines;
        const auto onLine = [&](const std::string& line, bool&) {
            lines.push_back(AOptions.DomainLines ? DomainLineAsHostsLine(line).value_or(line) : line);
        };
        std::istringstream bytes(input.Bytes);
        const auto result = input.Path.empty()
                                ? TVellTextStreamReader().ReadStream(bytes, onLine, kHostsTextReaderOptions)
                                : TVellTextFileReader().ReadFile(input.Path, onLine, kHostsTextReaderOptions);
        if (result != TVellTextReadResult::trrCompleted) {
            merged.Read = false;
            return merged;
        }
        reader.LoadFromStrings(lines);
    }
    THostsScanner scanner(&list, heaDelete, {hsoIgnorePossibleHijacks});
    if (scanner.Scan() > 0 && scanner.GetErrorsCount() > 0) scanner.Fix();
    if (!AOptions.ReplacedAddress.empty()) {
        ReplaceIPs(list, AOptions.ReplacedAddress, AOptions.Address, !AInputs.empty() && AInputs[0].AsItStands ? 1 : 0);
    } else if (!AOptions.Address.empty()) {
        for (THostsLine* line : list)
            if (line->IsEntry() && !line->IsComment() && !line->HasLocalhost()) line->SetIP(AOptions.Address);
    }
    merged.NamesIn = static_cast<std::size_t>(list.CountHostnames());
    int duplicates = 0;
    merged.Duplicates = static_cast<std::size_t>(list.GenerateDuplicateHostNamesReport(duplicates)->DeleteDuplicates());
    merged.Excluded = static_cast<std::size_t>(ProcessExclusionList(list, AExclusions));
    merged.NamesOut = static_cast<std::size_t>(list.CountHostnames());
    if (AOptions.EnsureLocalhost) EnsureLocalhostEntries(list, AOptions.LocalhostIPv6);
    if (AOptions.HostNamesPerLine > 0) list.Optimize(false, AOptions.HostNamesPerLine);
    std::vector<std::string> lines;
    THostsFileWriter(TPlatform{}, &list).SaveToStrings(lines);
    for (const std::string& line : lines) merged.Text += line + '\n';
    return merged;
}

}  // namespace lodestar
