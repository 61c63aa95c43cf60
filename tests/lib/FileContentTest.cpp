#include "lib/base/FileContent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

std::optional<std::string> ReadSystemBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileContent, ReadsRegularFilesOnly) {
    const TTempFolder folder;
    using namespace std::string_literals;
    EXPECT_EQ(ReadFileContent(folder.Write("bytes", "a\0\xFF\r\n"s)), "a\0\xFF\r\n"s);
    EXPECT_EQ(ReadFileContent(folder.Write("empty", "")), "");
    EXPECT_EQ(ReadFileContent(folder.File("missing")), std::nullopt);
    EXPECT_EQ(ReadFileContent(folder.Path()), std::nullopt);
}

// A file that gives fewer bytes than its size is being rewritten; half a list read as a whole one
// would be merged short. A sysfs file models it: it reports a page and holds a line.
TEST(FileContent, AFileShorterThanItsSizeIsNoWholeFile) {
    const std::filesystem::path shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    const auto size = std::filesystem::file_size(shorter, error);
    const auto bytes = ReadSystemBytes(shorter);
    if (error || !bytes || bytes->size() >= size) GTEST_SKIP() << shorter << " is missing or not shorter than its size";
    EXPECT_EQ(ReadFileContent(shorter), std::nullopt);
    EXPECT_EQ(ReadLargeFileContent(shorter, error), std::nullopt);
    EXPECT_EQ(error, std::errc::io_error);
}

}  // namespace
}  // namespace lodestar
