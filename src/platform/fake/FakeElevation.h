#pragma once
// Elevation as a test scripts it: whether the process counts as root, and what the start of an
// elevated copy does (fail with a reason, or run until the test ends it with an exit code; one
// that is waited for ends at once with that code).

#include <memory>
#include <string>
#include <vector>

#include "platform/Elevation.h"

namespace lodestar {

struct TFakeProcess {
    bool Ended = false;
    int ExitCode = 0;
};

class TFakeElevation final : public IElevation {
  public:
    bool IsElevated() const override { return Elevated; }
    std::unique_ptr<IStartedProcess> RunElevated(const std::vector<std::string>& ACommand, std::string& AError) override;

    bool Elevated = false;
    std::string StartError;  // set: the start fails with this reason
    int Starts = 0;
    std::vector<std::string> LastCommand;
    std::shared_ptr<TFakeProcess> Process = std::make_shared<TFakeProcess>();  // the started copy
};

}  // namespace lodestar
