#include "lib/cmdline/VellCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lodestar {
namespace {

using TWords = std::vector<std::string>;

TEST(VellCommandLine, SplitsAsTheWindowsShell) {
    struct Case {
        std::string text;
        TWords pieces;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"prog   a\t\tb  ", {"prog", "a", "b"}},
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"("C:\Program Files\x.exe" -s)", {R"(C:\Program Files\x.exe)", "-s"}},
        // The program name takes no escapes: a backslash before its closing quote stays.
        {R"("C:\dir\" next)", {R"(C:\dir\)", "next"}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c" d)", {"p", R"(a\b c)", "d"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "")", {"p", ""}},
        {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},  // a doubled quote inside quotes is one quote
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {R"(p /SHOW:"editor x")", {"p", "/SHOW:editor x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitShellCommandLine(c.text), c.pieces) << c.text;
}

TEST(VellCommandLine, SwitchesAndValues) {
    TVellCommandLine line("-/", ":=");
    ASSERT_TRUE(line.SetCommandLine("prog", R"(-s /SHOW:Editor -Flag= /SF "" x -key=a:b)", {}));
    EXPECT_EQ(line.ArgCount(), 7);
    EXPECT_EQ(line.Argument(6), "-key=a:b");
    EXPECT_EQ(line.Argument(7), "");
    EXPECT_EQ(line.Argument(-1), "");
    EXPECT_TRUE(line.FindSwitch("S"));
    EXPECT_FALSE(line.FindSwitch("S", false));
    EXPECT_FALSE(line.FindSwitch("x"));  // no switch character
    EXPECT_FALSE(line.FindSwitch(""));   // an empty argument never matches
    std::string value = "untouched";
    EXPECT_TRUE(line.FindSwitchKeyPair("show", value));
    EXPECT_EQ(value, "Editor");
    EXPECT_TRUE(line.FindSwitchKeyPair("flag", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(line.FindSwitchKeyPair("SF", value));  // no separator: an empty value
    EXPECT_EQ(value, "");
    EXPECT_TRUE(line.FindSwitchKeyPair("key", value));  // cut at the first separator
    EXPECT_EQ(value, "a:b");
    EXPECT_FALSE(line.FindSwitchKeyPair("show", value, false));
    EXPECT_EQ(line.GetExecutablePath(), "prog");
    EXPECT_EQ(line.GetCommandLine(false), R"(-s /SHOW:Editor -Flag= /SF  x -key=a:b)");
    EXPECT_EQ(line.GetCommandLine(true), R"(prog -s /SHOW:Editor -Flag= /SF  x -key=a:b)");

    TVellCommandLine anything("", ":");
    ASSERT_TRUE(anything.SetCommandLine("prog", "d b:1", {}));
    EXPECT_EQ(anything.ArgCount(), 2);  // the first piece is kept without the option
    EXPECT_TRUE(anything.FindSwitch("d"));
    EXPECT_TRUE(anything.FindSwitchKeyPair("b", value));
    EXPECT_EQ(value, "1");
}

TEST(VellCommandLine, ExecutableNameLeavesTheArguments) {
    const TVellCommandLineOptions exclude{TVellCommandLineOption::cloExcludeExeNameFromArgs};
    struct Case {
        std::string args;
        int count;
    } cases[] = {
        {"/opt/Lodestar/lodestar.bin -d", 1},
        {"LODESTAR.BIN -d", 1},
        {"lodestar -d", 1},
        {"other -d", 2},
        {"-d", 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        TVellCommandLine line("-", ":=");
        ASSERT_TRUE(line.SetCommandLine("/opt/Lodestar/lodestar.bin", c.args, exclude));
        EXPECT_EQ(line.ArgCount(), c.count) << c.args;
    }
    TVellCommandLine line("-", ":=");
    EXPECT_FALSE(line.SetCommandLine("", "-d", exclude));
    EXPECT_FALSE(line.SetCommandLine("  ", "-d", exclude));
    // The one-text form has no executable of its own: its first piece is an argument.
    ASSERT_TRUE(line.SetCommandLine("lodestar -d"));
    EXPECT_EQ(line.GetExecutablePath(), "");
    EXPECT_EQ(line.ArgCount(), 2);
}

TEST(VellCommandLine, CurrentProcess) {
    TVellCommandLine line("-", ":=");
    ASSERT_TRUE(line.SetCommandLineFromCurrentProcess({}));
    EXPECT_TRUE(line.GetExecutablePath().ends_with("/lodestar_lib_tests"));
    // Without the option the program's own argv[0] is the first argument.
    EXPECT_TRUE(line.Argument(0).ends_with("lodestar_lib_tests"));
}

}  // namespace
}  // namespace lodestar
