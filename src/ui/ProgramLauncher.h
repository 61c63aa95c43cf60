#pragma once
// Starting other programs: by their argument vector (no shell reads it), or opening a file with
// the program the desktop has for its type.

#include <string>
#include <vector>

namespace lodestar {

class IProgramLauncher {
  public:
    virtual ~IProgramLauncher() = default;
    // AArguments[0] is the program. False, with the reason, when it could not be started.
    virtual bool Start(const std::vector<std::string>& AArguments, std::string& AError) = 0;
    virtual bool OpenWithDesktop(const std::string& AFile, std::string& AError) = 0;
};

}  // namespace lodestar
