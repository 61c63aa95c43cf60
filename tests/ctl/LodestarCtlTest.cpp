#include "ctl/LodestarCtl.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

class LodestarCtlTest : public ::testing::Test {
  protected:
    int Run(const std::vector<std::string>& arguments) {
        FOut.str("");
        FErr.str("");
        return RunLodestarCtl(arguments, FOut, FErr, FPlatform);
    }

    TPlatform MakePlatform() {
        TPlatform platform = MakeLinuxPlatform(FFolder.Path().string());
        platform.DnsCacheFlusher = FFlusher;
        return platform;
    }

    TTempFolder FFolder;
    std::shared_ptr<TFakeDnsCacheFlusher> FFlusher = std::make_shared<TFakeDnsCacheFlusher>();
    TPlatform FPlatform = MakePlatform();
    std::ostringstream FOut;
    std::ostringstream FErr;
};

TEST_F(LodestarCtlTest, BadCommandLines) {
    const std::string file = FFolder.Write("hosts", "0.0.0.0 a\n");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", file},
        {"count"},
        {"count", file, file},
        {"count", file, "-o", "x"},  // count writes nothing
        {"optimize", file, "-n", "0"},
        {"optimize", file, "-n", "10"},
        {"optimize", file, "-n", "3x"},
        {"optimize", file, "-n"},
        {"dedup", file, "--bogus"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(Run(arguments), cecUsage) << (arguments.empty() ? "" : arguments.front());
        EXPECT_FALSE(FErr.str().empty());
    }
    EXPECT_EQ(Run({"--help"}), cecSuccess);
    EXPECT_NE(FOut.str().find("optimize"), std::string::npos);
    EXPECT_EQ(Run({"optimize", "--help"}), cecSuccess);
    EXPECT_NE(FOut.str().find("--per-line"), std::string::npos);
}

