#pragma once
// The file access the settings tests share: the real checks, with denials a test names.

#include <memory>

#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {

inline std::shared_ptr<TFakeFileAccess> MakeFakeFileAccess() {
    return std::make_shared<TFakeFileAccess>(MakeLinuxFileAccess());
}

}  // namespace lodestar
