/*
 * Runs THttpClient against a local TTestHttpServer over plain HTTP and TLS. A body object is told
 * the answer first through Begin, which may refuse it, and then gets the data through Write, piece
 * by piece. Each result holds a failure kind, the answer's headers and a curl code. Get takes a
 * byte cap, and the stop token passed to the constructor cancels a transfer that is running.
 */
#include "lib/net/HttpClient.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/TestHttpServer.h"

namespace lodestar {
namespace {

// 2^40 bytes, far above any body served here, so the cap never applies.
constexpr std::int64_t kNoCap = std::int64_t{1} << 40;

// Keeps the body in memory; refuses it when the test says so.
struct TMemoryBody final : IHttpBody {
    bool Accept = true;
    int BeginCalls = 0;
    THttpAnswer Seen;
    std::string Bytes;
    std::promise<void> FirstPiece;
    bool Signalled = false;

    bool Begin(const THttpAnswer& AAnswer) override {
        ++BeginCalls;
        Seen = AAnswer;
        return Accept;
    }
    bool Write(std::string_view APiece) override {
        Bytes += APiece;
        // The promise lets the test wait until data has started to arrive; Signalled keeps
        // set_value from being called twice, which would throw.
        if (!Signalled) FirstPiece.set_value();
        Signalled = true;
        return true;
    }
};

class HttpClientTest : public ::testing::Test {
  protected:
    // Giving the server's CA file lets TLS verification succeed.
    THttpClientOptions Options() const { return {Server.CaFile()}; }

    TTestHttpServer Server;
    std::stop_source Stop;
};

TEST_F(HttpClientTest, AnswersOfEveryKind) {
    Server.Route("/lm", {200, {{"Last-Modified", TestHttpDate()}, {"Content-Type", "text/plain"}}, "0.0.0.0 a\n"});
    Server.Route("/etag", {200, {{"ETag", "\"v1\""}}, "0.0.0.0 b\n"});
    Server.Route("/chunked", {.Body = std::string(3000, 'c'), .Chunked = true, .PieceBytes = 999});
    Server.Route("/chunked-big", {.Body = std::string(10000, 'c'), .Chunked = true, .PieceBytes = 999});
    Server.Route("/moved", {302, {{"Location", "/lm"}}, "see /lm"});
    Server.Route("/to-plain", {302, {{"Location", Server.Url("/lm")}}});
    Server.Route("/short", {.Body = "0.0.0.0 x\n", .AnnouncedLength = 500});
    Server.Route("/big", {.GeneratedBodyBytes = 5000});
    Server.Route("/loop", {302, {{"Location", "/loop"}}});
    Server.Route("/nohead", {.Body = "body", .HeadStatus = 405});

    struct TCase {
        const char* Path;
        bool Secure;
        THttpFailure Failure;
        long Status;
        std::size_t BodyBytes;
    };
    const TCase cases[] = {
        {"/lm", false, THttpFailure::hfNone, 200, 10},        {"/lm", true, THttpFailure::hfNone, 200, 10},
        {"/etag", false, THttpFailure::hfNone, 200, 10},      {"/chunked", true, THttpFailure::hfNone, 200, 3000},
        {"/chunked-big", false, THttpFailure::hfTooLarge, 200, 3996},
        {"/moved", true, THttpFailure::hfNone, 200, 10},      {"/missing", false, THttpFailure::hfNone, 404, 10},
        {"/to-plain", true, THttpFailure::hfBadRedirect, 0, 0}, {"/to-plain", false, THttpFailure::hfNone, 200, 10},
        {"/loop", false, THttpFailure::hfBadRedirect, 0, 0},  {"/short", false, THttpFailure::hfTruncated, 200, 10},
        {"/big", false, THttpFailure::hfTooLarge, 200, 0},    {"/nohead", false, THttpFailure::hfNone, 200, 4},
    };
    THttpClient client(Options(), Stop.get_token());
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Path) + (test.Secure ? " over TLS" : ""));
        TMemoryBody body;
        const THttpResult result = client.Get(Server.Url(test.Path, test.Secure), body, 4096);
        EXPECT_EQ(result.Failure, test.Failure);
        // A status of 0 in the table means the status is not checked.
        if (test.Status) {
            EXPECT_EQ(result.Answer.Status, test.Status);
        }
        EXPECT_EQ(body.Bytes.size(), test.BodyBytes);
    }
    TMemoryBody body;
    ASSERT_TRUE(client.Get(Server.Url("/lm"), body, kNoCap).Ok());
    EXPECT_EQ(body.Seen.LastModified, TestHttpDate());
    EXPECT_EQ(body.Seen.ContentType, "text/plain");
    EXPECT_EQ(body.Seen.ContentLength, 10);
    EXPECT_EQ(client.Get(Server.Url("/etag"), body, kNoCap).Answer.ETag, "\"v1\"");

    EXPECT_EQ(client.Head(Server.Url("/nohead")).Answer.Status, 405);
    // HEAD follows the redirect over TLS and reports the target's Last-Modified.
    const THttpResult head = client.Head(Server.Url("/moved", true));
    EXPECT_TRUE(head.Ok());
    EXPECT_EQ(head.Answer.LastModified, TestHttpDate());
}

