/*
 * Builds, writes and inspects ZIP backups of the hosts file. BuildCompressedBackup lays out the
 * JSON description, the hosts bytes and any extra members. WriteNewBackupFile stores bytes under a
 * hidden random name, then renames them into place without replacing anything.
 * ReadHostsFileForBackup takes a size-capped snapshot of the hosts file with its modification
 * time, and CreateCompressedBackup only fills a TNewBackup and defers to CreateBackup.
 * RetrieveInfoFromCompressedBackup reads just the archive directory and the small description, to
 * date a backup and give its hosts size.
 */
#include "backup/CompressedBackup.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "backup/BackupCreation.h"
#include "backup/BackupFile.h"
#include "lib/archive/HostsMember.h"
#include "lib/archive/ZipWriter.h"
#include "lib/base/ProgramVersion.h"
#include "lib/base/TextUtils.h"
#include "lib/crypto/Hashes.h"
#include "lib/json/Json.h"
#include "lib/time/InternetTime.h"
#include "lib/time/VellClock.h"

namespace lodestar {

namespace {

// Integer division truncates toward zero: 1999 ms gives 1 s, and -1999 ms gives -1 s.
std::time_t Seconds(std::int64_t AUnixMilliseconds) {
    return static_cast<std::time_t>(AUnixMilliseconds / 1000);
}

std::string FolderWithSeparator(std::string AFolder) {
    // An empty folder stays empty, so the working name becomes relative to the current folder.
    if (!AFolder.empty() && AFolder.back() != '/') AFolder += '/';
    return AFolder;
}

// 32 hexadecimal digits from the system's random source.
std::string RandomName() {
    // Sixteen random bytes give 32 hex digits. If getrandom fails or returns nothing, the name has
    // only the digits of the bytes filled so far.
    char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return HexText(std::string_view(bytes, filled));
}

}  // namespace

std::string BackupDescription(std::int64_t ACreationTime) {
    // The document has the shape {"application", "application_version", "backup_info":
    // {"creation_time"}}, with the time formatted by FormatInternetTime.
    const auto root = TVellJson::NewValue();
    root->Add("application", TVellJson::NewValue(kProgramName));
    root->Add("application_version", TVellJson::NewValue(kProgramVersion));
    const auto info = TVellJson::NewValue();
    info->Add("creation_time", TVellJson::NewValue(FormatInternetTime(ACreationTime)));
    root->Add("backup_info", info);
    std::ostringstream text;
    TVellJson::SaveToStream(root, text, {});
    return text.str();
}

std::optional<std::int64_t> BackupDescriptionTime(std::string_view ADescription) {
    try {
        // The stream form reads the bytes of a file: a byte order mark, UTF-8 or UTF-16.
        std::istringstream bytes{std::string(ADescription)};
        // A missing path or a value that is not a string yields no time; a parse error throws and
        // is caught below.
        const auto time = TVellJson::Parse(bytes)->GetPathedValue("backup_info.creation_time");
        if (!time->IsString()) return std::nullopt;
        // The current UTC year is passed to ParseInternetTime along with the text.
        std::tm now{};
        const std::time_t seconds = Seconds(VellClock()->NowUnixMilliseconds());
        gmtime_r(&seconds, &now);
        return ParseInternetTime(time->AsString(), now.tm_year + 1900);
    } catch (const std::exception&) {
        return std::nullopt;  // a description that does not parse leaves the member's time
    }
}

std::optional<std::string> BuildCompressedBackup(std::string_view AHosts, std::int64_t AHostsTime,
                                                 std::int64_t ACreationTime,
                                                 const std::vector<TBackupMember>& AExtraMembers) {
    const std::string description = BackupDescription(ACreationTime);
    // The order is fixed: description, HOSTS, then the extras. Each extra carries the creation
    // time; only HOSTS carries the hosts file's own time.
    std::vector<TZipMember> members{{kBackupDescriptionMember, description, Seconds(ACreationTime)},
                                    {kBackupHostsMember, AHosts, Seconds(AHostsTime)}};
    for (const TBackupMember& extra : AExtraMembers) {
        members.push_back({extra.Name, extra.Data, Seconds(ACreationTime)});
    }
    // WriteZip's result is passed straight through, so any empty result comes from it.
    return WriteZip(members);
}

std::error_code WriteNewBackupFile(const TPlatform& APlatform, const std::string& ATarget, std::string_view ABytes) {
    IFileOps& ops = *APlatform.FileOps;
    const std::string folder = std::filesystem::path(ATarget).parent_path().string();
    // A dot first: a working file a kill leaves whole is never listed as a backup.
    const std::string working = FolderWithSeparator(folder) + "." + RandomName() + ".tmp";
    // The working file is created exclusively with mode 0644. The rename then fails rather than
    // replace an existing backup of the same name.
    std::error_code error = ops.WriteNewFile(working, ABytes, 0644);
    if (!error) error = ops.RenameNoReplace(working, ATarget);
    if (error) {
        // Runs after either failure, so no working file from a failed write or rename is left
        // behind.
        ops.Remove(working);
        return error;
    }
    // The backup stands under its final name: a folder that fails to sync cannot take it back,
    // and a failure reported now would tell of a backup that is there.
    ops.SyncFolder(folder.empty() ? "." : folder);
    return {};
}

std::optional<THostsFileSnapshot> ReadHostsFileForBackup(const std::string& AHostsFile, std::uint64_t AMaxSize) {
    // O_NONBLOCK keeps the open from waiting on a special file such as a FIFO; the S_ISREG test
    // below then rejects it.
    const int fd = open(AHostsFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<THostsFileSnapshot> snapshot;
    struct stat status {};
    // The limit is checked against the size at stat time, so a buffer larger than AMaxSize is
    // never allocated.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) <= AMaxSize) {
        snapshot.emplace();
        snapshot->ModificationTime =
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        snapshot->Bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t filled = 0;
        // A file that changes size while read is read to where it ends now.
        while (filled < snapshot->Bytes.size()) {
            const ssize_t count = read(fd, snapshot->Bytes.data() + filled, snapshot->Bytes.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            // A read error drops the snapshot entirely, while an early end of file keeps what was
            // read.
            if (count < 0) {
                snapshot.reset();
                break;
            }
            if (count == 0) break;
            filled += static_cast<std::size_t>(count);
        }
        if (snapshot) snapshot->Bytes.resize(filled);
    }
    close(fd);
    return snapshot;
}

std::optional<std::string> CreateCompressedBackup(const TPlatform& APlatform, const std::string& AFolder,
                                                  const std::string& AHostsFile,
                                                  const std::vector<TBackupMember>& AExtraMembers,
                                                  const TArchiveLimits& ALimits, std::error_code& AError) {
    TNewBackup backup;
    backup.HostsFile = AHostsFile;
    backup.MaxHostsSize = ALimits.MaxSize;
    backup.Folder = AFolder;
    backup.ExtraMembers = AExtraMembers;
    // Only the hosts path, size limit, folder and extra members are set here. AError receives
    // CreateBackup's error whether or not the backup was created.
    const TBackupCreation creation = CreateBackup(APlatform, backup);
    AError = creation.Error;
    if (!creation.Created()) return std::nullopt;
    return creation.Target;
}

bool RetrieveInfoFromCompressedBackup(const std::string& AFile, TCompressedBackupInfo& AInfo,
                                      const TArchiveLimits& ALimits) {
    // AInfo is reset first, so a false return leaves it at its defaults.
    AInfo = {};
    TArchiveReader reader;
    if (reader.Open(OpenBackupFile(AFile), TArchiveFormat::afZip, ALimits) != TArchiveResult::arSuccess) return false;
    const auto& members = reader.Members();
    const auto hosts = FindMember(members, kBackupHostsMember);
    if (!hosts) return false;
    AInfo.BackupType = bakCompressed;
    // The size comes from the archive's directory, so HOSTS is never inflated.
    AInfo.HostsFileSize = members[*hosts].Size;
    const auto description = FindMember(members, kBackupDescriptionMember);
    AInfo.ContainsUpdaterInfo = FindMember(members, kBackupUpdaterInfoMember).has_value();
    // Without a description, a ZIP made by another tool is dated by its hosts member.
    const TArchiveMember& dated = members[description.value_or(*hosts)];
    // Member times are in seconds and are multiplied to milliseconds to match the description's
    // time.
    if (dated.ModificationTime) AInfo.Date = static_cast<std::int64_t>(*dated.ModificationTime) * 1000;
    if (description) {
        const TArchiveMember& member = members[*description];
        std::string text;
        // A negative size counts as unknown and skips the description, as does a size above
        // MaxInfoSize; either way the date set from the member time stays.
        if (member.Size >= 0 && static_cast<std::uint64_t>(member.Size) <= ALimits.MaxInfoSize &&
            reader.ExtractToString(*description, ALimits.MaxInfoSize, text) == TArchiveResult::arSuccess) {
            if (const auto time = BackupDescriptionTime(text)) AInfo.Date = *time;
        }
    }
    return true;
}

}  // namespace lodestar
