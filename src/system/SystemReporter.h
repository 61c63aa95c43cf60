#pragma once
// Where the report's facts come from, and the report that collects them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HostsFileManager.h"
#include "platform/NetworkState.h"
#include "platform/Platform.h"
#include "system/SystemReport.h"

namespace lodestar {

inline constexpr const char* kLodestarVersionText = "4.7.105";

struct TSystemReportSources {
    TPlatform Platform;  // the service control and the root of the system's files
    std::shared_ptr<INetworkState> Network;  // the connection as the network manager sees it
    std::shared_ptr<IHostsFile> HostsFile;
    std::string ImagePath;               // the running program
    std::vector<std::string> Arguments;  // without the program
    std::uint32_t ProcessId = 0;
    int SelectedSources = -1;  // the updater's selected sources; -1 leaves the item out
    bool UpdateMerge = true;   // the updater's default action
    // The process's environment (locale, proxy); empty for an unset variable.
    std::function<std::string(const char*)> Environment;
    std::uint32_t EffectiveUid = 0;
    std::vector<std::string> GroupNames;  // the process's groups
};

// The sources for this process.
TSystemReportSources SystemReportSourcesOfProcess(TPlatform APlatform, std::shared_ptr<IHostsFile> AHostsFile,
                                                  std::vector<std::string> AArguments);

class TSystemReporter {
  public:
    static ISystemReportPtr CreateReport(TSystemReportSources ASources, bool ATakeSnapshot);
    static std::shared_ptr<ISystemReportExporter> CreateYamlExporter(ISystemReportPtr AReport);
};

}  // namespace lodestar
