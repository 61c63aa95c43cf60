// The hosts file must survive a process killed at any moment of a save or a switch, and a
// reader must never find it missing: the resolver of every other process reads it at any time.

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/HostsFileManager.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/KillTesting.h"
#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

// The user's versions of the hosts file.
std::vector<std::string> UserVersions() {
    std::vector<std::string> versions;
    for (int version = 0; version < 3; ++version) {
        std::string text = "127.0.0.1 localhost\n";
        for (int line = 0; line < 300; ++line) {
            text += "0.0.0.0 host" + std::to_string(line) + ".v" + std::to_string(version) + ".example\n";
        }
        versions.push_back(text);
    }
    return versions;
}

// Switches the hosts file off and on and saves the versions in turn into the active file,
// until it is killed, telling each finished step with a byte on AProgress; after step
// APauseAfter (0: never) it waits for its kill there. Everything is set up before the fork, so
// that the moments of the kills spread over the work and not over the start of a process.
[[noreturn]] void SwitchAndSaveForever(const TPlatform& platform, THostsFileManager& manager,
                                       const std::vector<std::unique_ptr<THostsItemList>>& versions,
                                       std::size_t firstVersion, int AProgress, int APauseAfter) {
    int steps = 0;
    const auto stepDone = [&] {
        if (write(AProgress, "+", 1) != 1) _exit(1);
        if (++steps == APauseAfter)
            for (;;) pause();
    };
    std::error_code error;
    for (std::size_t turn = firstVersion;; ++turn) {
        if (!manager.SetState(manager.GetEnabled() ? hfsDisabled : hfsEnabled, error)) _exit(1);
        stepDone();
        THostsFileWriter(platform, versions[turn % versions.size()].get())
            .SaveToFile(manager.HostsFile(), TFileEncoding::feUtf8NoMark);
        stepDone();
    }
}

// A folder in memory where the system has one: a process kill does not depend on the disk, and
// without its waits the child gets through every step of a switch between two kills.
std::filesystem::path MemoryFolder() {
    return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
}

bool Parses(const std::string& file) {
    THostsItemList list;
    return THostsFileDefaultReader(&list).LoadFromFile(file);
}

TEST(HostsFileKill, KilledAtAnyMomentTheHostsFileStaysWhole) {
    const TTempFolder folder(MemoryFolder());
    const auto versions = UserVersions();
    const std::string hosts = folder.File("hosts");
    const std::string disabled = folder.File("hosts.elz");
    const std::string placeholder =
        Joined(MakeLinuxPlatform(folder.Path().string()).HostsTexts->PlaceholderLines());
    folder.Write("hosts", versions[0]);
    const std::set<std::string> userVersions(versions.begin(), versions.end());
    // Every version parses, so a file equal to one of them does too; comparing bytes keeps the
    // parent small, and so each fork quick.
    for (const auto& version : versions) ASSERT_TRUE(Parses(folder.Write("version", version)));
    ASSERT_TRUE(Parses(folder.Write("version", placeholder)));
    std::filesystem::remove(folder.File("version"));

    const TPlatform platform = MakeLinuxPlatform(folder.Path().string());
    THostsFileManager manager(platform);
    std::vector<std::unique_ptr<THostsItemList>> lists;
    for (const auto& version : versions) {
        lists.push_back(std::make_unique<THostsItemList>());
        THostsFileDefaultReader(lists.back().get()).LoadFromString(version);
    }

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 25000);
    std::uniform_int_distribution<int> stepsBefore(1, 4);
    constexpr int kKills = 200;
    int killedWhileRunning = 0;
    std::set<std::string> statesSeen;
    for (int kill = 0; kill < kKills; ++kill) {
        // Every other kill lands between two steps, after a switch or a save the child told of:
        // then both ends of a switch are seen however slow the machine is. The others land at
        // any moment.
        const int pauseAfter = kill % 2 == 0 ? stepsBefore(random) : 0;
        TKilledChild child(
            [&](int AProgress) { SwitchAndSaveForever(platform, manager, lists, kill, AProgress, pauseAfter); });
        ASSERT_TRUE(child.WaitForSteps(pauseAfter));
        killedWhileRunning += child.KillAfter(
            pauseAfter > 0 ? std::chrono::microseconds(0) : std::chrono::microseconds(delayMicroseconds(random)));

        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::string enabledBytes = ReadFileBytes(hosts);
        const bool isDisabled = std::filesystem::exists(disabled);
        if (isDisabled) {
            // The user's entries are in the disabled file; the enabled one may still hold them.
            ASSERT_TRUE(userVersions.contains(ReadFileBytes(disabled)));
            ASSERT_TRUE(enabledBytes == placeholder || userVersions.contains(enabledBytes));
        } else {
            ASSERT_TRUE(userVersions.contains(enabledBytes));
        }
        statesSeen.insert(isDisabled ? (enabledBytes == placeholder ? "disabled" : "disabling") : "enabled");
    }
    EXPECT_EQ(killedWhileRunning, kKills);
    // Between the copy of the entries and the placeholder ("disabling") lies a short moment only.
    EXPECT_TRUE(statesSeen.contains("enabled") && statesSeen.contains("disabled"));
}

TEST(HostsFileKill, ReadersNeverFindTheEnabledFileMissing) {
    TTempFolder folder;
    const std::string hosts = folder.File("hosts");
    const std::string user = UserVersions()[0];
    folder.Write("hosts", user);
    THostsFileManager manager(MakeLinuxPlatform(folder.Path().string()));
    const std::string placeholder =
        Joined(MakeLinuxPlatform(folder.Path().string()).HostsTexts->PlaceholderLines());

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> missing{0};
    std::atomic<int> foreign{0};
    std::thread reader([&] {
        while (!done) {
            std::ifstream in(hosts, std::ios::binary);
            if (!in) {
                ++missing;
                continue;
            }
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str() != user && bytes.str() != placeholder) ++foreign;
            ++reads;
        }
    });
    std::error_code error;
    for (int toggle = 0; toggle < 100; ++toggle) {
        if (!manager.SetState(toggle % 2 == 0 ? hfsDisabled : hfsEnabled, error)) break;
    }
    done = true;
    reader.join();
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(foreign, 0);
    EXPECT_GT(reads, 100);
}

}  // namespace
}  // namespace lodestar
