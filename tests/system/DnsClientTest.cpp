// The service wrapper, the service functions and the controller over the fake service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/fake/FakeServiceControl.h"
#include "support/TempFolder.h"
#include "system/DnsClientController.h"
#include "system/DnsClientService.h"

namespace lodestar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

class DnsClientTest : public ::testing::Test {
  protected:
    DnsClientTest() { Root.Write("etc/resolv.conf", ""); }

    // Sleeps that only count, so that waits cost nothing.
    TServiceSleep CountingSleep() {
        return [this](std::chrono::milliseconds, std::stop_token) { ++Sleeps; };
    }

    std::unique_ptr<TDNSClientController> Controller(TServiceSleep sleep = {}) {
        auto controller = std::make_unique<TDNSClientController>(Dispatcher, Control, Root.Path().string(),
                                                                 sleep ? sleep : CountingSleep());
        controller->OnBeginAction = [this](TDNSClientController&, TDNSClientServiceAction action) {
            Events.push_back("begin " + std::to_string(action));
        };
        controller->OnActionResult = [this](TDNSClientController&, TDNSClientServiceState state,
                                            TVellServiceStartType startType) {
            Events.push_back("result " + std::to_string(state) + " " + std::to_string(startType));
        };
        controller->OnError = [this](TDNSClientController&, const std::string& error) {
            Events.push_back("error " + error);
        };
        return controller;
    }

    void Finish(TDNSClientController& controller) {
        EXPECT_TRUE(Dispatcher->RunUntil([&] { return !controller.Busy(); }, 10s));
    }

    TTempFolder Root;
    std::shared_ptr<TFakeServiceControl> Control = std::make_shared<TFakeServiceControl>();
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::vector<std::string> Events;
    int Sleeps = 0;
};

TEST_F(DnsClientTest, WaitingForAStateThatNeverComesPollsElevenTimes) {
    Control->Set({.IgnoresStop = true});
    TVellServiceManager manager(Control, CountingSleep());
    ASSERT_TRUE(manager.OpenServiceManager(""));
    ASSERT_TRUE(manager.OpenService(kDnsCacheServiceName));
    EXPECT_EQ(manager.ServiceStop(), srSucceeded);
    EXPECT_EQ(manager.WaitForStatus(ssStopped, 10), srTimeout);
    const std::vector<std::string> calls = Control->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "status"), 11);
    EXPECT_EQ(Sleeps, 10);
    EXPECT_EQ(manager.WaitWhileStatus(ssStopped, 10), srSucceeded);
    EXPECT_EQ(manager.ServicePause(), srFailed);
    TVellServiceManager remote(Control, CountingSleep());
    EXPECT_FALSE(remote.OpenServiceManager("server"));
}

TEST_F(DnsClientTest, ServiceStatesMapToClientStates) {
    const std::pair<TServiceStatus, TDNSClientServiceState> cases[] = {
        {ssUnknown, dcsUnknown},       {ssStopped, dcsStopped},       {ssStartPending, dcsStopped},
        {ssStopPending, dcsRunning},   {ssRunning, dcsRunning},       {ssPausePending, dcsRunning},
        {ssContinuePending, dcsPaused}, {ssPaused, dcsPaused},        {TServiceStatus(8), dcsUnknown},
    };
    for (const auto& [status, state] : cases) EXPECT_EQ(DNSClientServiceStateOf(status), state) << status;

    Control->Set({.Status = ssPausePending});
    EXPECT_TRUE(IsDNSCacheServiceRunning(Control));
    Control->Set({.Status = ssStopped});
    EXPECT_FALSE(IsDNSCacheServiceRunning(Control));
    Control->Set({.Name = ""});
    EXPECT_FALSE(IsDNSCacheServiceRunning(Control));
    EXPECT_FALSE(IsDnsClientServiceAutoStart(Control));
}

TEST_F(DnsClientTest, FlushReportsTheTrueOutcomeWhenWaiting) {
    auto flusher = std::make_shared<TFakeDnsCacheFlusher>();
    EXPECT_TRUE(FlushDNSCache(flusher, false, true));
    flusher->SetResult({{{"nscd", dfsRefused, "no"}}});
    EXPECT_FALSE(FlushDNSCache(flusher, true, true));
    EXPECT_THAT(flusher->Calls(), ElementsAre(false, true));
}

