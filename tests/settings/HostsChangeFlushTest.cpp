/*
 * Tests whether a hosts change triggers a DNS cache flush: switching and saving always flush, a
 * restore follows the global setting, and an update or import follows the option passed in. Each
 * fixture builds a factory over temp hosts, shared and user folders with a fake flusher that
 * records every call. The threaded variant returns a task only when there is something to flush.
 */
#include "settings/HostsChangeFlush.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tasks/TaskDispatcher.h"
#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

class HostsChangeFlushTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"hosts", "shared", "user"}) std::filesystem::create_directory(FFolder.File(folder));
        // SetUp creates the folders first, so the factory finds them when it is built.
        FFactory = MakeFactory(FFlusher);
    }

    // The flusher is a parameter so that a test can also build a factory with no flusher at all.
    std::unique_ptr<TLodestarFactory> MakeFactory(std::shared_ptr<IDnsCacheFlusher> AFlusher) const {
        TPlatform platform = MakeLinuxPlatform(FFolder.File("hosts"));
        platform.DnsCacheFlusher = std::move(AFlusher);
        TDataFolders folders;
        folders.SharedData = FFolder.File("shared") + "/";
        folders.UserData = FFolder.File("user") + "/";
        return std::make_unique<TLodestarFactory>(std::move(platform), folders, "0000BEEF");
    }

    TTempFolder FFolder;
    std::shared_ptr<TFakeDnsCacheFlusher> FFlusher = std::make_shared<TFakeDnsCacheFlusher>();
    std::unique_ptr<TLodestarFactory> FFactory;
};

TEST_F(HostsChangeFlushTest, EachChangeFlushesAsItsSettingSays) {
    struct TCase {
        THostsChange Change;
        bool RestoreSetting;
        bool Option;
        bool Flushed;
    };
    // Each case gives the change, the restore setting, the option argument and whether a flush is
    // expected.
    const TCase cases[] = {
        {THostsChange::hcSwitched, false, false, true}, {THostsChange::hcSaved, false, false, true},
        {THostsChange::hcRestored, true, false, true},  {THostsChange::hcRestored, false, true, false},
        {THostsChange::hcUpdated, false, true, true},   {THostsChange::hcUpdated, true, false, false},
        {THostsChange::hcImported, false, true, true},  {THostsChange::hcImported, true, false, false},
    };
    std::size_t calls = 0;
    for (const TCase& c : cases) {
        // The trace packs change, setting and option into one number, so a failure shows which
        // case it was.
        SCOPED_TRACE(static_cast<int>(c.Change) * 4 + c.RestoreSetting * 2 + c.Option);
        FFactory->GetSettings().Global().SetFlushDNSAfterRestoreBackup(c.RestoreSetting);
        const auto result = FlushAfterHostsChange(*FFactory, c.Change, c.Option);
        EXPECT_EQ(result.has_value(), c.Flushed);
        calls += c.Flushed;
        // The fake's call count grows only in the flushing cases.
        ASSERT_EQ(FFlusher->Calls().size(), calls);
        if (c.Flushed) {
            // The result carries the flusher's report lines.
            EXPECT_EQ(result->Lines(), std::vector<std::string>{"systemd-resolved: flushed"});
        }
    }
    // Nobody is ever asked for rights.
    for (const bool elevate : FFlusher->Calls()) EXPECT_FALSE(elevate);
}

TEST_F(HostsChangeFlushTest, TheGuiThreadsFlushRunsAsATaskAndNothingWithoutAFlusher) {
    const auto dispatcher = std::make_shared<TQueueDispatcher>();
    FFactory->GetSettings().Global().SetFlushDNSAfterRestoreBackup(false);
    // With the restore setting off, a restore needs no flush, so no task is started.
    EXPECT_EQ(StartFlushAfterHostsChange(*FFactory, THostsChange::hcRestored, dispatcher), nullptr);
    {
        const auto task = StartFlushAfterHostsChange(*FFactory, THostsChange::hcSwitched, dispatcher);
        ASSERT_NE(task, nullptr);
    }  // destroying the task waits for the flush
    // Exactly one call was made, by the finished task, and it did not ask for elevation.
    EXPECT_EQ(FFlusher->Calls(), std::vector<bool>{false});

    const auto bare = MakeFactory(nullptr);
    // Without a flusher, even a switch yields no result and no task.
    EXPECT_FALSE(FlushAfterHostsChange(*bare, THostsChange::hcSwitched).has_value());
    EXPECT_EQ(StartFlushAfterHostsChange(*bare, THostsChange::hcSwitched, dispatcher), nullptr);
}

}  // namespace
}  // namespace lodestar
