/*
 * Tests a fault-injecting wrapper around the real Linux file and attribute operations. Each test
 * arms the wrapper with injected faults or simulated protection flags. It then drives
 * WriteNewFile, Rename, Remove, ClearProtection, Read and Apply through it, and checks both the
 * returned error and what reached the files in a temporary folder. A fault can be limited to one
 * path and to a number of hits. The fixture gives every test a fresh folder holding a target file
 * containing "old", plus a temporary path beside it that does not exist yet.
 */
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/fake/FaultyFileSystem.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

namespace fs = std::filesystem;
using enum TFileFault;

class FaultyFileSystem : public ::testing::Test {
  protected:
    // Declared first because the members below call File and Write on it, and members are
    // initialized in declaration order.
    TTempFolder FFolder;
    // Wraps the real Linux operations, so a call that no fault or flag intercepts reaches the
    // files, as the rename of another path in the second test shows.
    TFaultyFileSystem FFiles{MakeLinuxFileOps(), MakeLinuxFileAttributes()};
    std::string FTemp = FFolder.File("hosts.tmp");
    std::string FTarget = FFolder.Write("hosts", "old");
};

TEST_F(FaultyFileSystem, WritingFailsAtTheChosenStep) {
    // Each case pairs a fault with whether the temporary file exists after the failed write and
    // what it holds. A short write leaves 5 of the 10 bytes; a failed sync leaves all 10.
    struct Case {
        TFileFault fault;
        bool exists;
        std::string left;
    } cases[] = {
        {ffCreate, false, ""},
        {ffShortWrite, true, "12345"},
        {ffSync, true, "1234567890"},
    };
    for (const auto& c : cases) {
        // Removes the file written by the previous case's successful retry, so every case starts
        // with no file.
        std::filesystem::remove(FTemp);
        // Times = 1 lets the fault fire once, which is why the retry at the end of the loop
        // succeeds.
        FFiles.Inject({.Fault = c.fault, .Path = FTemp, .Times = 1});
        EXPECT_TRUE(FFiles.WriteNewFile(FTemp, "1234567890", 0644));
        EXPECT_EQ(fs::exists(FTemp), c.exists);
        if (c.exists) {
            EXPECT_EQ(ReadFileBytes(FTemp), c.left);
        }
        EXPECT_FALSE(FFiles.WriteNewFile(FTemp, "1234567890", 0644)) << "the fault was used up";
    }
}

TEST_F(FaultyFileSystem, FaultsHitOnlyTheirPath) {
    std::string other = FFolder.Write("other", "x");
    // No Times is given, and both rename attempts below fail, so this fault is not used up after
    // one hit.
    FFiles.Inject({.Fault = ffRename,
                   .Path = FTemp,
                   .Error = std::make_error_code(std::errc::device_or_resource_busy)});
    // With no Path, this fault also catches the removal of the target.
    FFiles.Inject({.Fault = ffRemove});
    ASSERT_FALSE(FFiles.WriteNewFile(FTemp, "new", 0644));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(FFiles.Rename(FTemp, FTarget), std::errc::device_or_resource_busy);
    }
    // The failed renames leave the target's content as it was.
    EXPECT_EQ(ReadFileBytes(FTarget), "old");
    EXPECT_FALSE(FFiles.Rename(other, FFolder.File("moved")));
    EXPECT_TRUE(FFiles.Remove(FTarget));
    EXPECT_TRUE(fs::exists(FTarget));
}

TEST_F(FaultyFileSystem, SimulatedProtectionBlocksReplacingUntilCleared) {
    // Sets simulated flags (immutable here, append-only in the last test). Read reports them, and
    // the calls below fail with operation_not_permitted.
    FFiles.Protect(FTarget, true, false);
    ASSERT_FALSE(FFiles.WriteNewFile(FTemp, "new", 0644));
    TFileAttributes attributes;
    ASSERT_FALSE(FFiles.Read(FTarget, attributes));
    EXPECT_TRUE(attributes.Immutable);
    EXPECT_EQ(FFiles.Rename(FTemp, FTarget), std::errc::operation_not_permitted);
    EXPECT_EQ(FFiles.Rename(FTarget, FFolder.File("hosts.old")), std::errc::operation_not_permitted);
    EXPECT_EQ(FFiles.Remove(FTarget), std::errc::operation_not_permitted);
    EXPECT_EQ(FFiles.WriteNewFile(FTarget, "x", 0644), std::errc::operation_not_permitted);

    ASSERT_FALSE(FFiles.ClearProtection(FTarget));
    ASSERT_FALSE(FFiles.Rename(FTemp, FTarget));
    EXPECT_EQ(ReadFileBytes(FTarget), "new");

    // attributes still holds the Immutable flag read above, so Apply sets it again together with
    // mode 0444.
    attributes.Mode = 0444;
    ASSERT_FALSE(FFiles.Apply(FTarget, attributes));
    TFileAttributes carried;
    ASSERT_FALSE(FFiles.Read(FTarget, carried));
    EXPECT_TRUE(carried.Immutable);
    EXPECT_EQ(carried.Mode, 0444u);
}

TEST_F(FaultyFileSystem, AttributeFaultsFailAfterWhatTheDiskTook) {
    // After the clear fault, the simulated append-only flag is still reported. The apply fault
    // reports failure even though the mode reached the disk, as the last check shows.
    FFiles.Inject({.Fault = ffClearProtection, .Path = FTarget});
    FFiles.Inject({.Fault = ffApplyAttributes, .Path = FTarget});
    FFiles.Protect(FTarget, false, true);
    EXPECT_TRUE(FFiles.ClearProtection(FTarget));
    TFileAttributes attributes;
    ASSERT_FALSE(FFiles.Read(FTarget, attributes));
    EXPECT_TRUE(attributes.AppendOnly);

    attributes.Mode = 0600;
    EXPECT_TRUE(FFiles.Apply(FTarget, attributes));
    EXPECT_EQ(fs::status(FTarget).permissions(), static_cast<fs::perms>(0600));
}

}  // namespace
}  // namespace lodestar
