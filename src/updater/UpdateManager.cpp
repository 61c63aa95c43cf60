/*
 * Keeps the ordered list of update sources, one owned entry each. Lookups return an index or -1,
 * and GetSources turns any index outside the list into null, so lookups feed straight into it. Add
 * keeps identifiers non-null and unique and addresses unique ignoring case. UserMode decides from
 * write access which configuration file is current.
 */
#include "updater/UpdateManager.h"

#include <algorithm>
#include <filesystem>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

std::string WithSeparator(const std::string& AFolder) {
    // An empty folder stays empty and "data" becomes "data/", so a file name joins directly to it.
    return AFolder.empty() || AFolder.back() == '/' ? AFolder : AFolder + "/";
}

}  // namespace

TUpdateManager::TUpdateManager(std::string_view AFile, const std::string& APath, const std::string& AUserPath,
                               bool ACanWriteHosts, TUpdateManagerServices AServices)
    : FCanWriteHostsFile(ACanWriteHosts),
      FUpdateFile(WithSeparator(APath) + std::string(AFile)),
      FUserUpdateFile(WithSeparator(AUserPath) + std::string(AFile)),
      FPath(WithSeparator(APath)),
      FServices(std::move(AServices)) {}

TUpdateManager::~TUpdateManager() {
    // A running worker is cancelled and waited for without EndCycle, so no OnEnd is sent and
    // nothing is saved.
    if (FDownloaderTask) {
        FDownloaderTask->Cancel();
        FDownloaderTask->Wait();
        FDownloaderTask.reset();
    }
}

TUpdateSource* TUpdateManager::Add(const TGuid& AId, std::string_view AName, std::string_view AURL,
                                   std::string_view ALocalFile, bool AProtect, std::string_view ACompressedFileName) {
    // Returns null for the null GUID, an identifier already present, or an address already present
    // ignoring case.
    if (AId.IsNull() || FindUpdate(AId) || FindURL(AURL) >= 0) return nullptr;
    auto source = std::make_unique<TUpdateSource>(AId, AName, AURL, this);
    if (!source->IsLocal() && !IsBlank(ALocalFile)) source->SetCacheFileName(ALocalFile);
    source->SetHostsFileCompressedName(ACompressedFileName);
    source->SetProtect(AProtect);
    FSources.push_back(std::move(source));
    return FSources.back().get();
}

void TUpdateManager::Delete(int AIndex) {
    TUpdateSource* source = GetSources(AIndex);
    if (!source) return;
    // A remote source loses its cache file too; a failed removal is ignored and the entry is still
    // erased.
    if (!source->IsLocal()) {
        std::error_code error;
        std::filesystem::remove(source->FileName(), error);
    }
    FSources.erase(FSources.begin() + AIndex);
}

void TUpdateManager::Clear() {
    // Only the entries go; cache files stay on disk.
    FSources.clear();
}

TUpdateSource* TUpdateManager::GetSources(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? FSources[static_cast<std::size_t>(AIndex)].get() : nullptr;
}

int TUpdateManager::CountSelected() const {
    return static_cast<int>(std::count_if(FSources.begin(), FSources.end(), [](const auto& s) { return s->Selected(); }));
}

TUpdateSource* TUpdateManager::FindUpdate(const TGuid& AId) const {
    return GetSources(FindUpdateByIndex(AId));
}

int TUpdateManager::FindUpdateByIndex(const TGuid& AId) const {
    // The null GUID matches nothing.
    if (AId.IsNull()) return -1;
    for (int i = 0; i < Count(); ++i)
        if (FSources[static_cast<std::size_t>(i)]->ID() == AId) return i;
    return -1;
}

int TUpdateManager::FindURL(std::string_view AURL) const {
    for (int i = 0; i < Count(); ++i)
        if (EqualsIgnoringAsciiCase(FSources[static_cast<std::size_t>(i)]->URL(), AURL)) return i;
    return -1;
}

int TUpdateManager::FindName(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i)
        if (EqualsIgnoringAsciiCase(FSources[static_cast<std::size_t>(i)]->Name(), AName)) return i;
    return -1;
}

int TUpdateManager::FindItem(const TUpdateSource* AItem) const {
    for (int i = 0; i < Count(); ++i)
        if (FSources[static_cast<std::size_t>(i)].get() == AItem) return i;
    return -1;
}

bool TUpdateManager::SwapSources(int AIndex1, int AIndex2) {
    if (!GetSources(AIndex1) || !GetSources(AIndex2)) return false;
    std::swap(FSources[static_cast<std::size_t>(AIndex1)], FSources[static_cast<std::size_t>(AIndex2)]);
    return true;
}

bool TUpdateManager::ClearCache() {
    // Goes on after a failure so every remote cache is tried; returns true only when all of them
    // succeeded.
    bool all = true;
    for (const auto& source : FSources)
        if (!source->IsLocal() && !source->ClearCache()) all = false;
    return all;
}

void TUpdateManager::ResetInstalledFlags() {
    FLastInstalled->SetUndefined();
    for (const auto& source : FSources) source->SetAsNotInstalled();
    SaveConfig();
}

void TUpdateManager::ResetUpdateFlags() {
    for (const auto& source : FSources) source->SetContentLength(0);
}

bool TUpdateManager::NewUpdatesExist() const {
    return std::any_of(FSources.begin(), FSources.end(), [](const auto& s) { return s->NewUpdateExists(); });
}

bool TUpdateManager::UpdatesInstalled() const {
    return std::any_of(FSources.begin(), FSources.end(), [](const auto& s) { return s->Installed(); });
}

bool TUpdateManager::UpdatesReadyToInstall() const {
    const auto ready = [](const auto& s) { return s->NewCachedUpdateExists(); };
    // With default action 1, any source with a new cached update is enough, selected or not.
    if (FDefaultAction == 1) return std::any_of(FSources.begin(), FSources.end(), ready);
    // A replacement is rebuilt from every installed source, so each must still be in the cache.
    bool any = false;
    // Example: A is selected with a new cached update, and B is selected, installed, and its cache
    // file is gone; the result is false.
    for (const auto& source : FSources) {
        if (!source->Selected()) continue;
        if (source->NewCachedUpdateExists()) any = true;
        else if (source->Installed() && !source->CacheFileExists()) return false;
    }
    return any;
}

void TUpdateManager::SetDefaultAction(int AValue) {
    if (AValue == 0 || AValue == 1) FDefaultAction = AValue;
}

void TUpdateManager::SetBufferSize(int AValue) {
    // Values outside 256 to 1048576 are ignored.
    if (AValue >= 256 && AValue <= 1048576) FBufferSize = AValue;
}

bool TUpdateManager::UserMode() const {
    // Without write access to the hosts file, user mode always applies. Otherwise the shared file
    // must be writable, or its folder must allow creating files when the file does not exist yet.
    if (!FCanWriteHostsFile) return true;
    std::error_code error;
    if (std::filesystem::exists(FUpdateFile, error))
        return !FServices.FileAccess->IsAllowed(FUpdateFile, TAccessCheck::acWriteFile);
    return !FServices.FileAccess->IsAllowed(FPath, TAccessCheck::acCreateInFolder);
}

void TUpdateManager::AddObserver(TUpdateManagerObserverPtr AObserver) {
    // Duplicates are not checked, so an observer added twice is notified twice; RemoveObserver
    // erases every copy.
    FUpdateObservers.push_back(std::move(AObserver));
}

void TUpdateManager::RemoveObserver(const TUpdateManagerObserverPtr& AObserver) {
    std::erase(FUpdateObservers, AObserver);
}

}  // namespace lodestar
