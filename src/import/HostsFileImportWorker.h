#pragma once
// The import task: prepares the picked files, reads them (after the current hosts file when
// merging) into one list, processes it and writes it, reporting each stage. It works only on
// objects of its own, its own hosts file manager included.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exclusion/ExclusionList.h"
#include "import/HostsFileImportTypes.h"
#include "import/ImportFilePreparation.h"
#include "lib/tasks/Task.h"
#include "platform/Platform.h"
#include "settings/GlobalSettings.h"

namespace lodestar {

struct THostsFileImportJob {
    std::vector<std::string> Files;  // read in this order
    bool Merge = false;
    bool Optimize = false;
    bool DeleteDuplicates = false;
    std::string Password;                   // for password-protected files; wiped once used
    IExclusionListPtr ExclusionList;        // may be null
    std::unique_ptr<TGlobalSettings> Settings;  // the import filters and the address replacement
    TPlatform Platform;
    TImportPreparationOptions Preparation;
    // Written instead of the active hosts file, without a backup, when not empty.
    std::string OutputFile;
    // Where the private folder is made; the temporary folder when empty.
    std::filesystem::path TemporaryFolder;
};

// The stages an import goes through: 3, and one more each for merging, optimizing, deleting
// duplicates, an exclusion list and the address replacement; a merge deletes duplicates in any
// case, and that is one stage whether asked for or not.
int ImportTotalTasks(bool AMerge, bool AOptimize, bool ADeleteDuplicates, bool AExclusionList, bool AReplaceIPs);

class THostsFileImportWorker final : public ITaskWorker {
  public:
    explicit THostsFileImportWorker(THostsFileImportJob AJob);
    ~THostsFileImportWorker() override;

    // Sends progress, then exactly one of success and an error, or nothing more once cancelled.
    void Execute(TTaskContext& AContext) override;

  private:
    class TRun;
    THostsFileImportJob FJob;
};

// Overwrites the string's whole buffer before letting the text go; wipes what a move left
// behind too.
void WipeSecret(std::string& ASecret);

}  // namespace lodestar
