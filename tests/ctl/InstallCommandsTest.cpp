// lodestarctl update and why as processes, with their folders as arguments, against the loopback
// HTTP server; and update killed at many moments leaves the hosts file old or new.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ctl/LodestarCtl.h"
#include "support/KillTesting.h"
#include "support/ProcessTesting.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace lodestar {
namespace {

// Two source ids that differ only in their last character, which AddSource puts into each source's
// name.
constexpr const char* kIdA = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}";
constexpr const char* kIdB = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE2}";

// Exit code and both outputs of a finished program; Code stays -1 until set.
struct TRun {
    int Code = -1;
    std::string Out, Err;
};

std::string Names(const std::string& prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "0.0.0.0 " + prefix + std::to_string(i) + ".example\n";
    return text;
}

class InstallCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hosts folder starts with only a localhost line.
        for (const char* folder : {"shared", "user", "hosts"}) std::filesystem::create_directory(FFolder.File(folder));
        FFolder.Write("hosts/hosts", "127.0.0.1 localhost\n");
    }

    // Puts the program path first and each folder last as a --NAME-dir option, such as
    // --shared-dir followed by its path.
    std::vector<std::string> Arguments(std::vector<std::string> AWords) const {
        AWords.insert(AWords.begin(), LODESTARCTL_PATH);
        for (const char* folder : {"shared", "user", "hosts"}) {
            AWords.push_back(std::string("--") + folder + "-dir");
            AWords.push_back(FFolder.File(folder));
        }
        return AWords;
    }

    // Starts lodestarctl with its output in files.
    pid_t Start(const std::vector<std::string>& AWords) const {
        // Truncated on each start, so out and err hold only the latest program's output; O_CLOEXEC
        // keeps these descriptors from other children.
        const int out = open(FFolder.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(FFolder.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t child = StartProgram(Arguments(AWords), {.Out = out, .Err = err});
        // The child has its own copies, so the parent's are closed at once.
        close(out);
        close(err);
        return child;
    }

    TRun Finish(pid_t AChild) const {
        // The output files are read only after the program has exited.
        return {WaitForExit(AChild), ReadFileBytes(FFolder.File("out")), ReadFileBytes(FFolder.File("err"))};
    }

    TRun Run(const std::vector<std::string>& AWords) const { return Finish(Start(AWords)); }

    void AddSource(const char* AId, const std::string& APath) const {
        // Each call rewrites list.json with a single source pointing at APath on the test server.
        // The name is "Test " followed by characters 1 to 4 of the id and its character 36: for
        // kIdA that gives "Test AAAA1", the name the update output shows.
        const std::string list = FFolder.Write("list.json", std::string(R"({"sources":[{"id":")") + AId +
                                                                R"(","name":"Test )" + std::string(AId).substr(1, 4) +
                                                                AId[36] + R"(","url":")" + FServer.Url(APath) + R"("}]})");
        // --select is what lets the later update commands work on the imported source.
        const TRun run = Run({"sources", "import", list, "--select"});
        ASSERT_EQ(run.Code, cecSuccess) << run.Err;
    }

    void Serve(const std::string& APath, const std::string& ABody, int AVersion) {
        // Each answer is a 200 with a Last-Modified date made from AVersion, so a higher version
        // reads as a newer list.
        FServer.Route(APath, {200, {{"Last-Modified", TestHttpDate(AVersion)}}, ABody});
    }

    std::string Hosts() const { return ReadFileBytes(FFolder.File("hosts/hosts")); }

    TTempFolder FFolder;
    TTestHttpServer FServer;
};

