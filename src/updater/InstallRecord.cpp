#include "updater/InstallRecord.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "lib/base/AtomicFile.h"
#include "lib/base/FileContent.h"
#include "lib/json/Json.h"
#include "lib/time/VellDateTime.h"

namespace lodestar {

std::optional<THostsFileStamp> StampOfFile(const std::string& AFile) {
    struct stat status {};
    if (::stat(AFile.c_str(), &status) != 0) return std::nullopt;
    return THostsFileStamp{static_cast<std::uint64_t>(status.st_size),
                           std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::string TInstallRecord::NamesFile(const TGuid& AId) const {
    return FFolder + std::string(kInstalledNamesFolder) + "/" + AId.ToBareString() + ".names";
}

std::optional<std::vector<std::string>> TInstallRecord::InstalledNames(const TGuid& AId) const {
    const auto text = ReadFileContent(NamesFile(AId));
    if (!text) return std::nullopt;
    std::vector<std::string> names;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        names.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return names;
}

bool TInstallRecord::SaveInstalledNames(const TGuid& AId, const std::vector<std::string>& ANames) const {
    std::string text;
    std::size_t size = 0;
    for (const std::string& name : ANames) size += name.size() + 1;
    text.reserve(size);
    for (const std::string& name : ANames) (text += name) += '\n';
    std::error_code error;
    std::filesystem::create_directories(FFolder + std::string(kInstalledNamesFolder), error);
    return WriteFileAtomically(NamesFile(AId), text, error);
}

void TInstallRecord::Forget(const TGuid& AId) const {
    std::error_code error;
    std::filesystem::remove(NamesFile(AId), error);
}

bool TInstallRecord::AppendHistory(const std::string& AMode, const std::string& AHostsFile,
                                   const THostsFileStamp& AStamp,
                                   const std::vector<TSourceInstallDiff>& ASources) const {
    IVellJsonValuePtr history = TVellJson::ParseFromFile(HistoryFile());
    if (!history->IsArray()) history = TVellJson::NewValue()->SetEmptyArray();
    auto entry = TVellJson::NewValue()->SetEmptyObject();
    entry->Add("time", TVellJson::NewValue(CreateVellDateTimeNow()->AsInternetTime()));
    entry->Add("mode", TVellJson::NewValue(AMode));
    auto hosts = TVellJson::NewValue()->SetEmptyObject();
    hosts->Add("file", TVellJson::NewValue(AHostsFile));
    hosts->Add("size", TVellJson::NewValue()->SetNumber(static_cast<long double>(AStamp.Size)));
    // As text: a number this large would lose its last digits in a double.
    hosts->Add("modified_ns", TVellJson::NewValue(std::to_string(AStamp.ModifiedNs)));
    entry->Add("hosts", hosts);
    auto sources = TVellJson::NewValue()->SetEmptyArray();
    for (const TSourceInstallDiff& diff : ASources) {
        auto source = TVellJson::NewValue()->SetEmptyObject();
        source->Add("id", TVellJson::NewValue(diff.Id.ToString()));
        source->Add("name", TVellJson::NewValue(diff.Name));
        source->Add("names", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Names)));
        source->Add("added", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Added)));
        source->Add("removed", TVellJson::NewValue()->SetNumber(static_cast<long double>(diff.Removed)));
        sources->Add(source);
    }
    entry->Add("sources", sources);
    history->Add(entry);
    while (static_cast<std::size_t>(history->Count()) > kInstallHistoryLength) history->Remove(history->GetByIndex(0));
    std::error_code error;
    return WriteFileAtomically(HistoryFile(), TVellJson::SaveToString(history, {}), error);
}

std::optional<std::pair<std::string, THostsFileStamp>> TInstallRecord::LastInstalledFile() const {
    const IVellJsonValuePtr history = TVellJson::ParseFromFile(HistoryFile());
    if (!history->IsArray() || history->Count() == 0) return std::nullopt;
    const IVellJsonValuePtr hosts = history->GetByIndex(history->Count() - 1)->GetValues("hosts");
    if (!hosts || !hosts->IsObject()) return std::nullopt;
    const std::string modified = hosts->GetValues("modified_ns")->AsString("0");
    return std::pair{hosts->GetValues("file")->AsString(""),
                     THostsFileStamp{static_cast<std::uint64_t>(hosts->GetValues("size")->AsNumber(0)),
                                     std::strtoll(modified.c_str(), nullptr, 10)}};
}

TSourceInstallDiff DiffNames(const std::vector<std::string>& AOld, const std::vector<std::string>& ANew) {
    TSourceInstallDiff diff;
    diff.Names = ANew.size();
    std::size_t i = 0, j = 0;
    while (i < AOld.size() || j < ANew.size()) {
        if (j == ANew.size() || (i < AOld.size() && AOld[i] < ANew[j])) {
            ++diff.Removed;
            ++i;
        } else if (i == AOld.size() || ANew[j] < AOld[i]) {
            ++diff.Added;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    return diff;
}

}  // namespace lodestar
