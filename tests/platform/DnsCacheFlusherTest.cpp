// The Linux flusher against fake services on a private bus and a fake nscd on a temporary socket.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/linux/LinuxPlatform.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TDnsCacheFlushOutcome Cache(const TDnsCacheFlushResult& result, const std::string& name) {
    for (const TDnsCacheFlushOutcome& cache : result.Caches)
        if (cache.Name == name) return cache;
    ADD_FAILURE() << "no outcome for " << name;
    return {};
}

class DnsCacheFlusherTest : public ::testing::Test {
  protected:
    TLinuxDnsCacheOptions Options() const {
        TLinuxDnsCacheOptions options;
        options.SystemBus = Bus.AsSystemBus();
        options.NscdSocket = Folder.File("nscd.socket");
        options.IsRoot = true;
        return options;
    }
    TDnsCacheFlushResult Flush(bool elevate) { return MakeLinuxDnsCacheFlusher(Options())->FlushDnsCaches(elevate); }

    TTempFolder Folder;
    TPrivateBus Bus;
};

TEST_F(DnsCacheFlusherTest, ResolvedAnswersBecomeOutcomes) {
    struct {
        TFakeAnswer Answer;
        bool Elevate;
        TDnsCacheFlushState Expected;
        const char* Message;
    } const cases[] = {
        {fanAllow, false, dfsFlushed, ""},
        {fanAllowOnlyInteractive, false, dfsRefused, "InteractiveAuthorizationRequired"},
        {fanAllowOnlyInteractive, true, dfsFlushed, ""},
        {fanRefuse, true, dfsRefused, "Access denied (org.freedesktop.DBus.Error.AccessDenied)"},
        {fanFail, false, dfsFailed, "Something broke"},
        {fanSilent, false, dfsFailed, ""},  // the time-out
    };
    TFakeBusServices services(Bus.Address());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.Answer << ", elevate " << c.Elevate);
        services.SetAnswer(c.Answer);
        const TDnsCacheFlushResult result = Flush(c.Elevate);
        const TDnsCacheFlushOutcome resolved = Cache(result, "systemd-resolved");
        EXPECT_EQ(resolved.State, c.Expected);
        EXPECT_THAT(resolved.Message, HasSubstr(c.Message));
        EXPECT_EQ(resolved.Message.empty(), c.Expected == dfsFlushed);
        EXPECT_EQ(result.Succeeded(), c.Expected == dfsFlushed);
    }
}

TEST_F(DnsCacheFlusherTest, NothingRunningIsNothingToFlush) {
    // Services without owners: calls go out without auto-start, so nothing is started either.
    TFakeBusServices services(Bus.Address(), {.Resolved = false, .Systemd = false, .PolicyKit = false,
                                              .Notifications = false});
    const TDnsCacheFlushResult result = Flush(true);
    EXPECT_TRUE(result.NoneRunning());
    EXPECT_TRUE(result.Succeeded());
    EXPECT_THAT(result.Lines(), ElementsAre(kNothingToFlushText));
    EXPECT_THAT(services.Calls(), IsEmpty());
}

TEST_F(DnsCacheFlusherTest, NoBusAtAllIsNotRunning) {
    TLinuxDnsCacheOptions options = Options();
    options.SystemBus.Address = "unix:path=" + Folder.File("no-bus");
    const TDnsCacheFlushResult result = MakeLinuxDnsCacheFlusher(options)->FlushDnsCaches(false);
    EXPECT_TRUE(result.NoneRunning());
    EXPECT_TRUE(result.Succeeded());
}

TEST_F(DnsCacheFlusherTest, DnsmasqIsReloadedOnlyWhenActive) {
    TFakeBusServices services(Bus.Address(), {.Resolved = false});
    services.SetUnit("dnsmasq.service", {.ActiveState = "inactive"});
    EXPECT_EQ(Cache(Flush(false), "dnsmasq").State, dfsNotRunning);
    EXPECT_THAT(services.Calls(), ElementsAre("LoadUnit dnsmasq.service"));

    services.ClearCalls();
    services.SetUnit("dnsmasq.service", {.ActiveState = "active"});
    const TDnsCacheFlushResult result = Flush(false);
    EXPECT_EQ(Cache(result, "dnsmasq").State, dfsFlushed);
    EXPECT_THAT(services.Calls(), ElementsAre("LoadUnit dnsmasq.service", "ReloadUnit dnsmasq.service"));
    EXPECT_THAT(result.Lines(), ElementsAre("systemd-resolved: not running", "nscd: not running", "dnsmasq: flushed"));

    services.SetAnswer(fanRefuse);
    EXPECT_EQ(Cache(Flush(false), "dnsmasq").State, dfsRefused);
}

// A stand-in nscd: takes one request on a socket, checks it and answers with the given bytes.
class TFakeNscd {
  public:
    TFakeNscd(const std::string& path, std::string answer) {
        FListener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(FListener, 1), 0);
        FThread = std::thread([this, answer = std::move(answer)] {
            int peer = accept(FListener, nullptr, nullptr);
            if (peer < 0) return;
            char request[18] = {};
            std::size_t got = 0;
            while (got < sizeof(request)) {
                ssize_t n = recv(peer, request + got, sizeof(request) - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            FRequest.assign(request, got);
            send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(peer);
        });
    }
    ~TFakeNscd() {
        shutdown(FListener, SHUT_RDWR);
        FThread.join();
        close(FListener);
    }
    // What the client sent, once the client has finished.
    const std::string& Request() const { return FRequest; }

  private:
    int FListener = -1;
    std::thread FThread;
    std::string FRequest;
};

std::string Int32Bytes(std::int32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

TEST_F(DnsCacheFlusherTest, NscdAnswersBecomeOutcomes) {
    TFakeBusServices services(Bus.Address(), {.Resolved = false, .Systemd = false});
    struct {
        std::string Answer;
        TDnsCacheFlushState Expected;
    } const cases[] = {
        {Int32Bytes(0), dfsFlushed},
        {Int32Bytes(EPERM), dfsRefused},
        {Int32Bytes(0).substr(0, 2), dfsFailed},  // a short answer
    };
    const std::string expectedRequest = Int32Bytes(2) + Int32Bytes(10) + Int32Bytes(6) + std::string("hosts\0", 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        std::filesystem::remove(Options().NscdSocket);
        std::string request;
        TDnsCacheFlushOutcome nscd;
        {
            TFakeNscd server(Options().NscdSocket, c.Answer);
            nscd = Cache(Flush(false), "nscd");
            request = server.Request();
        }
        EXPECT_EQ(nscd.State, c.Expected);
        EXPECT_EQ(request, expectedRequest);
        EXPECT_EQ(nscd.Message.empty(), c.Expected == dfsFlushed);
    }
}

TEST_F(DnsCacheFlusherTest, NscdRefusesOthersThanRootWithoutBeingAsked) {
    TFakeBusServices services(Bus.Address(), {.Resolved = false, .Systemd = false});
    std::string request;
    TDnsCacheFlushOutcome nscd;
    {
        TFakeNscd server(Options().NscdSocket, Int32Bytes(0));
        TLinuxDnsCacheOptions options = Options();
        options.IsRoot = false;
        nscd = Cache(MakeLinuxDnsCacheFlusher(options)->FlushDnsCaches(false), "nscd");
        request = server.Request();
    }
    EXPECT_EQ(nscd.State, dfsRefused);
    EXPECT_THAT(nscd.Message, HasSubstr("administrator"));
    EXPECT_THAT(request, IsEmpty());
}

}  // namespace
}  // namespace lodestar
