/*
 * RunElevated counts the start, keeps the command, and either fails with StartError or returns a
 * handle sharing the test's TFakeProcess, so Ended or ExitCode set later by the test show through
 * the handle.
 */
#include "platform/fake/FakeElevation.h"

namespace lodestar {
namespace {

class TFakeStartedProcess final : public IStartedProcess {
  public:
    explicit TFakeStartedProcess(std::shared_ptr<TFakeProcess> process) : FProcess(std::move(process)) {}
    bool Ended(int& AExitCode) override {
        AExitCode = FProcess->ExitCode;
        return FProcess->Ended;
    }
    // Waiting marks the shared process ended, so later Ended calls on any handle report true with
    // the same exit code.
    int Wait() override {
        FProcess->Ended = true;
        return FProcess->ExitCode;
    }

  private:
    std::shared_ptr<TFakeProcess> FProcess;
};

}  // namespace

std::unique_ptr<IStartedProcess> TFakeElevation::RunElevated(const std::vector<std::string>& ACommand,
                                                             std::string& AError) {
    ++Starts;
    LastCommand = ACommand;
    if (!StartError.empty()) {
        AError = StartError;
        return nullptr;
    }
    return std::make_unique<TFakeStartedProcess>(Process);
}

}  // namespace lodestar