TEST_F(InstallCommandsTest, UpdateInstallsWhatChangedAndWhyTellsWhereNamesCameFrom) {
    Serve("/a", Names("a", 10) + "0.0.0.0 both.example\n", 1);
    Serve("/b", "0.0.0.0 both.example\n0.0.0.0 b0.example\n", 1);
    AddSource(kIdA, "/a");
    AddSource(kIdB, "/b");
    FFolder.Write("rules.txt", "b0.example\n");
    ASSERT_EQ(Run({"exclusions", "import", FFolder.File("rules.txt")}).Code, cecSuccess);

    // --check-only reports each new version with the findings code and leaves the hosts file
    // alone.
    TRun run = Run({"update", "--check-only"});
    EXPECT_EQ(run.Code, cecFindings) << run.Err;
    EXPECT_EQ(run.Err, "Test AAAA1: new version " + TestHttpDate(1) + "\nTest AAAA2: new version " + TestHttpDate(1) + "\n");
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n");

    // Source A brings its 10 numbered names plus both.example, 11 in all; B brings 2, although the
    // imported rule keeps b0.example out of the hosts file.
    run = Run({"update"});
    EXPECT_EQ(run.Code, cecSuccess) << run.Err;
    EXPECT_NE(run.Err.find("Test AAAA1: installed +11 -0\nTest AAAA2: installed +2 -0\n"), std::string::npos) << run.Err;
    EXPECT_NE(Hosts().find("0.0.0.0 a9.example\n0.0.0.0 both.example\n"), std::string::npos) << Hosts();
    EXPECT_EQ(Hosts().find("b0.example"), std::string::npos);
    // Nothing changed on the server, so a second update reports each source as up to date.
    run = Run({"update"});
    EXPECT_EQ(run.Code, cecSuccess);
    EXPECT_EQ(run.Err, "Test AAAA1: up to date\nTest AAAA2: up to date\n");

    // Asked in another case than stored; the answer repeats the name as asked and lists both
    // sources that carry it.
    run = Run({"why", "BOTH.example"});
    EXPECT_EQ(run.Code, cecSuccess);
    EXPECT_EQ(run.Out, std::string("BOTH.example: in the hosts file (0.0.0.0)\n  source: Test AAAA1 ") + kIdA +
                           "\n  source: Test AAAA2 " + kIdB + "\n");
    EXPECT_EQ(run.Err, "");
    run = Run({"why", "b0.example"});
    EXPECT_EQ(run.Code, cecSuccess);
    // An excluded name is explained by its rule and its source, and still counts as a success.
    EXPECT_EQ(run.Out, std::string("b0.example: excluded by rule b0.example\n  source: Test AAAA2 ") + kIdB + "\n");
    run = Run({"why", "elsewhere.example"});
    // A name no source gave and the file lacks gives the findings code.
    EXPECT_EQ(run.Code, cecFindings);
    EXPECT_EQ(run.Out, "elsewhere.example: not in the hosts file\n");
    // Editing the hosts file by hand after the install makes why warn on standard error.
    FFolder.Write("hosts/hosts", Hosts() + "0.0.0.0 mine.example\n");
    EXPECT_NE(Run({"why", "mine.example"}).Err.find("changed since the last install"), std::string::npos);

    // An error page in place of a list is held back until accepted; a source that fails says why.
    Serve("/a", "<html>Service unavailable</html>\n", 2);
    // B's new list replaces b0 and both with b1: +1 -2.
    Serve("/b", "0.0.0.0 b1.example\n", 2);
    run = Run({"update"});
    // One held-back source makes the whole run report cecSourceFailed, yet B is still installed
    // and A's old names stay.
    EXPECT_EQ(run.Code, cecSourceFailed);
    EXPECT_NE(run.Err.find("Test AAAA1: held back\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Test AAAA2: installed +1 -2\n"), std::string::npos) << run.Err;
    EXPECT_NE(Hosts().find("a9.example"), std::string::npos);
    // Accepting the shrink in replace mode installs A's page, which holds no names, so all 11 are
    // removed.
    run = Run({"update", "--accept-shrink", "--mode", "replace"});
    EXPECT_EQ(run.Code, cecSuccess) << run.Err;
    EXPECT_NE(run.Err.find("Test AAAA1: installed +0 -11\n"), std::string::npos) << run.Err;
    EXPECT_TRUE(Hosts().starts_with("127.0.0.1 localhost\n") && Hosts().ends_with("localhost\n0.0.0.0 b1.example\n"))
        << Hosts();  // "::1 localhost" too where the machine has IPv6
    // A 404 for B fails that source, with the status in the message.
    FServer.Route("/b", {404});
    Serve("/a", "0.0.0.0 a.example\n", 3);
    run = Run({"update"});
    EXPECT_EQ(run.Code, cecSourceFailed);
    EXPECT_NE(run.Err.find("Test AAAA2: failed: the server answered 404\n"), std::string::npos) << run.Err;
}

