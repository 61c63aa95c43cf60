#include "lib/base/FileContent.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(FileContent, ReadsRegularFilesOnly) {
    const TTempFolder folder;
    using namespace std::string_literals;
    EXPECT_EQ(ReadFileContent(folder.Write("bytes", "a\0\xFF\r\n"s)), "a\0\xFF\r\n"s);
    EXPECT_EQ(ReadFileContent(folder.Write("empty", "")), "");
    EXPECT_EQ(ReadFileContent(folder.File("missing")), std::nullopt);
    EXPECT_EQ(ReadFileContent(folder.Path()), std::nullopt);
}

}  // namespace
}  // namespace lodestar
