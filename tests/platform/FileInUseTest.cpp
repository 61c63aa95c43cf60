/*
 * Tests the Linux lookup of processes holding a file open. This process opens a file twice and
 * queries through a symbolic link; it must appear once, with its executable path and name taken
 * from /proc/self. A second test covers the fallback from a process's name to its path for
 * display.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

namespace fs = std::filesystem;

TEST(FileInUse, FindsThisProcessHoldingTheFileOnceWhateverPathNamesIt) {
    TTempFolder folder;
    std::string file = folder.Write("hosts", "x");
    std::string link = folder.File("link");
    fs::create_symlink(file, link);
    auto processes = MakeLinuxFileInUseProcesses();
    EXPECT_TRUE(processes->GetFileInUseProcessList(file).empty());

    // Two descriptors on one file must still give a single entry for this process, and the query
    // goes through the link to show the path is resolved.
    int first = open(file.c_str(), O_RDONLY);
    int second = open(file.c_str(), O_RDONLY);
    auto holders = processes->GetFileInUseProcessList(link);
    // Closed right away so the later queries find no holder.
    close(first);
    close(second);

    auto self = static_cast<std::uint32_t>(getpid());
    ASSERT_EQ(std::count_if(holders.begin(), holders.end(), [self](const auto& p) { return p.ID == self; }),
              1);
    const auto& entry =
        *std::find_if(holders.begin(), holders.end(), [self](const auto& p) { return p.ID == self; });
    EXPECT_EQ(entry.Path, fs::read_symlink("/proc/self/exe").string());
    // The comm file ends in a line break, so only the first Name-length bytes are compared.
    EXPECT_EQ(entry.Name, ReadFileBytes("/proc/self/comm").substr(0, entry.Name.size()));
    EXPECT_FALSE(entry.Name.empty());
    EXPECT_TRUE(processes->GetFileInUseProcessList(file).empty());
    EXPECT_TRUE(processes->GetFileInUseProcessList(folder.File("missing")).empty());
}

TEST(FileInUse, NameOrPath) {
    struct Case {
        std::string name, path, shown;
    } cases[] = {
        {"editor", "/usr/bin/editor", "editor"}, {"", "/usr/bin/editor", "/usr/bin/editor"}, {"", "", ""}};
    for (const auto& c : cases) {
        // A non-empty Name wins; otherwise Path is shown, and the result is empty when both are.
        EXPECT_EQ((TFileInUseProcessList{.ID = 1, .Path = c.path, .Name = c.name}).GetNameOrPath(), c.shown);
    }
}

}  // namespace
}  // namespace lodestar
