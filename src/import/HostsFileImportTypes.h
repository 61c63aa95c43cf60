#pragma once
// What the import task tells its owner: its stages with their count, success, and one error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

enum THostsFileImporterProgress : std::uint8_t {
    hfipInitializing,
    hfipLoadingHosts,
    hfipLoadingFile,
    hfipExcluding,
    hfipDeletingDuplicates,
    hfipReplacingIPs,
    hfipOptimizing,
    hfipSaving,
};

struct THostsFileImporterProgressReport {
    THostsFileImporterProgress Progress = hfipInitializing;
    int CurrentTask = 0;
    int TotalTasks = 0;
};

// The task's message codes.
enum THostsFileImportMessage : int {
    himSuccess = 1,          // a THostsFileImportSuccess
    himProgress = 2,         // a THostsFileImporterProgressReport
    himFileReadFailed = 101,  // a THostsFileImportError from here on
    himHostsReadFailed = 102,
    himWriteFailed = 103,
    himPrepareFailed = 104,
};

struct THostsFileImportSuccess {
    std::string Target;  // the file written
    int HostNames = 0;   // host names in it
    bool BackupNotKept = false;  // the file was replaced, but its previous text could not be kept
};

struct THostsFileImportError {
    int Code = 0;
    std::string FileName;              // the file the error is about
    std::string Reason;                // what went wrong, for a person (never the password)
    std::vector<std::string> Holders;  // 103: the programs that hold the hosts file open
};

inline constexpr std::string_view kImportPasswordIncorrectText = "Password is incorrect.";
inline constexpr std::string_view kImportCanceledText = "Operation canceled by user.";

// The finish page's text for an error code: "Could not open selected file." (101), "Could not
// open hosts file." (102), "Save to file failed." (103), "File is invalid:" (104), else
// "Error code: N".
std::string ImportErrorText(int ACode);
// The progress page's text for a stage ("Loading import file...").
std::string_view ImportProgressText(THostsFileImporterProgress AStage);

}  // namespace lodestar
