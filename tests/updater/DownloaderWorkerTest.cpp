/*
 * Runs TDownloaderWorker inside a real TTask against a local TTestHttpServer whose routes, set in
 * SetUp, answer with a Last-Modified, an ETag, neither, a refused HEAD, a short body, oversized
 * bodies or a stall. Info builds one shared source entry per URL. Run sends one command with the
 * whole list and pumps the dispatcher until the task ends. Failures picks out the
 * TReportUpdateFailure values of one message code. Each test then checks the message sequence, the
 * fields the worker wrote back into the TUpdateSourceInfo objects, and that nothing is left in the
 * cache folder.
 */
#include "updater/DownloaderWorker.h"

#include <gtest/gtest.h>

#include "support/TestHttpServer.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

class DownloaderWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // TestHttpDate(60) is the text that ChecksEachKindOfSource and DownloadsIntoTheNewFile
        // expect to find again in LastModified.Text.
        Server.Route("/lm", {200, {{"Last-Modified", TestHttpDate(60)}}, "0.0.0.0 a.example\n"});
        Server.Route("/etag", {200, {{"ETag", "\"v2\""}}, "0.0.0.0 b.example\n"});
        Server.Route("/neither", {200, {}, "0.0.0.0 c.example\n"});
        // HEAD gets 405 here, and the check test expects exactly that status back as uecHttpStatus
        // 405, so a source that refuses HEAD fails its check.
        Server.Route("/nohead", {.Headers = {{"Last-Modified", TestHttpDate()}}, .Body = "x", .HeadStatus = 405});
        // The announced length of 500 is far above the ten-byte body, and the download test
        // expects this to fail with uecHttpStatus 200 and leave no file.
        Server.Route("/short", {.Headers = {{"Last-Modified", TestHttpDate()}}, .Body = "0.0.0.0 x\n",
                                .AnnouncedLength = 500});
        // These 5000-byte bodies are larger than the 4096 that Run passes in TDownloaderOptions,
        // and both this plain form and the chunked one are expected to fail.
        Server.Route("/huge", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 5000});
        Server.Route("/huge-chunked", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 5000,
                                       .Chunked = true, .PieceBytes = 1000});
        // Only the first 100-byte piece is sent, so the transfer hangs after its first progress
        // report until the cancel test cancels it.
        Server.Route("/stall", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 4000,
                                .PieceBytes = 100, .StallAfterFirstPiece = true});
    }

    // A remote source downloads to Shared()/<id>.dat.new, while a local source reads its URL as
    // the file path, so its File equals the URL.
    TUpdateSourceInfoPtr Info(const std::string& AUrl, bool ALocal = false) {
        auto info = std::make_shared<TUpdateSourceInfo>();
        info->Id = TGuid::Create();
        info->Url = AUrl;
        info->IsLocal = ALocal;
        info->File = ALocal ? AUrl : Folders.Shared() + info->Id.ToBareString() + ".dat.new";
        return info;
    }

    // Runs one command through a real task and returns what the worker said.
    std::vector<TTaskMessage> Run(int ACommand, TUpdateSourceInfoList AList,
                                  const std::function<void(const TTaskMessage&, TTask&)>& AOnMessage = {}) {
        std::vector<TTaskMessage> messages;
        bool ended = false;
        TDownloaderOptions options{{Server.CaFile()}, 4096};
        // Declared before construction so the message handler, which runs later inside RunUntil,
        // can reach the task through its reference capture.
        std::unique_ptr<TTask> task;
        task = std::make_unique<TTask>(
            Folders.Dispatcher, std::make_unique<TDownloaderWorker>(Folders.Shared(), options),
            TTaskHandlers{[&](const TTaskMessage& AMessage) {
                              messages.push_back(AMessage);
                              if (AOnMessage) AOnMessage(AMessage, *task);
                              // Sending dmFinish after the end message lets the worker stop and
                              // fires the end handler; without it RunUntil only returns at its
                              // two-minute limit.
                              if (AMessage.Code == dmCheckEnd || AMessage.Code == dmDownloadEnd)
                                  task->SendToWorker(dmFinish);
                          },
                          [&](const TTaskEnd&) { ended = true; }});
        task->SendToWorker(ACommand, std::move(AList));
        Folders.Dispatcher->RunUntil([&] { return ended; }, std::chrono::minutes(2));
        return messages;
    }

    // std::any_cast throws std::bad_any_cast if a message with this code carries anything other
    // than a TReportUpdateFailure.
    static std::vector<TReportUpdateFailure> Failures(const std::vector<TTaskMessage>& AMessages, int ACode) {
        std::vector<TReportUpdateFailure> reports;
        for (const auto& message : AMessages)
            if (message.Code == ACode) reports.push_back(std::any_cast<TReportUpdateFailure>(message.Value));
        return reports;
    }

    // No temporary or half-stored file is left in the cache folder.
    void ExpectNoLeftovers() const {
        // Any entry at all fails the test, so a test that downloads must first delete its .new
        // files, as DownloadsIntoTheNewFile does.
        for (const auto& entry : std::filesystem::directory_iterator(Folders.Shared()))
            ADD_FAILURE() << "left behind: " << entry.path();
    }

    TUpdaterFolders Folders;
    TTestHttpServer Server;
};

