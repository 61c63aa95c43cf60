#pragma once
// Programs started detached through QProcess; files opened through the desktop's handler.

#include "ui/ProgramLauncher.h"

namespace lodestar {

class TQtProgramLauncher final : public IProgramLauncher {
  public:
    bool Start(const std::vector<std::string>& AArguments, std::string& AError) override;
    bool OpenWithDesktop(const std::string& AFile, std::string& AError) override;
};

}  // namespace lodestar
