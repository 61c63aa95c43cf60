#include "core/HostsFileManager.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "core/SafeFileCopy.h"

namespace lodestar {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kDefaultAttemptInterval{1000};

bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

THostsFileManager::THostsFileManager(TPlatform APlatform, THostsFileSleep ASleep)
    : FPlatform(std::move(APlatform)),
      FSleep(ASleep ? std::move(ASleep)
                    : [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }),
      FFolder(WithTrailingSeparator(FPlatform.HostsLocation->HostsFolder())) {
    WriteDefaultFileIfMissing();
}

std::string THostsFileManager::DisabledHostsFilePath() const {
    return FFolder + FPlatform.HostsLocation->FileNames().Disabled;
}

std::string THostsFileManager::EnabledHostsFilePath() const {
    return FFolder + FPlatform.HostsLocation->FileNames().Enabled;
}

std::string THostsFileManager::GetDatabasePath() const {
    return FFolder.size() > 1 ? FFolder.substr(0, FFolder.size() - 1) : FFolder;
}

bool THostsFileManager::GetPathReadOnly() const {
    return !FPlatform.FileAccess->IsAllowed(FFolder, TAccessCheck::acCreateInFolder);
}

bool THostsFileManager::GetHostsFileExists() const {
    return Exists(HostsFile());
}

TFilePermissions THostsFileManager::GetFilePermissions() const {
    const IFileAccess& access = *FPlatform.FileAccess;
    const std::string enabled = EnabledHostsFilePath();
    const bool folderCreates = access.IsAllowed(FFolder, TAccessCheck::acCreateInFolder);
    TFilePermissions permissions;
    if (Exists(enabled)) {
        if (access.IsAllowed(enabled, TAccessCheck::acReadFile)) permissions.Include(fpAllowRead);
        // A save replaces the file by a new one in the folder, so the folder must allow it too.
        if (access.IsAllowed(enabled, TAccessCheck::acWriteFile) && folderCreates) {
            permissions.Include(fpAllowWrite);
        }
    } else {
        if (access.IsAllowed(FFolder, TAccessCheck::acListFolder)) permissions.Include(fpAllowRead);
        if (folderCreates) permissions.Include(fpAllowWrite);
    }
    return permissions;
}

std::uint64_t THostsFileManager::GetFileSize() const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(HostsFile(), error);
    return error ? 0 : size;
}

THostsFileState THostsFileManager::GetState() const {
    return Exists(DisabledHostsFilePath()) ? hfsDisabled : hfsEnabled;
}

std::string THostsFileManager::HostsFile() const {
    return GetState() == hfsDisabled ? DisabledHostsFilePath() : EnabledHostsFilePath();
}

void THostsFileManager::SetEnabled(bool Value) {
    std::error_code ignored;
    SetState(Value ? hfsEnabled : hfsDisabled, ignored);
}

bool THostsFileManager::SetState(THostsFileState Value, std::error_code& AErrorCode) {
    AErrorCode.clear();
    if (Value == GetState()) return true;
    if (!GetFilePermissions().Contains(fpAllowWrite)) return false;
    return Value == hfsEnabled ? Enable(AErrorCode) : Disable(AErrorCode);
}

bool THostsFileManager::SetState(THostsFileState Value, std::error_code& AErrorCode, int NumberOfAttempts,
                                 std::chrono::milliseconds AttemptInterval) {
    const int retries = std::max(NumberOfAttempts, 1);
    const auto interval = AttemptInterval.count() == 0 ? kDefaultAttemptInterval : AttemptInterval;
    bool switched = SetState(Value, AErrorCode);
    for (int retry = 0; !switched && retry < retries; ++retry) {
        FSleep(interval);
        switched = SetState(Value, AErrorCode);
    }
    return switched;
}

// The disabled file takes the enabled name in one rename, so the enabled file is never missing.
// It takes the attributes the placeholder had (those of the enabled file before disabling).
// Where the enabled name is a symbolic link, the file it leads to is replaced and the link stays.
bool THostsFileManager::Enable(std::error_code& error) {
    IFileAttributes& attributes = *FPlatform.FileAttributes;
    std::string enabled;
    if ((error = ResolveSaveTarget(EnabledHostsFilePath(), enabled))) return false;
    const std::string disabled = DisabledHostsFilePath();
    TFileAttributes userAttributes;
    if ((error = attributes.Read(disabled, userAttributes))) return false;
    TFileAttributes placeholderAttributes;
    const bool hasPlaceholder = !attributes.Read(enabled, placeholderAttributes);
    const bool placeholderProtected = hasPlaceholder && placeholderAttributes.IsProtected();
    if (hasPlaceholder) error = attributes.Apply(disabled, WithoutProtection(placeholderAttributes));
    if (!error && placeholderProtected) error = attributes.ClearProtection(enabled);
    if (!error) error = MoveOver(disabled, enabled);
    if (error) {
        if (placeholderProtected) attributes.Apply(enabled, placeholderAttributes);
        attributes.Apply(disabled, userAttributes);
        return false;
    }
    error = FPlatform.FileOps->SyncFolder(FFolder);
    if (const std::string folder = FolderOf(enabled); folder != FFolder) {
        if (auto syncError = FPlatform.FileOps->SyncFolder(folder); syncError && !error) error = syncError;
    }
    if (placeholderProtected) {
        if (auto protectError = attributes.Apply(enabled, placeholderAttributes); protectError && !error) {
            error = protectError;
        }
    }
    return true;
}

