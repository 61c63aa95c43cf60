/*
 * Runs lodestarctl import in this process, through RunLodestarCtl with a fake DNS cache flusher.
 * It also runs the program as a separate process, either from a shell command with standard input
 * piped in or started directly and interrupted with SIGINT. The fixture writes a hosts file into a
 * temporary hosts.d folder that the platform itself points at, so in-process runs pass only the
 * shared and user folders, while program runs pass all three. Each test checks the hosts text,
 * whether hosts.bak appeared, what standard error reported and how the flusher was called.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ctl/LodestarCtl.h"
#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionListFile.h"
#include "lib/crypto/CipherPassphrases.h"
#include "lib/crypto/FileCipher.h"
#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/ArchiveTesting.h"
#include "support/LzefTesting.h"
#include "support/ProcessTesting.h"
#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

// Two localhost lines and one blocked name, which a replacing import drops and a merge keeps.
constexpr std::string_view kHosts = "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n";

class ImportCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"hosts.d", "shared", "user", "in"})
            std::filesystem::create_directories(FFolder.File(folder));
        FFolder.Write("hosts.d/hosts", kHosts);
        // Every in-process import uses the fake flusher, so the tests can inspect its calls.
        FPlatform.DnsCacheFlusher = FFlusher;
    }

    // In this process, on the test's hosts folder, with a flusher that flushes nothing real.
    int Run(std::vector<std::string> AArguments) {
        FOut.str("");
        FErr.str("");
        // No --hosts-dir here: in this process the hosts folder comes from FPlatform, which was
        // made with hosts.d.
        AArguments.insert(AArguments.end(),
                          {"--shared-dir", FFolder.File("shared"), "--user-dir", FFolder.File("user")});
        return RunLodestarCtl(AArguments, FOut, FErr, FPlatform);
    }
    // The program itself, its standard input from AInput, writing only to -o files.
    int RunProgram(const std::vector<std::string>& AWords, const std::string& AInput) {
        // printf writes AInput plus a newline to the program's standard input; the input and each
        // word are wrapped in single quotes for the shell.
        std::string command = "printf '%s\\n' '" + AInput + "' | " LODESTARCTL_PATH;
        for (const std::string& word : AWords) command += " '" + word + "'";
        command += " --hosts-dir '" + FFolder.File("hosts.d") + "' --shared-dir '" + FFolder.File("shared") +
                   "' --user-dir '" + FFolder.File("user") + "' 2>'" + FFolder.File("stderr") + "' >/dev/null";
        const int status = std::system(command.c_str());
        // Standard error is read back from a file, while standard output is discarded.
        FProgramErr = ReadFileBytes(FFolder.File("stderr"));
        // The program's exit code, or -1 when it did not exit normally, for example when a signal
        // killed it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Hosts() const { return ReadFileBytes(FFolder.File("hosts.d/hosts")); }
    // Writes into the in folder and returns the full path, ready to pass as an argument.
    std::string In(const std::string& AName, std::string_view ABytes) { return FFolder.Write("in/" + AName, ABytes); }

    TTempFolder FFolder;
    std::shared_ptr<TFakeDnsCacheFlusher> FFlusher = std::make_shared<TFakeDnsCacheFlusher>();
    TPlatform FPlatform = MakeLinuxPlatform(FFolder.File("hosts.d"));
    std::ostringstream FOut;
    std::ostringstream FErr;
    std::string FProgramErr;
};

TEST_F(ImportCommands, ReplacesTheHostsFileAndFlushes) {
    const std::string list = In("list.txt", "0.0.0.0 ads.example\n0.0.0.0 ads.example\n");
    // Without --merge, the blocked names are replaced but the localhost lines kept: mine.example
    // goes, and the duplicate line stays since no --dedup was given.
    ASSERT_EQ(Run({"import", list}), cecSuccess) << FErr.str();
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 ads.example\n0.0.0.0 ads.example\n");
    EXPECT_EQ(ReadFileBytes(FFolder.File("hosts.d/hosts.bak")), kHosts);
    // Four host names: the two localhost entries plus the two copies of ads.example.
    EXPECT_NE(FErr.str().find("lodestarctl import: 4 host names written to " + FFolder.File("hosts.d/hosts")),
              std::string::npos)
        << FErr.str();
    // The flusher is called exactly once, with false.
    EXPECT_EQ(FFlusher->Calls(), std::vector<bool>{false});

    // Once the file is replaced the import has happened, whatever became of the previous text.
    std::filesystem::remove(FFolder.File("hosts.d/hosts.bak"));
    // hosts.bak is now a directory holding a file, so the previous text has nowhere to go.
    FFolder.Write("hosts.d/hosts.bak/in-the-way", "");
    ASSERT_EQ(Run({"import", In("other.txt", "0.0.0.0 other.example\n")}), cecSuccess) << FErr.str();
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 other.example\n");
    EXPECT_NE(FErr.str().find("warning: " + FFolder.File("hosts.d/hosts") + ": saved, but the previous text"),
              std::string::npos)
        << FErr.str();
}

TEST_F(ImportCommands, MergesSeveralFilesThroughTheStoredExclusions) {
    // One wildcard rule, stored enciphered with the exclusion-list passphrase where the import
    // looks for it.
    auto rules = std::make_shared<TExclusionList>();
    rules->AddExclusion("*.excluded.example", eifWildcard);
    ASSERT_TRUE(SaveExclusionListFile(rules, ExclusionListFileName(FFolder.File("shared")),
                                      TFileCipher(TCipherPassphrases().Get(TCipherFileKind::cfkExclusionList))));
    const std::string one = In("one.txt", "0.0.0.0 a.example\n0.0.0.0 mine.example\n");
    // The second input is a zip whose hosts entry puts two names on one line.
    const std::string two = In("two.zip", MakeTestArchive(TTestArchive::Zip,
                                                          {{"hosts", "0.0.0.0 b.example x.excluded.example\n"}}));
    ASSERT_EQ(Run({"import", "--merge", "--optimize", one, two}), cecSuccess) << FErr.str();
    // Merged and optimized: the existing mine.example comes first, then a.example and b.example on
    // the same line; mine.example from one.txt is not repeated and the wildcard drops
    // x.excluded.example.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example a.example b.example\n");
}

// Before the stored list exists, the older file it is migrated from applies; a stored list that
// does not load stops the import rather than let the user's excluded names in.
TEST_F(ImportCommands, TheOlderExclusionFileAppliesUntilAStoredOneAndADamagedOneStops) {
    const TFileCipher cipher(TCipherPassphrases().Get(TCipherFileKind::cfkExclusionList));
    // The older exclusion file, enciphered with the same passphrase as the stored list; no file
    // named Exclusions exists yet.
    FFolder.Write("shared/exclusion.dat", cipher.Encipher("id=4\r\n*.excluded.example\r\n"));
    const std::string list = In("list.txt", "0.0.0.0 a.example\n0.0.0.0 x.excluded.example\n");
    ASSERT_EQ(Run({"import", list}), cecSuccess) << FErr.str();
    // The older file's wildcard removes x.excluded.example.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a.example\n");
    EXPECT_NE(FErr.str().find("Processing exclusion list..."), std::string::npos) << FErr.str();

    // Resets the hosts file, which the import above replaced.
    FFolder.Write("hosts.d/hosts", kHosts);
    // A stored list that cannot be deciphered now sits beside the older file.
    FFolder.Write("shared/Exclusions", "not an enciphered list");
    // The import fails with an I/O error and leaves the hosts file as it was.
    EXPECT_EQ(Run({"import", list}), cecInputOutput);
    EXPECT_NE(FErr.str().find("the stored exclusion list in " + FFolder.File("shared") + "/ cannot be read"),
              std::string::npos)
        << FErr.str();
    EXPECT_EQ(Hosts(), kHosts);
}

TEST_F(ImportCommands, BadCommandLinesAndFailuresChangeNothing) {
    // A password-protected input, which without --password-stdin is a usage error.
    const std::string protectedFile = In("p.ehf", MakeLzef(THashAlgorithm::haSha1, 1, "secret", "0.0.0.0 a\n"));
    const std::string folderOnly =
        In("dir.zip", MakeTestArchive(TTestArchive::Zip, {{"dir/hosts", "0.0.0.0 a.example\n"}}));
    const struct {
        std::vector<std::string> Words;
        int Exit;
        std::string Message;
    } cases[] = {
        {{"import"}, cecUsage, "give at least one FILE"},
        {{"import", "--bogus", folderOnly}, cecUsage, "unknown option --bogus"},
        {{"import", "-o"}, cecUsage, "-o takes one file"},
        {{"import", protectedFile}, cecUsage, "--password-stdin"},
        {{"import", FFolder.File("in/missing")}, cecInputOutput, "missing: Could not open selected file."},
        {{"import", folderOnly}, cecInputOutput, "dir.zip: File is invalid: the archive holds no hosts file"},
    };
    for (const auto& c : cases) {
        // Labels each failure with the case's last word.
        SCOPED_TRACE(c.Words.back());
        EXPECT_EQ(Run(c.Words), c.Exit);
        EXPECT_NE(FErr.str().find(c.Message), std::string::npos) << FErr.str();
        // Whatever failed, the hosts file is untouched and no hosts.bak is made.
        EXPECT_EQ(Hosts(), kHosts);
        EXPECT_FALSE(std::filesystem::exists(FFolder.File("hosts.d/hosts.bak")));
    }
    // No case got as far as flushing.
    EXPECT_TRUE(FFlusher->Calls().empty());
}

// As a process: the password comes on standard input only, and -o leaves the hosts file alone.
TEST_F(ImportCommands, APasswordFromStandardInputAndAnOutputFile) {
    // The protected file wraps a zip, so once the password opens it the archive is read as usual.
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"hosts", "0.0.0.0 p.example\n"}});
    const std::string protectedFile = In("p.ehf", MakeLzef(THashAlgorithm::haSha256, 4, "secret", zip));
    const std::string out = FFolder.File("out");
    // A wrong password from standard input gives an I/O error, and the output file is not created.
    EXPECT_EQ(RunProgram({"import", protectedFile, "--password-stdin", "-o", out}, "wrong"), cecInputOutput);
    EXPECT_NE(FProgramErr.find(protectedFile + ": Password is incorrect."), std::string::npos) << FProgramErr;
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(RunProgram({"import", protectedFile, "--password-stdin", "-o", out}, "secret"), cecSuccess)
        << FProgramErr;
    // The output gets the current file's localhost lines and the imported name, as a replacing
    // import would write into the hosts file.
    EXPECT_EQ(ReadFileBytes(out), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 p.example\n");
    // Writing to -o makes no .bak beside the output file.
    EXPECT_FALSE(std::filesystem::exists(out + ".bak"));
    EXPECT_EQ(Hosts(), kHosts);
}

// Ctrl+C while a large file is read: the task stops, nothing is written, the private folder goes.
// The interrupt follows the stage the program tells on standard error, so no timing is guessed.
// Merging, the current hosts file is read first: the stop is polled on its every line, so the
// reading ends inside it and never comes to the import file.
TEST_F(ImportCommands, CtrlCWhileReadingChangesNothing) {
    // One long input, so reading lasts long enough for the interrupt to arrive while it is going
    // on.
    const std::string longList = LongList(500'000);
    struct TCase {
        const char* Name;
        std::string_view HostsText;
        std::string_view ImportText;
        bool Merge;
        const char* InterruptAt;
        const char* NeverTold;
    };
    // First case: the interrupt lands while the import file loads, before any write. Second: when
    // merging, the large text is the current hosts file, and the small import file must never be
    // loaded.
    const TCase cases[] = {
        {"the import file", kHosts, longList, false, "Loading import file...\n", "host names written"},
        {"the current hosts file, merging", longList, "0.0.0.0 small.example\n", true, "Loading hosts file...\n",
         "Loading import file..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FFolder.Write("hosts.d/hosts", c.HostsText);
        // Each case starts with no hosts.bak, so the check at the end sees only what this run did.
        std::filesystem::remove(FFolder.File("hosts.d/hosts.bak"));
        const std::string input = In("big.txt", c.ImportText);
        const std::string temporary = FFolder.File("tmp");
        std::filesystem::create_directories(temporary);
        // Started directly, with a temp folder of the test's choosing so that the test can see it
        // emptied afterwards.
        std::vector<std::string> words{LODESTARCTL_PATH, "import",     input, "--dedup", "--temp-dir", temporary,
                                       "--hosts-dir",    FFolder.File("hosts.d"), "--shared-dir", FFolder.File("shared"),
                                       "--user-dir",     FFolder.File("user")};
        if (c.Merge) words.push_back("--merge");
        int err[2];
        // O_CLOEXEC keeps both pipe ends out of programs started later; the write end is given to
        // the child as its standard error.
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        const pid_t child = StartProgram(words, {.Err = err[1]});
        // The parent's copy of the write end must be closed, or read would never return 0 after
        // the child exits.
        close(err[1]);
        ASSERT_GT(child, 0);
        std::string told;
        bool interrupted = false;
        char buffer[4096];
        // Reads until end of file, which comes once the child has closed its standard error,
        // normally on exit.
        for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                // Only an interrupted read is retried; any other error fails the test.
                ASSERT_EQ(errno, EINTR);
                continue;
            }
            // Everything told is kept, since a stage line may arrive split across two reads.
            told.append(buffer, static_cast<std::size_t>(got));
            if (!interrupted && told.find(c.InterruptAt) != std::string::npos) {
                // SIGINT is sent once, at the first sight of the stage line.
                ASSERT_EQ(kill(child, SIGINT), 0);
                interrupted = true;
            }
        }
        close(err[0]);
        // An interrupted import exits with the I/O error code.
        EXPECT_EQ(WaitForExit(child), cecInputOutput) << told;
        EXPECT_TRUE(interrupted) << told;
        EXPECT_NE(told.find("lodestarctl import: Operation canceled by user.\n"), std::string::npos) << told;
        // The stage after the interrupted one was never reached.
        EXPECT_EQ(told.find(c.NeverTold), std::string::npos) << told;
        EXPECT_EQ(Hosts(), c.HostsText);
        EXPECT_FALSE(std::filesystem::exists(FFolder.File("hosts.d/hosts.bak")));
        // Nothing is left in the temp folder.
        EXPECT_TRUE(std::filesystem::is_empty(temporary));
    }
}

}  // namespace
}  // namespace lodestar
