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

  private:
    std::shared_ptr<TFakeProcess> FProcess;
};

}  // namespace

std::unique_ptr<IStartedProcess> TFakeElevation::RunElevated(const std::string& AProgram, std::string& AError) {
    ++Starts;
    LastProgram = AProgram;
    if (!StartError.empty()) {
        AError = StartError;
        return nullptr;
    }
    return std::make_unique<TFakeStartedProcess>(Process);
}

}  // namespace lodestar
