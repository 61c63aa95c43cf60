#pragma once
// The background side of the host name counter: reads a hosts file line by line and counts the
// names of its enabled entries, without building a hosts item list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/tasks/Progress.h"
#include "lib/tasks/Task.h"
#include "platform/FileAccess.h"

namespace lodestar {

// The messages from the worker to the counter. Every run ends with exactly one of the codes
// from hcmResult on; progress may come before it.
enum THostnameCounterMessage : int {
    hcmProgress = 5,        // double: percent 0 to 100
    hcmResult = 101,        // std::int64_t: the number of host names
    hcmCanceled = 102,      // none
    hcmCannotRead = 500,    // none: the file cannot be read, or not to its end
    hcmFileNotFound = 501,  // none: no file of that name (a folder is none)
    hcmAccessDenied = 502,  // none: the file may not be read
};

// The names that loading the line into a hosts item list would give to an enabled entry: the
// names of an active entry with a valid address, valid and invalid names alike; 0 for comments,
// disabled entries, blank and broken lines.
std::size_t CountEnabledHostnames(std::string_view AHostsLine);

class THostnameCounterWorker final : public ITaskWorker {
  public:
    // Progress is measured only when AReportProgress is set; AClock times its reports.
    THostnameCounterWorker(std::string AFileName, bool AReportProgress,
                           std::shared_ptr<IFileAccess> AFileAccess, TVellProgressClock AClock);

    void Execute(TTaskContext& AContext) override;

  private:
    // The code and value of the message that ends the run.
    TTaskMessage DoWork(TTaskContext& AContext) const;
    std::unique_ptr<TVellProgress> MakeProgress(TTaskContext& AContext) const;

    std::string FFileName;
    bool FReportProgress;
    std::shared_ptr<IFileAccess> FFileAccess;
    TVellProgressClock FClock;
};

}  // namespace lodestar
