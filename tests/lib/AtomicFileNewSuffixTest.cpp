/*
 * Checks WriteFileAtomically with a ".new" suffix, which writes Stored through the sibling
 * Stored.new. A replace keeps the file's mode and leaves no Stored.new, and a missing file is
 * created. A directory in the way of either name, or a missing parent folder, makes the call fail.
 */
#include "lib/base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

// The error code is dropped; only the returned flag is checked.
bool ReplaceThroughNew(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    return WriteFileAtomically(file, bytes, error, ".new");
}

class FileReplaceTest : public ::testing::Test {
  protected:
    TTempFolder FTemp;
    // Initialised from FTemp, which is declared first and so already exists.
    std::filesystem::path FFolder = FTemp.Path();
    std::filesystem::path FFile = FFolder / "Stored";
    std::filesystem::path FNewFile = FFolder / "Stored.new";
};

TEST_F(FileReplaceTest, ReplacesFileKeepingItsModeAndLeavesNoNewFile) {
    std::ofstream(FFile) << "old";
    ::chmod(FFile.c_str(), 0600);
    // A stale Stored.new left by an earlier save must not block the replace.
    std::ofstream(FNewFile) << "stale leftover of an interrupted save";
    ASSERT_TRUE(ReplaceThroughNew(FFile, "new text"));
    EXPECT_EQ(ReadFileBytes(FFile), "new text");
    EXPECT_FALSE(std::filesystem::exists(FNewFile));
    struct stat info {};
    ASSERT_EQ(::stat(FFile.c_str(), &info), 0);
    // The new file carries the mode set before the replace, 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FileReplaceTest, CreatesMissingFile) {
    ASSERT_TRUE(ReplaceThroughNew(FFile, ""));
    EXPECT_TRUE(std::filesystem::is_regular_file(FFile));
    EXPECT_EQ(ReadFileBytes(FFile), "");
}

// The directory and its contents survive, and no Stored.new is left beside them.
TEST_F(FileReplaceTest, DirectoryInPlaceOfTheFileFailsAndRemovesNewFile) {
    std::filesystem::create_directories(FFile / "inside");
    EXPECT_FALSE(ReplaceThroughNew(FFile, "text"));
    EXPECT_TRUE(std::filesystem::is_directory(FFile / "inside"));
    EXPECT_FALSE(std::filesystem::exists(FNewFile));
}

// The blocking directory is left in place, and the old content is untouched.
TEST_F(FileReplaceTest, DirectoryInPlaceOfTheNewFileFailsAndKeepsOldFile) {
    std::ofstream(FFile) << "old";
    std::filesystem::create_directories(FNewFile);
    EXPECT_FALSE(ReplaceThroughNew(FFile, "text"));
    EXPECT_EQ(ReadFileBytes(FFile), "old");
    EXPECT_TRUE(std::filesystem::is_directory(FNewFile));
}

TEST_F(FileReplaceTest, MissingFolderFails) {
    EXPECT_FALSE(ReplaceThroughNew(FFolder / "missing" / "Stored", "text"));
}

}  // namespace
}  // namespace lodestar
