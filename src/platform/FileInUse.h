#pragma once
// The processes that hold a file open, named in the messages about a save that failed.

#include <cstdint>
#include <string>
#include <vector>

namespace lodestar {

struct TFileInUseProcessList {
    std::uint32_t ID = 0;
    std::string Path;  // the executable; empty when the system does not tell
    std::string Name;  // the name the system reports for the process
    bool Restartable = false;

    std::string GetNameOrPath() const;
};

using TFileInUseProcessListArray = std::vector<TFileInUseProcessList>;

class IFileInUseProcesses {
  public:
    virtual ~IFileInUseProcesses() = default;

    // Every process (once) that has the file open; empty when none does or none can be seen.
    virtual TFileInUseProcessListArray GetFileInUseProcessList(const std::string& file) const = 0;
};

}  // namespace lodestar
