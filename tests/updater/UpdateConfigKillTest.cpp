// update.cfg holds every source the user set up: a process killed at any moment while saving it
// must leave a file that reads back as the version before the save or the one being written.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "support/KillTesting.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

constexpr std::string_view kSourceId = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Saves version 1, 2, 3 … of the configuration (the version in the source's hash) until
// killed, telling the parent of each finished save through APipe.
[[noreturn]] void SaveForever(TUpdateManager& AManager, int AChild, int APipe) {
    TUpdateSource* source = AManager.FindUpdate(*TGuid::Parse(kSourceId));
    for (int version = 1;; ++version) {
        source->SetHash(std::to_string(AChild) + ":" + std::to_string(version));
        if (!AManager.SaveConfig()) _exit(1);
        if (write(APipe, "+", 1) != 1) _exit(1);
    }
}

TEST(UpdateConfigKill, KilledAtAnyMomentTheFileReadsBack) {
    // Memory-backed, so that the syncs of thousands of saves cost no disk time.
    const bool shm = std::filesystem::is_directory("/dev/shm");
    TUpdaterFolders folders;
    const TTempFolder memory(shm ? "/dev/shm" : std::filesystem::temp_directory_path());
    const std::string shared = memory.File("shared") + "/";
    std::filesystem::create_directory(shared);
    const auto makeManager = [&] {
        auto manager = std::make_unique<TUpdateManager>(
            "update.cfg", shared, folders.User(), true,
            TUpdateManagerServices{folders.Dispatcher, {}, folders.Access, std::string(kTestPassphrase),
                                   std::string(kTestMachineId)});
        LoadOfficialUpdateSources(*manager);
        return manager;
    };
    {
        auto manager = makeManager();
        // Enough sources that a save is more than one write.
        for (int i = 0; i < 40; ++i)
            manager->Add(i == 0 ? *TGuid::Parse(kSourceId) : TGuid::Create(), "List " + std::to_string(i),
                         "https://lists.example/" + std::to_string(i), "", false, "");
        ASSERT_TRUE(manager->SaveConfig());
    }

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> savedBefore(1, 3);
    std::uniform_int_distribution<int> delayMicroseconds(0, 2000);
    constexpr int kKills = 120;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        auto manager = makeManager();
        ASSERT_TRUE(manager->Reload());
        ASSERT_EQ(manager->Count(), 48);
        TKilledChild child([&](int AReports) { SaveForever(*manager, kill, AReports); });
        // The child is in its loop once it reported a save; the kill falls somewhere in a later one.
        ASSERT_TRUE(child.WaitForSteps(savedBefore(random)));
        ASSERT_TRUE(child.KillAfter(std::chrono::microseconds(delayMicroseconds(random))));
        const int finished = child.Steps();

        // The last finished save, or the one the kill interrupted once its rename was done.
        auto reread = makeManager();
        ASSERT_TRUE(reread->Reload());
        ASSERT_FALSE(std::filesystem::exists(shared + "update.cfg.bad"));
        ASSERT_EQ(reread->Count(), 48);
        const std::string hash = reread->FindUpdate(*TGuid::Parse(kSourceId))->Hash();
        const std::string prefix = std::to_string(kill) + ":";
        ASSERT_TRUE(hash == prefix + std::to_string(finished) || hash == prefix + std::to_string(finished + 1))
            << hash << " after " << finished << " saves";
    }
}

}  // namespace
}  // namespace lodestar
