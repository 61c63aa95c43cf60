#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "ctl/LodestarCtl.h"
#include "lib/base/TextUtils.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/ProcessTesting.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace lodestar {
namespace {

constexpr const char* kMvps = "{9C7C5670-36CF-11E1-B86C-0800200C9A66}";

class UpdaterCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"shared", "user", "hosts"}) std::filesystem::create_directory(FFolder.File(folder));
        FFolder.Write("hosts/hosts", "127.0.0.1 localhost\n");
        FServer.Route("/fresh", {200, {{"Last-Modified", TestHttpDate()}}, "0.0.0.0 fresh.example\n"});
        FServer.Route("/undated", {200, {}, "0.0.0.0 undated.example\n"});
    }

    int Run(std::vector<std::string> AArguments) {
        for (const char* option : {"--shared-dir", "shared", "--user-dir", "user", "--hosts-dir", "hosts"}) {
            const std::string_view text = option;
            AArguments.push_back(text.starts_with("--") ? std::string(text) : FFolder.File(text));
        }
        FOut.str("");
        FErr.str("");
        return RunLodestarCtl(AArguments, FOut, FErr, FPlatform);
    }

    std::vector<std::string> Rows() const { return SplitTextLines(FOut.str()); }

    // Adds and selects one source through an imported list.
    void ImportSource(const std::string& AId, const std::string& AUrl) {
        const std::string list = FFolder.Write("list.json", R"({"sources":[{"id":")" + AId +
                                                                 R"(","name":"Test )" + AId.substr(1, 4) +
                                                                 R"(","url":")" + AUrl + R"("}]})");
        ASSERT_EQ(Run({"sources", "import", list, "--select"}), cecSuccess) << FErr.str();
    }

    TTempFolder FFolder;
    TTestHttpServer FServer;
    TPlatform FPlatform = MakeLinuxPlatform(FFolder.File("hosts"));
    std::ostringstream FOut;
    std::ostringstream FErr;
};

TEST_F(UpdaterCommandsTest, ListsAndChangesTheSources) {
    ASSERT_EQ(Run({"sources"}), cecSuccess);
    ASSERT_EQ(Rows().size(), 8u);
    EXPECT_EQ(Rows()[0], std::string("0\t") + kMvps + "\tcatalogue\tMVPS Hosts\thttps://winhelp2002.mvps.org/hosts.zip\t-\t-\t-\t-");

    ASSERT_EQ(Run({"sources", "select", kMvps}), cecSuccess);
    ASSERT_EQ(Run({"sources"}), cecSuccess);
    EXPECT_NE(Rows()[0].find("\tselected,catalogue,remote-update\t"), std::string::npos) << Rows()[0];
    ASSERT_EQ(Run({"sources", "unselect", kMvps}), cecSuccess);

    ImportSource("{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}", "https://me:secret@example.org/hosts");
    ASSERT_EQ(Run({"sources"}), cecSuccess);
    ASSERT_EQ(Rows().size(), 9u);
    EXPECT_NE(Rows()[8].find("\thttps://me:***@example.org/hosts\t"), std::string::npos) << Rows()[8];
    EXPECT_EQ(FOut.str().find("secret"), std::string::npos);

    const std::string exported = FFolder.File("out.json");
    ASSERT_EQ(Run({"sources", "export", "-o", exported}), cecSuccess);
    EXPECT_NE(ReadFileBytes(exported).find("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1"), std::string::npos);

    const std::vector<std::vector<std::string>> bad = {
        {"sources", "select", "{00000000-1111-4222-8333-444444444444}"}, {"sources", "select"},
        {"sources", "frob"}, {"sources", "import"}, {"sources", "export", "-x"}, {"check", "--now"},
    };
    for (const auto& arguments : bad) EXPECT_EQ(Run(arguments), cecUsage) << arguments[1];
    EXPECT_EQ(Run({"sources", "import", FFolder.File("missing.json")}), cecInputOutput);
    EXPECT_NE(FErr.str().find("Import failed."), std::string::npos);
    FFolder.Write("object.json", R"({"sources":{}})");
    EXPECT_EQ(Run({"sources", "import", FFolder.File("object.json")}), cecInputOutput);
    EXPECT_NE(FErr.str().find("Import interrupted. No sources found."), std::string::npos);
}

