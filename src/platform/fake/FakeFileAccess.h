#pragma once
// Access checks that refuse what a test names and otherwise ask the real ones, so "not allowed"
// cases show even when the tests run as root, whom permissions do not stop.

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/FileAccess.h"

namespace lodestar {

class TFakeFileAccess final : public IFileAccess {
  public:
    explicit TFakeFileAccess(std::shared_ptr<IFileAccess> real) : FReal(std::move(real)) {}

    void Deny(const std::string& path, TAccessCheck check) { FDenied.emplace(path, check); }

    bool IsAllowed(const std::string& path, TAccessCheck check) const override;

  private:
    std::shared_ptr<IFileAccess> FReal;
    std::set<std::pair<std::string, TAccessCheck>> FDenied;
};

}  // namespace lodestar
