// The cache folder's cleaning. Only names the updater makes are ever deleted: "<GUID>.dat" cache
// files and, while no cycle runs, the "<GUID>.tmp" and "<GUID>.dat.new" files an interrupted
// download left; other files sharing the folder ("exclusion.dat") are never touched.

#include <filesystem>

#include "lib/base/TextUtils.h"
#include "updater/UpdateManager.h"

namespace lodestar {
namespace {

bool IsGuidNamed(std::string_view AName, std::string_view AExtension) {
    return AName.size() == 36 + AExtension.size() && AName.ends_with(AExtension) &&
           TGuid::Parse(AName.substr(0, 36)).has_value();
}

// Deletes the regular files in AFolder whose names ADelete picks; returns how many went.
template <typename TPick>
int DeleteFiles(const std::string& AFolder, TPick ADelete) {
    int deleted = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(AFolder, error)) {
        if (!entry.is_regular_file(error) || !ADelete(entry.path())) continue;
        if (std::filesystem::remove(entry.path(), error)) ++deleted;
    }
    return deleted;
}

}  // namespace

int TUpdateManager::ClearAllCache() {
    return DeleteFiles(FPath, [](const std::filesystem::path& APath) {
        return IsGuidNamed(APath.filename().string(), ".dat");
    });
}

int TUpdateManager::ClearUnnecessaryCache() {
    const bool idle = !FDownloaderTask;
    const bool allSelected =
        std::all_of(FSources.begin(), FSources.end(), [](const auto& source) { return source->Selected(); });
    return DeleteFiles(FPath, [&](const std::filesystem::path& APath) {
        const std::string name = APath.filename().string();
        if (idle && (IsGuidNamed(name, ".tmp") || IsGuidNamed(name, ".dat.new"))) return true;
        if (allSelected || !IsGuidNamed(name, ".dat")) return false;
        for (const auto& source : FSources)
            if (source->Selected() && !source->IsLocal() &&
                EqualsIgnoringAsciiCase(std::filesystem::path(source->FileName()).filename().string(), name))
                return false;
        return true;
    });
}

}  // namespace lodestar