TEST_F(DownloaderWorkerTest, ChecksEachKindOfSource) {
    const std::string localFile = Folders.Folder.Write("local-hosts", "0.0.0.0 l.example\n");
    struct TCase {
        TUpdateSourceInfoPtr Info;
        int Class;  // -1: success
        int Code;
    };
    // Same ETag as the server but an older cached date: the check must treat it as unchanged
    // whatever the dates say.
    auto sameTag = Info(Server.Url("/etag", true));
    sameTag->CacheETag = "\"v2\"";
    sameTag->CacheLastModified.Time->SetInternetTime(TestHttpDate(-100));
    std::vector<TCase> cases = {
        {Info(Server.Url("/lm")), -1, 0},
        {Info(Server.Url("/lm", true)), -1, 0},
        {Info(Server.Url("/etag")), -1, 0},
        {sameTag, -1, 0},
        {Info(Server.Url("/neither")), uecHttpStatus, 200},
        {Info(Server.Url("/missing")), uecHttpStatus, 404},
        {Info(Server.Url("/nohead")), uecHttpStatus, 405},
        {Info("http://127.0.0.1:1/hosts"), uecNoAnswer, 7},
        {Info(localFile, true), -1, 0},
        {Info(Folders.Folder.File("no-such-file"), true), uecFileNotFound, 0},
    };
    TUpdateSourceInfoList list;
    for (const auto& test : cases) list.push_back(test.Info);
    const auto messages = Run(dmCheck, list);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front().Code, dmCheckBegin);
    EXPECT_EQ(messages.back().Code, dmCheckEnd);
    const auto failures = Failures(messages, dmCheckSourceError);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Info->Url);
        const auto failure = std::find_if(failures.begin(), failures.end(),
                                          [&](const auto& report) { return report.UpdateSource == test.Info->Id; });
        // A source has a failure report exactly when its case expects one; a Class below zero
        // means success.
        ASSERT_EQ(failure == failures.end(), test.Class < 0);
        if (failure != failures.end()) {
            EXPECT_EQ(failure->ErrorClass, test.Class);
            EXPECT_EQ(failure->ErrorCode, test.Code);
        }
    }
    // A check stores the server's Last-Modified in LastModified but leaves the cache stamp
    // undefined, since nothing was downloaded.
    EXPECT_EQ(cases[0].Info->LastModified.Text, TestHttpDate(60));
    EXPECT_TRUE(cases[0].Info->CacheLastModified.Time->Undefined());
    // An entity tag decides: a new one is a change as of now, the cached one is no change.
    EXPECT_EQ(cases[2].Info->CheckETag, "\"v2\"");
    EXPECT_TRUE(StampsDiffer(*cases[2].Info->LastModified.Time, *cases[2].Info->CacheLastModified.Time));
    EXPECT_FALSE(StampsDiffer(*sameTag->LastModified.Time, *sameTag->CacheLastModified.Time));
    // For a local file the check fills both stamps with the same text.
    EXPECT_EQ(cases[8].Info->CacheLastModified.Text, cases[8].Info->LastModified.Text);
    EXPECT_FALSE(cases[8].Info->LastModified.Time->Undefined());
    ExpectNoLeftovers();
}

