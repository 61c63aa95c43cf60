/*
 * Tests the Linux file operations a save is built from: writing a new file whole or piece by
 * piece, renaming with and without replacing the target, removing, and syncing a folder. All tests
 * run on real files in a temporary folder. The checks cover exact bytes, a mode independent of the
 * umask, never writing through a symbolic link, leaving no file when the piece source throws, and
 * reporting failures with the system's error code.
 */
#include <sys/stat.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

namespace fs = std::filesystem;

class FileOps : public ::testing::Test {
  protected:
    TTempFolder FFolder;
    std::shared_ptr<IFileOps> FOps = MakeLinuxFileOps();
};

TEST_F(FileOps, NewFileReplacesALeftoverWithExactBytesAndMode) {
    // The leftover is longer than the new text and has mode 0600, so the result shows it was
    // truncated and given the requested mode.
    std::string path = FFolder.Write("hosts.tmp", "a longer leftover of an earlier attempt");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // A umask of 077 would strip 0644 to 0600 at creation, so getting 0644 shows the mode is set
    // explicitly. The old umask is restored before any assertion can end the test.
    mode_t previous = umask(077);
    auto error = FOps->WriteNewFile(path, "127.0.0.1 localhost\r\n", 0644);
    umask(previous);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(ReadFileBytes(path), "127.0.0.1 localhost\r\n");
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0644));
}

TEST_F(FileOps, NewFileNeverWritesThroughALink) {
    std::string victim = FFolder.Write("victim", "untouched");
    std::string path = FFolder.File("hosts.tmp");
    // The temporary path is a link to another file; writing must replace the link with a regular
    // file and leave the link's target as it was.
    fs::create_symlink(victim, path);
    ASSERT_FALSE(FOps->WriteNewFile(path, "new", 0644));
    EXPECT_EQ(ReadFileBytes(victim), "untouched");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST_F(FileOps, PiecesAreWrittenInOrderAndAThrowingPieceLeavesNoFile) {
    // Larger than the step at which writing back to the disk is started early.
    const std::string big(5 * 1024 * 1024 + 7, 'x');
    const std::vector<std::string> pieces{"first ", big, "last"};
    std::size_t next = 0;
    std::string path = FFolder.File("hosts.tmp");
    auto error = FOps->WritePiecesToNewFile(
        path, [&]() -> std::string_view { return next < pieces.size() ? std::string_view(pieces[next++]) : ""; }, 0644);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(ReadFileBytes(path), "first " + big + "last");

    next = 0;
    // Returns "first " and then throws on the second call. The exception passes out of the write,
    // and afterwards not even the complete file from the first half is left at the path.
    const auto failing = [&]() -> std::string_view {
        if (next == 1) throw std::bad_alloc();
        return pieces[next++];
    };
    EXPECT_THROW(FOps->WritePiecesToNewFile(path, failing, 0644), std::bad_alloc);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileOps, RenameReplacesTheTargetAndRemoveToleratesAMissingFile) {
    std::string from = FFolder.Write("hosts.tmp", "new");
    std::string to = FFolder.Write("hosts", "old");
    ASSERT_FALSE(FOps->Rename(from, to));
    EXPECT_EQ(ReadFileBytes(to), "new");
    EXPECT_FALSE(fs::exists(from));
    // The source is gone after the first rename, so a second one reports
    // no_such_file_or_directory.
    EXPECT_EQ(FOps->Rename(from, to), std::errc::no_such_file_or_directory);

    EXPECT_FALSE(FOps->Remove(to));
    EXPECT_FALSE(fs::exists(to));
    // Removing a file that no longer exists reports no error.
    EXPECT_FALSE(FOps->Remove(to));
    EXPECT_FALSE(FOps->SyncFolder(FFolder.Path().string()));
}

TEST_F(FileOps, RenameNoReplaceNeverReplacesAFile) {
    std::string from = FFolder.Write("work.tmp", "new");
    // The target already exists, so the rename fails with file_exists and neither file changes.
    std::string to = FFolder.Write("hosts_01-02-2010_10-20-30.hbz", "old");
    EXPECT_EQ(FOps->RenameNoReplace(from, to), std::errc::file_exists);
    EXPECT_EQ(ReadFileBytes(to), "old");
    EXPECT_EQ(ReadFileBytes(from), "new");
    ASSERT_FALSE(FOps->RenameNoReplace(from, FFolder.File("fresh")));
    EXPECT_EQ(ReadFileBytes(FFolder.File("fresh")), "new");
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(FileOps, FailuresAreReportedWithTheSystemError) {
    std::string missingFolder = FFolder.File("missing");
    EXPECT_EQ(FOps->WriteNewFile(missingFolder + "/hosts", "x", 0644), std::errc::no_such_file_or_directory);
    EXPECT_EQ(FOps->SyncFolder(missingFolder), std::errc::no_such_file_or_directory);
    // A folder where a file is expected can be neither replaced by a new file nor removed.
    fs::create_directory(FFolder.File("hosts.tmp"));
    // EXPECT_TRUE on an error code means some error was returned.
    EXPECT_TRUE(FOps->WriteNewFile(FFolder.File("hosts.tmp"), "x", 0644));
    EXPECT_TRUE(FOps->Remove(FFolder.File("hosts.tmp")));
}

}  // namespace
}  // namespace lodestar
