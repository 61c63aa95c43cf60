/*
 * Tests the access checks behind file and folder operations. The Linux check is expected to allow
 * file checks only on an existing file and folder checks only on an existing folder, and to refuse
 * everything on a missing path. The fake refuses the path-and-check pairs it was told to deny and
 * passes every other question to the check it wraps. The fixture supplies one file, one folder and
 * one missing path.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using enum TAccessCheck;

class FileAccess : public ::testing::Test {
  protected:
    TTempFolder FFolder;
    std::string FFile = FFolder.Write("hosts", "127.0.0.1 localhost\n");
    std::string FSubfolder = FFolder.File("hosts.bak");
    std::string FMissing = FFolder.File("missing");

    // SetUp runs after the member initializers, so FSubfolder already holds its path; despite its
    // name it becomes a folder.
    void SetUp() override { std::filesystem::create_directory(FSubfolder); }
};

TEST_F(FileAccess, RealChecksAnswerOnlyForTheRightKindOfPath) {
    auto access = MakeLinuxFileAccess();
    struct Case {
        std::string path;
        TAccessCheck check;
        bool allowed;
    } cases[] = {
        {FFile, acReadFile, true},           {FFile, acWriteFile, true},
        {FFile, acListFolder, false},        {FFile, acCreateInFolder, false},
        {FSubfolder, acReadFile, false},     {FSubfolder, acWriteFile, false},
        {FSubfolder, acListFolder, true},    {FSubfolder, acCreateInFolder, true},
        {FMissing, acReadFile, false},       {FMissing, acWriteFile, false},
        {FMissing, acCreateInFolder, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(access->IsAllowed(c.path, c.check), c.allowed)
            << c.path << " " << static_cast<int>(c.check);
    }
}

TEST_F(FileAccess, FakeRefusesWhatItIsToldAndAsksTheSystemOtherwise) {
    TFakeFileAccess access(MakeLinuxFileAccess());
    access.Deny(FFile, acWriteFile);
    // Denials match an exact path-and-check pair: the same folder may still be listed, and the
    // missing file is refused by the real check underneath.
    access.Deny(FFolder.Path().string(), acCreateInFolder);
    EXPECT_FALSE(access.IsAllowed(FFile, acWriteFile));
    EXPECT_TRUE(access.IsAllowed(FFile, acReadFile));
    EXPECT_FALSE(access.IsAllowed(FFolder.Path().string(), acCreateInFolder));
    EXPECT_TRUE(access.IsAllowed(FFolder.Path().string(), acListFolder));
    EXPECT_FALSE(access.IsAllowed(FMissing, acReadFile));
}

}  // namespace
}  // namespace lodestar