TEST_F(InstallCommandsTest, ExitCodes) {
    // Each of these is refused as a usage error; the second word labels a failure.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"update", "--mode", "sideways"}, {"update", "--now"}, {"why"}, {"why", "a", "b"}})
        EXPECT_EQ(Run(words).Code, cecUsage) << words[1];
    // Rules that cannot be read give no verdict on a name the hosts file lacks.
    FFolder.Write("shared/Exclusions", "not an enciphered list");
    const TRun why = Run({"why", "elsewhere.example"});
    EXPECT_EQ(why.Code, cecInputOutput);
    EXPECT_NE(why.Err.find("the stored exclusion list in " + FFolder.File("shared") + "/ cannot be read"),
              std::string::npos)
        << why.Err;
    std::filesystem::remove(FFolder.File("shared/Exclusions"));
    // With no source selected yet, update fails with an I/O error.
    EXPECT_EQ(Run({"update"}).Code, cecInputOutput);  // nothing selected
    Serve("/a", "0.0.0.0 a.example\n", 1);
    AddSource(kIdA, "/a");
    // A hosts folder that cannot be written: refused before anything is downloaded.
    const std::size_t requests = FServer.Requests().size();
    // With the hosts folder gone, update must fail before any request.
    std::filesystem::remove_all(FFolder.File("hosts"));
    EXPECT_EQ(Run({"update"}).Code, cecInputOutput);
    EXPECT_EQ(FServer.Requests().size(), requests);
    std::filesystem::create_directory(FFolder.File("hosts"));
    // Puts the folder and file back for the lock checks.
    FFolder.Write("hosts/hosts", "127.0.0.1 localhost\n");

    // One cycle at a time, and a lock that cannot be taken says why.
    {
        // An exclusive flock held on shared/update.lock here stands for a running update.
        const int held = open(FFolder.File("shared/update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        const TRun run = Run({"update"});
        EXPECT_EQ(run.Code, cecInputOutput);
        EXPECT_NE(run.Err.find("another update runs"), std::string::npos) << run.Err;
        // Closing the descriptor releases the lock.
        close(held);
    }
    std::filesystem::remove(FFolder.File("shared/update.lock"));
    // A directory in place of the lock file: the open fails and its system message is shown.
    std::filesystem::create_directory(FFolder.File("shared/update.lock"));
    const TRun run = Run({"update"});
    EXPECT_EQ(run.Code, cecInputOutput);
    EXPECT_NE(run.Err.find("update.lock: Is a directory"), std::string::npos) << run.Err;
    // Neither lock failure made a request.
    EXPECT_EQ(FServer.Requests().size(), requests);
}

// Bytes the process has written so far, by the kernel's count.
std::uint64_t WrittenBytes(pid_t AProcess) {
    // The per-process I/O statistics in /proc are lines of a key and a number, of which wchar
    // counts the bytes passed to write calls.
    std::ifstream io("/proc/" + std::to_string(AProcess) + "/io");
    std::string key;
    std::uint64_t value = 0;
    // Stops at the first pair that does not parse.
    while (io >> key >> value)
        if (key == "wchar:") return value;
    // 0 when the file cannot be read, for example once the process has gone, or when no wchar line
    // is found.
    return 0;
}

TEST_F(InstallCommandsTest, AnUpdateKilledAnywhereLeavesTheHostsFileOldOrNew) {
    constexpr int kNames = 3000;
    Serve("/a", Names("v0-", kNames), 0);
    AddSource(kIdA, "/a");
    // One whole run tells how much an update writes; the kills fall anywhere in it.
    Serve("/a", Names("v1-", kNames), 1);
    const pid_t whole = Start({"update", "--mode", "replace"});
    std::uint64_t total = 0;
    // Samples the written byte count until the run exits, keeping the largest seen; sched_yield
    // lets the child run between samples.
    for (int status; waitpid(whole, &status, WNOHANG) == 0;) {
        total = std::max(total, WrittenBytes(whole));
        sched_yield();
    }
    // The full run installed version 1.
    ASSERT_NE(Hosts().find("v1-0.example"), std::string::npos);
    // A fixed seed, so each run of the test kills at the same points.
    std::mt19937 generator(20261213);
    int killedMidway = 0;
    // Fifty updates, versions 2 to 51, each to a new list.
    for (int version = 2; version < 52; ++version) {
        const std::string before = Hosts();
        Serve("/a", Names("v" + std::to_string(version) + "-", kNames), version);
        // A kill point anywhere up to a quarter beyond the whole run: for a total of 80000 bytes,
        // at falls between 0 and 100000, so some runs end before the kill.
        const std::uint64_t at = std::uniform_int_distribution<std::uint64_t>(0, total + total / 4)(generator);
        const pid_t child = Start({"update", "--mode", "replace"});
        // KillWhen's results are summed into killedMidway, which must exceed 25 below.
        killedMidway += KillWhen(child, [&] { return WrittenBytes(child) >= at; });
        const std::string after = Hosts();
        const std::string prefix = "0.0.0.0 v" + std::to_string(version) + "-";
        // New means the localhost line first, this version's last name at the end and its first
        // name present.
        const bool isNew = after.starts_with("127.0.0.1 localhost\n") && after.ends_with(prefix + std::to_string(kNames - 1) + ".example\n") &&
                           after.find(prefix + "0.example\n") != std::string::npos;
        // Anything else, such as a mix of two versions or a cut-off file, fails.
        EXPECT_TRUE(after == before || isNew) << "version " << version << ", killed after " << at << " bytes";
    }
    EXPECT_GT(killedMidway, 25);
    // What a killed update left behind does not stand in the way of the next.
    Serve("/a", Names("last-", kNames), 99);
    // After all the kills, an ordinary update still succeeds.
    const TRun last = Run({"update", "--mode", "replace"});
    EXPECT_EQ(last.Code, cecSuccess) << last.Err;
    EXPECT_NE(Hosts().find("last-0.example"), std::string::npos);
}

}  // namespace
}  // namespace lodestar
