#pragma once
// The single-instance scheme as a test scripts it: which instance runs, whether the root one
// answers, and what was relayed.

#include <vector>

#include "platform/SingleInstance.h"

namespace lodestar {

class TFakeSingleInstance final : public ISingleInstance {
  public:
    TInstanceClaim Claim(TInstanceLevel) override {
        TInstanceClaim claim;
        claim.Running = Running;
        return claim;
    }
    bool Relay(TInstanceLevel, const std::vector<std::string>& AArguments) override {
        Relayed.push_back(AArguments);
        return true;
    }
    bool AdminInstanceAnswers() override { return AdminAnswers; }

    std::optional<TInstanceLevel> Running;
    bool AdminAnswers = false;
    std::vector<std::vector<std::string>> Relayed;
};

}  // namespace lodestar