// Every command on the configured data takes the folder options before its own words: a bad one
// is that command's usage error, and nothing runs.
TEST_F(LodestarCtlTest, BadFolderOptions) {
    const std::string folder = FFolder.File("data");
    for (const std::string command :
         {"update", "why", "sources", "check", "exclusions", "doctor", "backup", "backups", "restore", "import"}) {
        const std::string usage = "\nusage: lodestarctl " + command + ' ';
        EXPECT_EQ(Run({command, "--shared-dir"}), cecUsage) << command;
        EXPECT_NE(FErr.str().find("lodestarctl " + command + ": option --shared-dir needs a folder" + usage),
                  std::string::npos)
            << FErr.str();
        EXPECT_EQ(Run({command, "--hosts-dir", folder, "x", "--hosts-dir", folder}), cecUsage) << command;
        EXPECT_NE(FErr.str().find("option --hosts-dir is given twice" + usage), std::string::npos) << FErr.str();
        EXPECT_TRUE(FOut.str().empty()) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(LodestarCtlTest, FilesThatCannotBeRead) {
    const std::string notText = FFolder.Write("binary", std::string("0.0.0.0 a\0b\n", 12));
    for (const std::string command : {"count", "scan", "dedup", "optimize", "normalize"}) {
        EXPECT_EQ(Run({command, FFolder.File("missing")}), cecInputOutput) << command;
        EXPECT_NE(FErr.str().find("no such file"), std::string::npos) << command;
        EXPECT_EQ(Run({command, FFolder.Path().string()}), cecInputOutput) << command;
        EXPECT_EQ(Run({command, notText}), cecInputOutput) << command;
    }
    EXPECT_EQ(ReadFileBytes(notText), std::string("0.0.0.0 a\0b\n", 12));  // never written back
}

TEST_F(LodestarCtlTest, NormalizeWritesBackWithABackupOrToAnotherFile) {
    const std::string original = "0.0.0.0   a.example\tb.example\n#note\n1.2.3.4#x\n";
    const std::string file = FFolder.Write("hosts", original);
    EXPECT_EQ(Run({"normalize", file, "-o", FFolder.File("out")}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(FFolder.File("out")), "0.0.0.0 a.example b.example\n#note\n1.2.3.4 #x\n");
    EXPECT_EQ(ReadFileBytes(file), original);

    EXPECT_EQ(Run({"normalize", file}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(FFolder.File("out")));
    EXPECT_EQ(ReadFileBytes(file + ".bak"), original);
    EXPECT_EQ(Run({"normalize", file, "--no-backup"}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(file + ".bak"), original);
}

TEST_F(LodestarCtlTest, RewritingTheSystemHostsFileFlushesTheCaches) {
    const std::string other = FFolder.Write("other", "0.0.0.0 a\n");
    EXPECT_EQ(Run({"normalize", other}), cecSuccess);
    EXPECT_TRUE(FFlusher->Calls().empty());

    FFlusher->SetResult({{{"systemd-resolved", dfsFlushed, ""}, {"nscd", dfsFailed, "nscd gave no answer"}}});
    const std::string system = FFolder.Write("hosts", "0.0.0.0 a\n");
    EXPECT_EQ(Run({"normalize", system}), cecSuccess);
    EXPECT_EQ(FFlusher->Calls(), std::vector<bool>{false});
    EXPECT_EQ(FErr.str(), "lodestarctl: systemd-resolved: flushed\nlodestarctl: nscd: failed: nscd gave no answer\n");
}

TEST_F(LodestarCtlTest, ASaveWithoutItsBackupWarns) {
    const std::string file = FFolder.Write("hosts", "0.0.0.0 a\n0.0.0.0 a\n");
    std::filesystem::create_directory(file + ".bak");  // a folder in the way
    EXPECT_EQ(Run({"dedup", file}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(file), "0.0.0.0 a\n");
    EXPECT_NE(FErr.str().find("warning"), std::string::npos) << FErr.str();
    EXPECT_NE(FErr.str().find(file + ".bak"), std::string::npos) << FErr.str();
}

// Only what was asked changes: the line breaks and every character stay as the file had them.
TEST_F(LodestarCtlTest, WritesBackTheLineBreaksAndCharactersTheFileHad) {
    const std::string ls = "\xE2\x80\xA8";  // U+2028, a line separator to Unicode but not to the resolver
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Written;
    } cases[] = {
        {"CR LF", "0.0.0.0 a\r\n0.0.0.0 a\r\n# x" + ls + "y\r\n", "0.0.0.0 a\r\n# x" + ls + "y\r\n"},
        {"LF first", "0.0.0.0 a\n0.0.0.0 a\r\n", "0.0.0.0 a\n"},
        {"CR LF in UTF-16LE", Utf16LEWithMark("0.0.0.0 a\r\n0.0.0.0 a\r\n"),
         Utf16LEWithMark("0.0.0.0 a\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = FFolder.Write("hosts", c.Bytes);
        EXPECT_EQ(Run({"dedup", file, "--no-backup"}), cecSuccess) << FErr.str();
        EXPECT_EQ(ReadFileBytes(file), c.Written);
    }
}

TEST_F(LodestarCtlTest, DedupOptimizeAndCount) {
    const std::string file =
        FFolder.Write("hosts", "0.0.0.0 a b\n0.0.0.0 c a\n# keep\n0.0.0.0 d e f\n#0.0.0.0 off\n");
    EXPECT_EQ(Run({"count", file}), cecSuccess);
    EXPECT_EQ(FOut.str(), "7\n");
    EXPECT_EQ(Run({"dedup", file}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(file), "0.0.0.0 a b\n0.0.0.0 c\n# keep\n0.0.0.0 d e f\n#0.0.0.0 off\n");
    EXPECT_EQ(Run({"count", file}), cecSuccess);
    EXPECT_EQ(FOut.str(), "6\n");
    EXPECT_EQ(Run({"optimize", file, "-n", "4", "--remove-comments"}), cecSuccess);
    EXPECT_EQ(ReadFileBytes(file), "0.0.0.0 a b c d\n0.0.0.0 e f\n#0.0.0.0 off\n");
}

TEST_F(LodestarCtlTest, ScanReportsOneFindingPerLine) {
    const std::string clean = FFolder.Write("clean", "127.0.0.1 localhost\n0.0.0.0 ads.example\n");
    EXPECT_EQ(Run({"scan", clean}), cecSuccess);
    EXPECT_EQ(FOut.str(), "");
    const std::string file = FFolder.Write("hosts", "127.0.0.1 localhost\nfoo bar\n1.2.3.4 bank.example\n");
    EXPECT_EQ(Run({"scan", file}), cecFindings);
    std::istringstream lines(FOut.str());
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.rfind(file + ":2: broken line: foo bar", 0), 0u) << first;
    EXPECT_EQ(second.rfind(file + ":3: possible hijack: 1.2.3.4 bank.example", 0), 0u) << second;
    EXPECT_NE(FErr.str().find("2 findings"), std::string::npos);
}

TEST_F(LodestarCtlTest, TheProgramRunsOnItsOwn) {
    const std::string file = FFolder.Write("hosts", "0.0.0.0 a b\n");
    const std::string command =
        std::string(LODESTARCTL_PATH) + " count '" + file + "' > '" + FFolder.File("out") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(FFolder.File("out")), "2\n");
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(LODESTARCTL_PATH) + " scan 2>/dev/null").c_str())),
              cecUsage);
}

}  // namespace
}  // namespace lodestar
