#include "lib/base/FileContent.h"

#include <fstream>
#include <iterator>

namespace lodestar {

std::optional<std::string> ReadFileContent(const std::filesystem::path& file) {
    std::error_code error;
    // A folder or a pipe in the file's place would read as empty or never end.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) return std::nullopt;
    return bytes;
}

}  // namespace lodestar