// A link's file may lie on another file system, where no rename reaches: there a copy takes its
// place, and the disabled file goes only once the copy is in place.
std::error_code THostsFileManager::MoveOver(const std::string& from, const std::string& to) const {
    std::error_code error = FPlatform.FileOps->Rename(from, to);
    if (error != std::errc::cross_device_link) return error;
    if ((error = ReplaceWithFileCopy(FPlatform, from, to))) return error;
    return RemoveFile(FPlatform, from);
}

// The entries are copied to the disabled name first (made durable before anything else
// changes), then the placeholder replaces the enabled file in one rename, inheriting its
// attributes. A failure of the placeholder removes the copy again: the file stays enabled.
bool THostsFileManager::Disable(std::error_code& error) {
    const std::string enabled = EnabledHostsFilePath();
    const std::string disabled = DisabledHostsFilePath();
    // Without a synced copy the placeholder must not go in: a crash could then lose the entries.
    if ((error = ReplaceWithFileCopy(FPlatform, enabled, disabled)) ||
        !WriteLines(enabled, FPlatform.HostsTexts->PlaceholderLines(), error)) {
        RemoveFile(FPlatform, disabled);
        FPlatform.FileOps->SyncFolder(FFolder);
        return false;
    }
    return true;
}

bool THostsFileManager::WriteLines(const std::string& file, const std::vector<std::string>& lines,
                                   std::error_code& error) const {
    THostsItemList list;
    THostsFileDefaultReader(&list).LoadFromStrings(lines);
    THostsFileWriter writer(FPlatform, &list);
    writer.SetCreateBackup(false);
    const bool written = writer.SaveToFile(file, TFileEncoding::feUtf8NoMark) == hfwrSuccess;
    error = writer.GetLastError();
    return written;
}

void THostsFileManager::WriteDefaultFileIfMissing() {
    if (Exists(EnabledHostsFilePath()) || GetPathReadOnly()) return;
    std::error_code ignored;  // a folder that takes no default file is shown as it is
    WriteLines(EnabledHostsFilePath(), FPlatform.HostsTexts->DefaultLines(), ignored);
}

bool THostsFileManager::BackupHosts() {
    const std::string backup = FFolder + FPlatform.HostsLocation->FileNames().Backup;
    return !ReplaceWithFileCopy(FPlatform, HostsFile(), backup);
}

bool THostsFileManager::RestoreOriginalHosts() {
    if (!GetFilePermissions().Contains(fpAllowWrite)) return false;
    std::error_code error;
    return WriteLines(HostsFile(), FPlatform.HostsTexts->StockLines(), error);
}

void THostsFileManager::UpdatePath(const std::string& ANewPath, bool CopyFiles) {
    std::error_code error;
    if (!fs::is_directory(ANewPath, error)) return;
    const std::string folder = WithTrailingSeparator(ANewPath);
    if (CopyFiles) {
        const std::string from = HostsFile();
        const std::string to = folder + fs::path(from).filename().string();
        // The folder already named is a copy onto itself, which changes nothing.
        if (Exists(from) && !fs::equivalent(from, to, error)) ReplaceWithFileCopy(FPlatform, from, to);
    }
    FFolder = folder;
    WriteDefaultFileIfMissing();
}

std::vector<THostsFileChangeEventDelegate>::iterator THostsFileManager::Find(const void* owner,
                                                                             const std::string& method) {
    return std::find_if(FHostsFileChangeDelegates.begin(), FHostsFileChangeDelegates.end(),
                        [&](const auto& d) { return d.Owner == owner && d.Method == method; });
}

IHostsFileManager& THostsFileManager::RegisterOnHostsFileChangeDelegate(
    THostsFileChangeEventDelegate ADelegate) {
    if (Find(ADelegate.Owner, ADelegate.Method) == FHostsFileChangeDelegates.end()) {
        FHostsFileChangeDelegates.push_back(std::move(ADelegate));
    }
    return *this;
}

void THostsFileManager::UnregisterDelegates(const void* AOwner) {
    std::erase_if(FHostsFileChangeDelegates, [AOwner](const auto& d) { return d.Owner == AOwner; });
}

void THostsFileManager::UnregisterOnHostsFileChangeDelegate(const THostsFileChangeEventDelegate& ADelegate) {
    const auto found = Find(ADelegate.Owner, ADelegate.Method);
    if (found != FHostsFileChangeDelegates.end()) FHostsFileChangeDelegates.erase(found);
}

void THostsFileManager::NotifyHostsFileChange(const void* Sender) {
    // A listener may close its window, and so unregister listeners, while the list is walked.
    const auto snapshot = FHostsFileChangeDelegates;
    for (const auto& listener : snapshot) {
        if (Sender && listener.Owner == Sender) continue;
        const auto current = Find(listener.Owner, listener.Method);
        if (current == FHostsFileChangeDelegates.end() || !current->Delegate) continue;
        const THostsFileChangeEvent handler = current->Delegate;  // the call may unregister it
        handler(*this);
    }
}

}  // namespace lodestar