TEST_F(DownloaderWorkerTest, DownloadsIntoTheNewFile) {
    auto dated = Info(Server.Url("/lm", true));
    auto tagged = Info(Server.Url("/etag"));
    const auto messages = Run(dmDownload, {dated, tagged});
    EXPECT_TRUE(Failures(messages, dmDownloadSourceError).empty());
    // Both bodies arrive byte for byte under FileNameNew.
    EXPECT_EQ(ReadFileBytes(dated->FileNameNew()), "0.0.0.0 a.example\n");
    EXPECT_EQ(ReadFileBytes(tagged->FileNameNew()), "0.0.0.0 b.example\n");
    EXPECT_EQ(dated->CacheLastModified.Text, TestHttpDate(60));
    EXPECT_EQ(dated->LastModified.Text, TestHttpDate(60));
    EXPECT_EQ(tagged->CacheETag, "\"v2\"");
    // A source with only an ETag still ends up with a defined cache time.
    EXPECT_FALSE(tagged->CacheLastModified.Time->Undefined());
    std::vector<int> codes;
    for (const auto& message : messages) codes.push_back(message.Code);
    // Each source yields source, size, one progress and done, in list order; these small bodies
    // arrive within a single progress report.
    EXPECT_EQ(codes, (std::vector<int>{dmDownloadBegin, dmDownloadSource, dmDownloadSize, dmDownloadProgress,
                                       dmDownloadSourceDone, dmDownloadSource, dmDownloadSize, dmDownloadProgress,
                                       dmDownloadSourceDone, dmDownloadEnd}));
    // messages[2] is the first dmDownloadSize: the 18 bytes of the /lm body, 7 for the address,
    // one space, 9 for the name and one newline.
    EXPECT_EQ(std::any_cast<std::int64_t>(messages[2].Value), 18);
    // Removed so that ExpectNoLeftovers sees an empty folder.
    std::filesystem::remove(dated->FileNameNew());
    std::filesystem::remove(tagged->FileNameNew());
    ExpectNoLeftovers();
}

TEST_F(DownloaderWorkerTest, AFailedDownloadLeavesNoFile) {
    struct TCase {
        const char* Path;
        int Class;
        int Code;
    };
    const TCase cases[] = {
        {"/neither", uecHttpStatus, 200}, {"/missing", uecHttpStatus, 404}, {"/short", uecHttpStatus, 200},
        {"/huge", uecHttpStatus, 200},    {"/huge-chunked", uecHttpStatus, 200},
    };
    TUpdateSourceInfoList list;
    for (const auto& test : cases) list.push_back(Info(Server.Url(test.Path)));
    // Port 1 on the loopback address serves as an unreachable server; its report comes last and is
    // checked as uecNoAnswer.
    list.push_back(Info("http://127.0.0.1:1/hosts"));
    const auto failures = Failures(Run(dmDownload, list), dmDownloadSourceError);
    // One report per source in list order, so failures[i] lines up with cases[i].
    ASSERT_EQ(failures.size(), list.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Path);
        EXPECT_EQ(failures[i].ErrorClass, cases[i].Class);
        EXPECT_EQ(failures[i].ErrorCode, cases[i].Code);
    }
    EXPECT_EQ(failures.back().ErrorClass, uecNoAnswer);
    ExpectNoLeftovers();
}

TEST_F(DownloaderWorkerTest, CancelEndsAStalledDownloadAndRemovesItsFile) {
    const auto messages = Run(dmDownload, {Info(Server.Url("/stall", true)), Info(Server.Url("/lm"))},
                              [](const TTaskMessage& AMessage, TTask& ATask) {
                                  // Cancels on the first progress report, which the stalling route
                                  // sends before it hangs.
                                  if (AMessage.Code == dmDownloadProgress) ATask.Cancel();
                              });
    const auto failures = Failures(messages, dmDownloadSourceError);
    ASSERT_EQ(failures.size(), 1u);
    // A cancelled download is reported with uecNone rather than as a network or HTTP error.
    EXPECT_EQ(failures[0].ErrorClass, uecNone);
    // The second source is never started.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.Code == dmDownloadSource; }), 1);
    ExpectNoLeftovers();
}

TEST_F(DownloaderWorkerTest, ProgressComesAboutTwiceASecond) {
    // 600 bytes in six 100-byte pieces, 250 ms apart, so the transfer lasts about 1.5 seconds.
    Server.Route("/slow", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 600,
                           .PieceBytes = 100, .PieceDelay = std::chrono::milliseconds(250)});
    auto info = Info(Server.Url("/slow"));
    const auto messages = Run(dmDownload, {info});
    std::vector<std::int64_t> progress;
    for (const auto& message : messages)
        if (message.Code == dmDownloadProgress) progress.push_back(std::any_cast<std::int64_t>(message.Value));
    ASSERT_GE(progress.size(), 2u);
    // At least two reports shows progress is sent during the transfer; fewer than six shows it is
    // throttled rather than sent per piece.
    EXPECT_LT(progress.size(), 6u);
    // The first report follows the first 100-byte piece.
    EXPECT_EQ(progress.front(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    std::filesystem::remove(info->FileNameNew());
}

}  // namespace
}  // namespace lodestar
