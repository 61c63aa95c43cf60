#include "system/SystemFiles.h"

#include <fstream>

namespace lodestar {

std::string SystemPath(const std::string& ARoot, std::string_view APath) {
    std::string root = ARoot;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root + std::string(APath);
}

std::optional<std::string> ReadSystemFile(const std::string& ARoot, std::string_view APath) {
    std::ifstream in(SystemPath(ARoot, APath), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(kSystemFileLimit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kSystemFileLimit) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

}  // namespace lodestar
