/*
 * Applies an exclusion list to a parsed hosts list. The list is turned into one TExclusionMatcher,
 * and every host name of every entry line is tested against it; matches are deleted. The file
 * overloads first load a stored list through the cipher, and report -1 for a file that is absent
 * or does not load.
 */
#include "exclusion/HostsExclusion.h"

#include <system_error>

#include "exclusion/ExclusionListFile.h"
#include "exclusion/ExclusionMatcher.h"

namespace lodestar {

int ProcessExclusionList(THostsItemList& AHosts, const IExclusionList* AList) {
    // With no list, an empty list or no hosts, 0 is returned without building the matcher.
    if (!AList || AList->Count() == 0 || AHosts.CountItems() == 0) return 0;
    const TExclusionMatcher matcher(*AList);
    int removed = 0;
    for (THostsLine* line : AHosts) {
        if (!line->IsEntry()) continue;
        for (THostName* name : line->HostNames()) {
            if (!matcher.Matches(name->GetHost())) continue;
            AHosts.DeleteHost(name);  // takes the line too when this was its last name
            ++removed;
        }
    }
    return removed;
}

int ProcessExclusionList(THostsItemList& AHosts, const std::filesystem::path& AListFile,
                         const TFileCipher& ACipher) {
    std::error_code error;
    // The error_code form keeps a file system error from throwing; such an error counts as "not a
    // regular file" and gives -1.
    if (!std::filesystem::is_regular_file(AListFile, error)) return -1;
    const auto list = std::make_shared<TExclusionList>();
    if (!LoadExclusionListFile(list, AListFile, ACipher)) return -1;
    return ProcessExclusionList(AHosts, list.get());
}

int ApplyExclusionList(THostsItemList* AHosts, const std::filesystem::path& ASharedDataFolder,
                       const TFileCipher& ACipher) {
    if (!AHosts) return -1;
    const std::filesystem::path file = ExclusionListFileName(ASharedDataFolder);
    std::error_code error;
    // A missing stored list is no error: nothing is excluded and the result is 0, unlike the -1
    // the file overload gives for an absent file.
    if (!std::filesystem::exists(file, error)) return 0;
    return ProcessExclusionList(*AHosts, file, ACipher);
}

}  // namespace lodestar
