#include "ctl/CtlHostsFile.h"

#include <filesystem>
#include <system_error>

#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"

namespace lodestar {
namespace {

constexpr const char* kProgram = "lodestarctl: ";

const char* ReadFailure(TVellTextReadResult result) {
    switch (result) {
        case TVellTextReadResult::trrNotText:
            return "not a text file (it holds a zero byte)";
        case TVellTextReadResult::trrStoppedAtZeroCharacter:
            return "not a text file (a zero character ends the text early)";
        case TVellTextReadResult::trrReadFailed:
            return "reading failed (did the file change while it was read?)";
        default:
            return "cannot be read";
    }
}

// Whether AFile is the hosts file the system resolves names with.
bool IsEnabledHostsFile(const std::string& AFile, const TPlatform& APlatform) {
    std::error_code error;
    const std::string enabled = APlatform.HostsLocation->HostsFolder() + APlatform.HostsLocation->FileNames().Enabled;
    return std::filesystem::equivalent(AFile, enabled, error);
}

}  // namespace

bool LoadCtlHostsFile(const std::string& AFile, THostsItemList& AHosts, const TPlatform& APlatform,
                      std::ostream& err) {
    std::error_code error;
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
        err << kProgram << AFile << ": " << ReadFailure(reader.GetLoadResult()) << '\n';
        return false;
    }
    if (const auto encoding = reader.GetEncoding()) AHosts.SetEncoding(*encoding);
    return true;
}

bool SaveCtlHostsFile(const std::string& AFile, const THostsItemList& AHosts, bool ABackup,
                      const TPlatform& APlatform, std::ostream& err) {
    THostsFileWriter writer(APlatform, &AHosts);
    writer.SetCreateBackup(ABackup);
    const THostsFileWriterResult result = writer.SaveToFile(AFile, AHosts.GetEncoding());
    if (result == hfwrSuccess) {
        // The caches in front of the system hosts file would hide the change (dnsmasq never even
        // notices it), so they are flushed; waiting, and without asking anyone for rights.
        if (APlatform.DnsCacheFlusher && IsEnabledHostsFile(AFile, APlatform))
            for (const std::string& line : APlatform.DnsCacheFlusher->FlushDnsCaches(false).Lines())
                err << kProgram << line << '\n';
        return true;
    }
    err << kProgram << AFile << ": cannot be written";
    if (const std::error_code cause = writer.GetLastError()) err << " (" << cause.message() << ")";
    err << " [error " << static_cast<int>(result) << "]\n";
    TFileInUseProcessListArray holders;
    if (GetFileInUseProcessList(APlatform, AFile, holders)) {
        err << "  it is open in:";
        for (const auto& holder : holders) err << ' ' << holder.GetNameOrPath();
        err << '\n';
    }
    return false;
}

}  // namespace lodestar
