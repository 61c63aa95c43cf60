/*
 * Loads a hosts file into an item list for lodestarctl and saves it back, either whole or in
 * pieces. Each failure is written as one line on err, starting with "lodestarctl: ". Loading
 * checks that the file exists, is not a folder and may be read before the reader runs. It then
 * copies the detected encoding and line break onto the list, so a later save writes them the same
 * way. Both saves end in FinishSave, which warns when the previous text could not be kept and
 * flushes the DNS caches when the enabled hosts file was replaced. When a save fails, it explains
 * why and names the processes that hold the file open.
 */
#include "ctl/CtlHostsFile.h"

#include <filesystem>
#include <system_error>

#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"

namespace lodestar {
namespace {

constexpr const char* kProgram = "lodestarctl: ";

// Whether AFile is the hosts file the system resolves names with.
bool IsEnabledHostsFile(const std::string& AFile, const TPlatform& APlatform) {
    std::error_code error;
    const std::string enabled = APlatform.HostsLocation->HostsFolder() + APlatform.HostsLocation->FileNames().Enabled;
    // equivalent compares the files themselves, so another path to the same file also matches. An
    // error, such as a missing file, gives false.
    return std::filesystem::equivalent(AFile, enabled, error);
}

// After a save: the caches in front of the system hosts file would hide the change (dnsmasq
// never even notices it), so they are flushed, waiting, and without asking anyone for rights.
// After a failure: why, and who holds the file open. True for a save that succeeded.
bool FinishSave(const std::string& file, THostsFileWriterResult result, std::error_code cause,
                const TPlatform& platform, std::ostream& err) {
    if (result == hfwrBackupNotKept) WarnBackupNotKept(file, cause, err);
    if (HostsFileReplaced(result)) {
        // Without a cache flusher on this platform, nothing is flushed.
        if (platform.DnsCacheFlusher && IsEnabledHostsFile(file, platform))
            for (const std::string& line : platform.DnsCacheFlusher->FlushDnsCaches(false).Lines())
                err << kProgram << line << '\n';
        return true;
    }
    err << kProgram << file << ": cannot be written";
    if (cause) err << " (" << cause.message() << ")";
    // The writer's numeric result goes in brackets, to tell apart failures that share a message.
    err << " [error " << static_cast<int>(result) << "]\n";
    TFileInUseProcessListArray holders;
    // The list of holders is printed only when it can be obtained.
    if (GetFileInUseProcessList(platform, file, holders)) {
        err << "  it is open in:";
        for (const auto& holder : holders) err << ' ' << holder.GetNameOrPath();
        err << '\n';
    }
    return false;
}

}  // namespace

void WarnBackupNotKept(const std::string& AFile, std::error_code ACause, std::ostream& err) {
    err << kProgram << "warning: " << AFile << ": saved, but the previous text could not be kept as " << AFile
        << kBackupFileSuffix;
    if (ACause) err << " (" << ACause.message() << ")";
    err << '\n';
}

bool LoadCtlHostsFile(const std::string& AFile, THostsItemList& AHosts, const TPlatform& APlatform,
                      std::ostream& err) {
    std::error_code error;
    // A status that cannot be read has the type none, which exists treats as missing, so that case
    // also prints "no such file".
    const auto status = std::filesystem::status(AFile, error);
    if (!std::filesystem::exists(status)) {
        err << kProgram << AFile << ": no such file\n";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        err << kProgram << AFile << ": is a folder, not a file\n";
        return false;
    }
    if (!APlatform.FileAccess->IsAllowed(AFile, TAccessCheck::acReadFile)) {
        err << kProgram << AFile << ": permission denied\n";
        return false;
    }
    THostsFileDefaultReader reader(&AHosts);
    if (!reader.LoadFromFile(AFile)) {
        err << kProgram << AFile << ": " << TextReadFailureText(reader.GetLoadResult()) << '\n';
        return false;
    }
    // The encoding is set only when the reader reports one; otherwise the list keeps its own.
    if (const auto encoding = reader.GetEncoding()) AHosts.SetEncoding(*encoding);
    AHosts.SetLineBreak(reader.GetLineBreak());
    return true;
}

bool SaveCtlHostsFile(const std::string& AFile, const THostsItemList& AHosts, bool ABackup,
                      const TPlatform& APlatform, std::ostream& err) {
    THostsFileWriter writer(APlatform, &AHosts);
    writer.SetCreateBackup(ABackup);
    // The save uses the encoding that the load copied onto the list.
    const THostsFileWriterResult result = writer.SaveToFile(AFile, AHosts.GetEncoding());
    return FinishSave(AFile, result, writer.GetLastError(), APlatform, err);
}

bool SaveCtlHostsPieces(const std::string& AFile, const TFilePieces& APieces, bool ABackup,
                        const TPlatform& APlatform, std::ostream& err) {
    std::error_code cause;
    const THostsFileWriterResult result = SaveHostsFilePieces(APlatform, AFile, APieces, ABackup, cause);
    return FinishSave(AFile, result, cause, APlatform, err);
}

}  // namespace lodestar