TEST_F(HttpClientTest, DecidesOnTheAnswerBeforeTheBody) {
    Server.Route("/lm", {200, {{"Last-Modified", TestHttpDate()}}, "0.0.0.0 a\n"});
    Server.Route("/empty", {200, {{"ETag", "\"e\""}}, ""});
    THttpClient client(Options(), Stop.get_token());
    TMemoryBody refusing;
    refusing.Accept = false;
    EXPECT_EQ(client.Get(Server.Url("/lm"), refusing, kNoCap).Failure, THttpFailure::hfRefused);
    // Begin is called once even when it refuses, and Write is not called after a refusal.
    EXPECT_EQ(refusing.BeginCalls, 1);
    EXPECT_EQ(refusing.Bytes, "");
    TMemoryBody empty;
    EXPECT_TRUE(client.Get(Server.Url("/empty"), empty, kNoCap).Ok());
    // An empty body still gets Begin, so headers such as ETag reach the body object.
    EXPECT_EQ(empty.BeginCalls, 1);
    EXPECT_EQ(empty.Seen.ETag, "\"e\"");
}

TEST_F(HttpClientTest, SendsWhatTheServersMaySee) {
    Server.Route("/lm", {200, {{"Last-Modified", TestHttpDate()}}, "x"});
    Server.Route("/away", {302, {{"Location", Server.Url("/lm", false, "127.0.0.2")}}});
    Server.Route("/here", {302, {{"Location", "/lm"}}});
    THttpClient client(Options(), Stop.get_token());
    TMemoryBody body;
    for (const char* path : {"/away", "/here"}) {
        std::string url = Server.Url(path);
        // Credentials are inserted just after "//", in front of the host.
        url.insert(url.find("//") + 2, "me:secret@");
        EXPECT_TRUE(client.Get(url, body, kNoCap).Ok());
    }
    const auto requests = Server.Requests();
    // Each of the two paths gives two requests: the redirect and its target.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.Headers.at("user-agent"), "Lodestar/4.7 (105)");
        EXPECT_FALSE(request.Headers.contains("accept-encoding"));
        EXPECT_EQ(request.Headers.contains("authorization"), request.LocalAddress == "127.0.0.1") << request.Target;
    }
    EXPECT_EQ(requests[1].LocalAddress, "127.0.0.2");
}

TEST_F(HttpClientTest, VerifiesTheServerCertificate) {
    Server.Route("/lm", {200, {{"Last-Modified", TestHttpDate()}}, "x"});
    // Without the CA file the certificate is refused, so no request reaches the server.
    THttpClient client(THttpClientOptions{}, Stop.get_token());
    const THttpResult result = client.Head(Server.Url("/lm", true));
    EXPECT_EQ(result.Failure, THttpFailure::hfNoAnswer);
    EXPECT_NE(result.CurlCode, 0);
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(HttpClientTest, CancelEndsAStalledTransfer) {
    Server.Route("/stall", {.GeneratedBodyBytes = 100000, .PieceBytes = 100, .StallAfterFirstPiece = true});
    THttpClient client(Options(), Stop.get_token());
    TMemoryBody body;
    auto firstPiece = body.FirstPiece.get_future();
    // The Get runs on another thread; once the first 100 bytes have arrived the stop is requested,
    // and the result is cancelled with only those bytes written.
    auto result = std::async(std::launch::async, [&] { return client.Get(Server.Url("/stall", true), body, kNoCap); });
    firstPiece.wait();
    Stop.request_stop();
    EXPECT_EQ(result.get().Failure, THttpFailure::hfCancelled);
    EXPECT_EQ(body.Bytes.size(), 100u);
}

TEST_F(HttpClientTest, AStalledTransferTimesOut) {
    Server.Route("/stall", {.GeneratedBodyBytes = 1000, .PieceBytes = 10, .StallAfterFirstPiece = true});
    THttpClientOptions options = Options();
    // With a 1-second low-speed limit, the stalled server ends the transfer as a timeout.
    options.LowSpeedTimeSeconds = 1;
    THttpClient client(options, Stop.get_token());
    TMemoryBody body;
    EXPECT_EQ(client.Get(Server.Url("/stall"), body, kNoCap).Failure, THttpFailure::hfTimeout);
}

TEST_F(HttpClientTest, NoServerIsNoAnswer) {
    THttpClient client(Options(), Stop.get_token());
    const THttpResult result = client.Head("http://127.0.0.1:1/hosts");
    EXPECT_EQ(result.Failure, THttpFailure::hfNoAnswer);
    EXPECT_EQ(result.CurlCode, 7);  // CURLE_COULDNT_CONNECT
}

}  // namespace
}  // namespace lodestar
