/*
 * Tests TAutoStart over a temp folder that stands in for the user's and the machine's autostart
 * folders. Setting a mode writes that one desktop entry and removes the other, a failed write
 * keeps the previous mode, and only entries with a usable Exec in a visible [Desktop Entry]
 * section count. DesktopExecValue's quoting is checked against SplitDesktopExecValue.
 */
#include "settings/AutoStart.h"

#include <gtest/gtest.h>

#include "settings/SettingsTestFiles.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using enum TAutoStartMode;

class AutoStartTest : public ::testing::Test {
  protected:
    std::string UserFolder() const { return FFolder.File("home/.config/autostart/"); }
    std::string MachineFolder() const { return FFolder.File("etc/xdg/autostart/"); }
    std::string UserEntry() const { return UserFolder() + "lodestar.desktop"; }
    std::string MachineEntry() const { return MachineFolder() + "lodestar.desktop"; }
    TAutoStart AutoStart(std::string AProgram = "/usr/bin/lodestar") const {
        return TAutoStart(UserFolder(), MachineFolder(), std::move(AProgram));
    }

    TTempFolder FFolder;
};

TEST_F(AutoStartTest, ModesWriteOneEntryAndRemoveTheOthers) {
    // The program path contains a space, so the Exec line must quote it.
    TAutoStart autoStart = AutoStart("/opt/My Apps/lodestar");
    EXPECT_EQ(autoStart.GetAutoStartMode(), asmNone);

    ASSERT_TRUE(autoStart.SetAutoStartMode(asmCurrentUser));
    EXPECT_EQ(ReadFileBytes(UserEntry()),
              "[Desktop Entry]\nType=Application\nName=Lodestar\nExec=\"/opt/My Apps/lodestar\" -s\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_FALSE(std::filesystem::exists(MachineEntry()));

    // Each switch writes the new entry and deletes the other one, so at most one entry exists at a
    // time.
    ASSERT_TRUE(autoStart.SetAutoStartMode(asmAllUsers));
    EXPECT_TRUE(std::filesystem::exists(MachineEntry()));
    EXPECT_FALSE(std::filesystem::exists(UserEntry()));

    ASSERT_TRUE(autoStart.SetAutoStartMode(asmCurrentUser));
    EXPECT_FALSE(std::filesystem::exists(MachineEntry()));

    ASSERT_TRUE(autoStart.SetAutoStartMode(asmNone));
    EXPECT_FALSE(std::filesystem::exists(UserEntry()));
}

TEST_F(AutoStartTest, FailedWriteKeepsTheEntryThatWasThere) {
    ASSERT_TRUE(AutoStart().SetAutoStartMode(asmAllUsers));
    // A file where the user's autostart folder belongs: the user's entry cannot be written.
    std::filesystem::create_directories(FFolder.File("home/.config"));
    // A plain file where the autostart folder would go makes the user's entry impossible to
    // create.
    FFolder.Write("home/.config/autostart", "");
    EXPECT_FALSE(AutoStart().SetAutoStartMode(asmCurrentUser));
    // The failed switch must not remove the machine entry first, so the mode read back is still
    // all users.
    EXPECT_EQ(AutoStart().GetAutoStartMode(), asmAllUsers);
}

TEST_F(AutoStartTest, EntriesWithoutACommandDoNotCount) {
    std::filesystem::create_directories(UserFolder());
    // An empty Exec, an entry in the wrong section and a hidden entry all count as no autostart.
    for (const std::string_view text : {"[Desktop Entry]\nExec=\n", "[Other]\nExec=lodestar\n",
                                        "[Desktop Entry]\nExec=lodestar -s\nHidden=true\n"}) {
        FFolder.Write("home/.config/autostart/lodestar.desktop", text);
        EXPECT_EQ(AutoStart().GetAutoStartMode(), asmNone) << text;
    }
    // Spaces around '=' are accepted, so this entry counts.
    FFolder.Write("home/.config/autostart/lodestar.desktop", "[Desktop Entry]\nExec = lodestar\n");
    EXPECT_EQ(AutoStart().GetAutoStartMode(), asmCurrentUser);
}

TEST(DesktopExecValue, QuotesProgramPathsThatNeedIt) {
    // '%' is doubled, and a path with a space, a quote, '$', '`' or a backslash is wrapped in
    // quotes, with each of those characters escaped as backslash-backslash plus the character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/lodestar", "/usr/bin/lodestar -s"},
        {"/opt/50%/lodestar", "/opt/50%%/lodestar -s"},
        {"/opt/a b/lode\"star", "\"/opt/a b/lode\\\\\"star\" -s"},
        {"/opt/$HOME/`x`/back\\slash", "\"/opt/\\\\$HOME/\\\\`x\\\\`/back\\\\\\\\slash\" -s"},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(DesktopExecValue(path, "-s"), exec) << path;
        const auto arguments = SplitDesktopExecValue(exec);
        ASSERT_EQ(arguments.size(), 2u) << exec;
        // The round trip back to the original path is checked only for paths without '%'.
        if (path.find('%') == std::string::npos) {
            EXPECT_EQ(arguments[0], path);
        }
        EXPECT_EQ(arguments[1], "-s");
    }
}

}  // namespace
}  // namespace lodestar
