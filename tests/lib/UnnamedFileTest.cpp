/*
 * Tests where an unnamed temporary file is made. With TMPDIR pointed at a temporary folder, a file
 * made without a folder lands there for ordinary users but in /tmp for root, while a file given a
 * folder lands in it either way. The folder is read back from the file's /proc link, and a write
 * followed by a read checks that the file works.
 */
#include "lib/base/UnnamedFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Where an unnamed file is made: its /proc link names the folder.
std::filesystem::path FolderOf(const TUnnamedFile& AFile) {
    // Resolving the link gives the file's full path, so its parent is the folder; callers compare
    // it with canonical paths for that reason.
    return std::filesystem::read_symlink(AFile.Path()).parent_path();
}

TEST(UnnamedFile, ARootProcessTakesNoFolderFromTheEnvironment) {
    TTempFolder folder;
    const char* previous = std::getenv("TMPDIR");
    // Copied because the string getenv returns may be overwritten by the setenv call that follows.
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", folder.Path().c_str(), 1);
    TUnnamedFile file;
    TUnnamedFile given(folder.Path());
    // TMPDIR is restored before any assertion, so a failing ASSERT cannot leave it changed for
    // later tests.
    if (previous) {
        setenv("TMPDIR", kept.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_TRUE(file.Valid() && given.Valid());
    // Root's euid is 0, and then TMPDIR is ignored in favour of /tmp.
    EXPECT_EQ(FolderOf(file), geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::canonical(folder.Path()));
    EXPECT_EQ(FolderOf(given), std::filesystem::canonical(folder.Path()));
    EXPECT_TRUE(file.Write("bytes"));
    EXPECT_EQ(file.ReadAll(), "bytes");
}

}  // namespace
}  // namespace lodestar
