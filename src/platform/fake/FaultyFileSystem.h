#pragma once
// The real file steps and attributes with two additions for tests: a chosen step fails as a full
// or broken disk would, and the protective flags are kept in memory. Real flags need a file
// system and a capability that a test machine may lack, and would block removing the test's
// folder; the simulated ones refuse renames and removals just as the kernel does.

#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileAttributes.h"
#include "platform/FileOps.h"

namespace lodestar {

enum class TFileFault {
    ffCreate,      // writing a new file creates nothing
    ffShortWrite,  // writing a new file leaves the first half of the bytes, as a full disk does
    ffSync,        // writing a new file writes every byte, but flushing them to the disk fails
    ffRename,      // Path is the file renamed
    ffRenameNoReplace,  // Path is the file renamed
    ffLink,        // Path is the file given a second name
    ffRemove,
    ffSyncFolder,
    ffClearProtection,
    ffApplyAttributes,  // after applying what the real file system takes
};

struct TInjectedFault {
    TFileFault Fault;
    std::string Path = {};  // only calls on this path fail; empty: any
    std::error_code Error = std::make_error_code(std::errc::io_error);
    int Times = -1;  // how many calls fail; -1: all of them
};

class TFaultyFileSystem final : public IFileOps, public IFileAttributes {
  public:
    TFaultyFileSystem(std::shared_ptr<IFileOps> ops, std::shared_ptr<IFileAttributes> attributes);

    void Inject(TInjectedFault fault);
    void Protect(const std::string& path, bool immutable, bool appendOnly);

    std::error_code WritePiecesToNewFile(const std::string& path, const TFilePieces& pieces, unsigned mode) override;
    std::error_code Rename(const std::string& from, const std::string& to) override;
    std::error_code RenameNoReplace(const std::string& from, const std::string& to) override;
    std::error_code Link(const std::string& existing, const std::string& path) override;
    std::error_code Remove(const std::string& path) override;
    std::error_code SyncFolder(const std::string& folder) override;

    std::error_code Read(const std::string& path, TFileAttributes& attributes) const override;
    std::error_code ClearProtection(const std::string& path) override;
    std::error_code Apply(const std::string& path, const TFileAttributes& attributes) override;

  private:
    struct TProtection {
        bool Immutable = false;
        bool AppendOnly = false;
    };

    std::error_code TakeFault(TFileFault fault, const std::string& path);
    bool IsProtected(const std::string& path) const { return FProtected.contains(path); }

    std::shared_ptr<IFileOps> FOps;
    std::shared_ptr<IFileAttributes> FAttributes;
    std::vector<TInjectedFault> FFaults;
    std::map<std::string, TProtection> FProtected;
};

}  // namespace lodestar
