/*
 * Creates a uniquely named folder under a parent with mkdtemp, writes files into it, and on
 * destruction clears each regular file's protection through the platform's file attributes before
 * removing the whole tree; errors there go into an error_code rather than throwing.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {

TTempFolder::TTempFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "lodestar-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; a failure throws.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    auto attributes = MakeLinuxFileAttributes();
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FPath, error)) {
        if (entry.is_regular_file(error)) attributes->ClearProtection(entry.path().string());
    }
    std::filesystem::remove_all(FPath, error);
}

std::string TTempFolder::Write(std::string_view name, std::string_view bytes) const {
    std::string path = File(name);
    // Names with slashes get their folders created first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be read yields an empty string.
    return bytes.str();
}

}  // namespace lodestar
