/*
 * Checks TGenericNotificationsList, which keeps, for each event id, an ordered list of handlers
 * keyed by owner and method name. The fixture registers handlers that record their method name and
 * can run one extra action, so the tests can see call order and handlers that change the list
 * while an event is being triggered.
 */
#include "lib/notifications/GenericNotifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lodestar {
namespace {

using ::testing::ElementsAre;

class GenericNotificationsTest : public ::testing::Test {
  protected:
    // The lambda captures method and extra by value so they outlive this call, and extra is run
    // with a null sender.
    void Subscribe(const void* owner, const std::string& method, TSimpleNotificationEvent extra = {}) {
        List.RegisterEvent(kNotifyDnsClientStateChanged,
                           {owner, method, [this, method, extra](const void*) {
                                Called.push_back(method);
                                if (extra) extra(nullptr);
                            }});
    }

    TGenericNotificationsList List;
    std::vector<std::string> Called;
    int A = 0, B = 0, C = 0;
};

TEST_F(GenericNotificationsTest, RegistrationOrderOnceEachAndNotTheTrigger) {
    Subscribe(&A, "OnA");
    Subscribe(&A, "OnA");  // the same owner and method: kept once
    Subscribe(&B, "OnB");
    // The same owner with another method name is a separate entry.
    Subscribe(&A, "OnA2");
    List.TriggerEvent(kNotifyDnsClientStateChanged, nullptr);
    EXPECT_THAT(Called, ElementsAre("OnA", "OnB", "OnA2"));
    Called.clear();
    // A sender's own handlers are skipped: passing &A leaves out both OnA and OnA2.
    List.TriggerEvent(kNotifyDnsClientStateChanged, &A);
    EXPECT_THAT(Called, ElementsAre("OnB"));
    Called.clear();
    // An id that has no registrations triggers nothing.
    List.TriggerEvent(99, nullptr);
    EXPECT_TRUE(Called.empty());
}

TEST_F(GenericNotificationsTest, TheLastUnregistrationDropsTheEntry) {
    Subscribe(&A, "OnA");
    Subscribe(&B, "OnB");
    List.UnregisterEvents(kNotifyDnsClientStateChanged, &A);
    // The entry stays while one handler is left, and Find returns null only after the last one is
    // removed.
    ASSERT_NE(List.Find(kNotifyDnsClientStateChanged), nullptr);
    EXPECT_EQ(List.Find(kNotifyDnsClientStateChanged)->Count(), 1u);
    List.UnregisterEvents(kNotifyDnsClientStateChanged, &B);
    EXPECT_EQ(List.Find(kNotifyDnsClientStateChanged), nullptr);
    List.TriggerEvent(kNotifyDnsClientStateChanged, nullptr);
    EXPECT_TRUE(Called.empty());
}

TEST_F(GenericNotificationsTest, HandlersMayUnregisterThemselvesAndOthers) {
    // A removes itself, and B removes C before C's turn comes; on the second trigger only B is
    // left.
    Subscribe(&A, "OnA", [this](const void*) { List.UnregisterEvents(kNotifyDnsClientStateChanged, &A); });
    Subscribe(&B, "OnB", [this](const void*) { List.UnregisterEvents(kNotifyDnsClientStateChanged, &C); });
    Subscribe(&C, "OnC");  // gone before its turn: not called
    List.TriggerEvent(kNotifyDnsClientStateChanged, nullptr);
    EXPECT_THAT(Called, ElementsAre("OnA", "OnB"));
    Called.clear();
    List.TriggerEvent(kNotifyDnsClientStateChanged, nullptr);
    EXPECT_THAT(Called, ElementsAre("OnB"));
}

}  // namespace
}  // namespace lodestar
