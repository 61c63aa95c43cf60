#pragma once
// The settings that belong to the machine: the backup folder and how importing, rearranging,
// restoring and exiting behave. Stored in "prefs.cfg" in the shared data folder.

#include <cstdint>
#include <string>

namespace lodestar {

class TGlobalSettings {
  public:
    explicit TGlobalSettings(std::string ADefaultBackupFolder)
        : FBackupFolder(std::move(ADefaultBackupFolder)) {}

    // The read size of the HTTP client; fixed, never stored.
    int HttpClientBufferSize() const { return FHttpClientBufferSize; }

    const std::string& BackupFolder() const { return FBackupFolder; }
    // An empty folder is no folder: it is ignored rather than taken as the current one.
    void SetBackupFolder(std::string AValue);
    bool DisableImportedHijacks() const { return FDisableImportedHijacks; }
    void SetDisableImportedHijacks(bool AValue) { FDisableImportedHijacks = AValue; }
    bool EnableHostsOnExit() const { return FExitEnableHosts; }
    void SetEnableHostsOnExit(bool AValue) { FExitEnableHosts = AValue; }
    bool ExclusionRegExpMode() const { return FExclusionRegExp; }
    void SetExclusionRegExpMode(bool AValue) { FExclusionRegExp = AValue; }
    bool FlushDNSAfterRestoreBackup() const { return FFlushDNSAfterRestoreBackup; }
    void SetFlushDNSAfterRestoreBackup(bool AValue) { FFlushDNSAfterRestoreBackup = AValue; }
    bool ImportComments() const { return FImportComments; }
    void SetImportComments(bool AValue) { FImportComments = AValue; }
    bool ImportPossibleHijacks() const { return FImportHijacks; }
    void SetImportPossibleHijacks(bool AValue) { FImportHijacks = AValue; }
    bool Optimize() const { return FOptimize; }
    void SetOptimize(bool AValue) { FOptimize = AValue; }
    int OptimizeHostnamesPerLine() const { return FHostnamesPerLine; }
    // A value outside 1..9 becomes 9.
    void SetOptimizeHostnamesPerLine(int AValue);
    // The setters keep the old address when the new text is not a valid address.
    const std::string& ReplaceIPNew() const { return FReplaceIPWith; }
    void SetReplaceIPNew(const std::string& AValue);
    const std::string& ReplaceIPOld() const { return FReplaceIP; }
    void SetReplaceIPOld(const std::string& AValue);
    bool ReplaceIPOnImport() const { return FImportReplaceIP; }
    void SetReplaceIPOnImport(bool AValue) { FImportReplaceIP = AValue; }
    // The most bytes a downloaded list, or the hosts member of an archive, may have (256 MiB).
    std::int64_t MaxListSize() const { return FMaxListSize; }
    // A value below 1 KiB is ignored.
    void SetMaxListSize(std::int64_t AValue) {
        if (AValue >= 1024) FMaxListSize = AValue;
    }

  private:
    int FHttpClientBufferSize = 1024;
    bool FImportComments = false;
    bool FImportReplaceIP = false;
    bool FImportHijacks = false;
    bool FDisableImportedHijacks = true;
    bool FExitEnableHosts = true;
    std::string FReplaceIP = "0.0.0.0";
    std::string FReplaceIPWith = "127.0.0.1";
    bool FFlushDNSAfterRestoreBackup = true;
    int FHostnamesPerLine = 9;
    bool FExclusionRegExp = false;
    std::string FBackupFolder;
    bool FOptimize = false;
    std::int64_t FMaxListSize = std::int64_t{256} << 20;
};

}  // namespace lodestar