TEST_F(UpdaterCommandsTest, ChecksWithoutInstalling) {
    EXPECT_EQ(Run({"check"}), cecInputOutput);  // nothing selected
    const std::string id = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}";
    ImportSource(id, FServer.Url("/fresh"));
    EXPECT_EQ(Run({"check"}), cecFindings);
    EXPECT_EQ(FOut.str(), id + "\tTest AAAA\n");
    EXPECT_EQ(Run({"check", "--download"}), cecFindings);  // cached now, still to be installed
    ASSERT_EQ(Run({"sources"}), cecSuccess);
    EXPECT_NE(Rows()[8].find("cached-update"), std::string::npos) << Rows()[8];
    EXPECT_EQ(ReadFileBytes(FFolder.File("hosts/hosts")), "127.0.0.1 localhost\n");

    ImportSource("{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE2}", FServer.Url("/undated"));
    EXPECT_EQ(Run({"sources", "unselect", id}), cecSuccess);
    EXPECT_EQ(Run({"check"}), cecInputOutput);  // the only check failed
    EXPECT_NE(FErr.str().find("Test AAAA: the answer could not be used"), std::string::npos) << FErr.str();
}

TEST_F(UpdaterCommandsTest, UserModeChangesNothingShared) {
    const std::string id = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}";
    ImportSource(id, FServer.Url("/fresh"));
    const std::string shared = ReadFileBytes(FFolder.File("shared/update.cfg"));
    // update.cfg may not be written: the platform's own folders, without --hosts-dir, as a user runs it.
    auto access = std::make_shared<TFakeFileAccess>(FPlatform.FileAccess);
    access->Deny(FFolder.File("shared/update.cfg"), TAccessCheck::acWriteFile);
    FPlatform.FileAccess = access;
    const auto runAsUser = [this](std::vector<std::string> AArguments) {
        AArguments.insert(AArguments.end(), {"--shared-dir", FFolder.File("shared"), "--user-dir", FFolder.File("user")});
        FOut.str("");
        FErr.str("");
        return RunLodestarCtl(AArguments, FOut, FErr, FPlatform);
    };
    const std::vector<std::vector<std::string>> changes = {
        {"sources", "select", kMvps}, {"sources", "unselect", id}, {"sources", "import", FFolder.File("list.json")}};
    for (const auto& arguments : changes) {
        EXPECT_EQ(runAsUser(arguments), cecInputOutput) << arguments[1];
        EXPECT_NE(FErr.str().find("user mode"), std::string::npos) << FErr.str();
    }
    EXPECT_EQ(runAsUser({"sources"}), cecSuccess);
    // The check finds the update and never downloads it; only the user's file is written.
    EXPECT_EQ(runAsUser({"check", "--download"}), cecFindings) << FErr.str();
    EXPECT_EQ(FOut.str(), id + "\tTest AAAA\n");
    EXPECT_EQ(ReadFileBytes(FFolder.File("shared/update.cfg")), shared);
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("user/update.cfg")));
    for (const auto& request : FServer.Requests()) EXPECT_NE(request.Method, "GET");
}

TEST_F(UpdaterCommandsTest, TermCancelsTheCheckCleanly) {
    FServer.Route("/stall", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 1000,
                             .PieceBytes = 10, .StallAfterFirstPiece = true});
    FServer.Route("/head-ok", {.Headers = {{"Last-Modified", TestHttpDate()}}, .Body = "x"});
    ImportSource("{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE3}", FServer.Url("/stall"));
    const pid_t child = StartProgram({LODESTARCTL_PATH, "check", "--download", "--shared-dir", FFolder.File("shared"),
                                      "--user-dir", FFolder.File("user"), "--hosts-dir", FFolder.File("hosts")});
    ASSERT_GT(child, 0);
    // Waits until the download has begun (the server has seen the GET), or the child ended.
    int status = 0;
    pid_t ended = 0;
    while (ended == 0) {
        const auto requests = FServer.Requests();
        if (std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.Method == "GET"; })) break;
        usleep(20000);
        ended = waitpid(child, &status, WNOHANG);
    }
    ASSERT_EQ(ended, 0) << "lodestarctl ended before its download began";
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(child), cecInputOutput);
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.File("shared")))
        EXPECT_EQ(entry.path().filename(), "update.cfg");
}

}  // namespace
}  // namespace lodestar