TEST_F(DnsClientTest, DisablingStopsThenDisablesUnlessResolvedServesEveryLookup) {
    std::string error;
    EXPECT_TRUE(DisableDnsClientService(Control, Root.Path().string(), 10, error, CountingSleep()));
    EXPECT_THAT(Control->Calls(), ElementsAre("start-type", "stop", "status", "set-start-type 1"));
    EXPECT_EQ(Control->Get().StartType, sstDisabled);
    EXPECT_FALSE(DisableDnsClientService(Control, Root.Path().string(), 10, error, CountingSleep()));
    EXPECT_EQ(error, "The service is already disabled.");

    Control->Set({});
    Root.Write("etc/resolv.conf", "# stub\nnameserver 127.0.0.53\noptions edns0 trust-ad\n");
    EXPECT_FALSE(DisableDnsClientService(Control, Root.Path().string(), 10, error, CountingSleep()));
    EXPECT_THAT(error, HasSubstr("would stop all name resolution"));
    EXPECT_EQ(Control->Get().StartType, sstAuto);
    Control->Set({.Name = "nscd"});  // the stub matters only for resolved itself
    EXPECT_TRUE(DisableDnsClientService(Control, Root.Path().string(), 10, error, CountingSleep()));
}

TEST_F(DnsClientTest, ControllerReportsTheStateAndIgnoresASecondRequest) {
    auto controller = Controller();
    controller->Refresh();
    controller->Refresh();
    Finish(*controller);
    EXPECT_THAT(Events, ElementsAre("begin 0", "result 2 3"));
}

TEST_F(DnsClientTest, ControllerActions) {
    struct {
        TFakeService Service;
        void (TDNSClientController::*Action)();
        std::vector<std::string> Events;
        std::vector<std::string> Changes;
    } const cases[] = {
        {{}, &TDNSClientController::DisableService, {"begin 4", "result 1 1"}, {"stop", "set-start-type 1"}},
        {{}, &TDNSClientController::EnableService, {"begin 5", "result 2 3"}, {}},
        {{.Status = ssStopped, .StartType = sstManual},
         &TDNSClientController::EnableService,
         {"begin 5", "result 2 3"},
         {"set-start-type 3", "start"}},
        {{}, &TDNSClientController::StopService, {"begin 2", "result 1 3"}, {"stop"}},
        {{.FullAccess = false}, &TDNSClientController::StopService, {"begin 2", "result 2 3"}, {}},
        {{.ChangeError = "Administrator rights are needed to change nscd."},
         &TDNSClientController::StopService,
         {"begin 2", "error Administrator rights are needed to change nscd."},
         {"stop"}},
        {{}, &TDNSClientController::ResumeService, {"begin 3", "error The service cannot be paused."}, {}},
        {{.ReadError = "Connection refused"}, &TDNSClientController::Refresh, {"begin 0", "error Connection refused"}, {}},
        {{.Name = ""}, &TDNSClientController::Refresh, {"begin 0", "error No DNS caching service is installed."}, {}},
    };
    for (const auto& c : cases) {
        Control = std::make_shared<TFakeServiceControl>();
        Control->Set(c.Service);
        Events.clear();
        auto controller = Controller();
        (controller.get()->*c.Action)();
        Finish(*controller);
        EXPECT_EQ(Events, c.Events);
        std::vector<std::string> changes;
        for (const std::string& call : Control->Calls())
            if (call != "status" && call != "start-type") changes.push_back(call);
        EXPECT_EQ(changes, c.Changes);
    }
}

TEST_F(DnsClientTest, ControllerRefusesToDisableResolvedBehindItsStub) {
    Root.Write("etc/resolv.conf", "nameserver 127.0.0.53\n");
    auto controller = Controller();
    controller->DisableService();
    Finish(*controller);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_THAT(Events[1], HasSubstr("would stop all name resolution"));
    EXPECT_EQ(Control->Get().StartType, sstAuto);
}

TEST_F(DnsClientTest, ControllerDestroyedWhileBusyStopsItsWorker) {
    Control->Set({.IgnoresStop = true});
    std::atomic<bool> waiting = false;
    auto controller = Controller([&](std::chrono::milliseconds, std::stop_token stop) {
        waiting = true;
        RealServiceSleep()(1h, stop);
    });
    controller->StopService();
    while (!waiting) std::this_thread::sleep_for(1ms);
    controller.reset();
    Dispatcher->DrainPending();
    EXPECT_THAT(Events, ElementsAre("begin 2"));
}

}  // namespace
}  // namespace lodestar
