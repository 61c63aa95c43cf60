#include "lib/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace lodestar {
namespace {

bool ReplaceThroughNew(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    return WriteFileAtomically(file, bytes, error, ".new");
}

class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FFolder = std::filesystem::temp_directory_path() /
                  ("lodestar-replace-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(FFolder);
        FFile = FFolder / "Stored";
        FNewFile = FFolder / "Stored.new";
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    static std::string Read(const std::filesystem::path& AFile) {
        std::ifstream file(AFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path FFolder;
    std::filesystem::path FFile;
    std::filesystem::path FNewFile;
};

TEST_F(FileReplaceTest, ReplacesFileKeepingItsModeAndLeavesNoNewFile) {
    std::ofstream(FFile) << "old";
    ::chmod(FFile.c_str(), 0600);
    std::ofstream(FNewFile) << "stale leftover of an interrupted save";
    ASSERT_TRUE(ReplaceThroughNew(FFile, "new text"));
    EXPECT_EQ(Read(FFile), "new text");
    EXPECT_FALSE(std::filesystem::exists(FNewFile));
    struct stat info {};
    ASSERT_EQ(::stat(FFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FileReplaceTest, CreatesMissingFile) {
    ASSERT_TRUE(ReplaceThroughNew(FFile, ""));
    EXPECT_TRUE(std::filesystem::is_regular_file(FFile));
    EXPECT_EQ(Read(FFile), "");
}

TEST_F(FileReplaceTest, DirectoryInPlaceOfTheFileFailsAndRemovesNewFile) {
    std::filesystem::create_directories(FFile / "inside");
    EXPECT_FALSE(ReplaceThroughNew(FFile, "text"));
    EXPECT_TRUE(std::filesystem::is_directory(FFile / "inside"));
    EXPECT_FALSE(std::filesystem::exists(FNewFile));
}

TEST_F(FileReplaceTest, DirectoryInPlaceOfTheNewFileFailsAndKeepsOldFile) {
    std::ofstream(FFile) << "old";
    std::filesystem::create_directories(FNewFile);
    EXPECT_FALSE(ReplaceThroughNew(FFile, "text"));
    EXPECT_EQ(Read(FFile), "old");
    EXPECT_TRUE(std::filesystem::is_directory(FNewFile));
}

TEST_F(FileReplaceTest, MissingFolderFails) {
    EXPECT_FALSE(ReplaceThroughNew(FFolder / "missing" / "Stored", "text"));
}

}  // namespace
}  // namespace lodestar
