#pragma once
// Files and folders the settings tests share.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {

inline std::string ReadWholeFile(const std::string& AFileName) {
    std::ifstream stream(AFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline std::shared_ptr<TFakeFileAccess> MakeFakeFileAccess() {
    return std::make_shared<TFakeFileAccess>(MakeLinuxFileAccess());
}

}  // namespace lodestar
