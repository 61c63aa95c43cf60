// A backup is the way back after a bad change: a process killed at any moment while creating
// backups must never leave a file under a backup's name that is not a whole backup.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "backup/BackupRestore.h"
#include "backup/BackupTesting.h"
#include "backup/CompressedBackup.h"
#include "support/ClockTesting.h"
#include "support/KillTesting.h"

namespace lodestar {
namespace {

// Creates backups one second apart until killed, telling the parent of each through APipe.
[[noreturn]] void CreateBackupsForever(const TPlatform& APlatform, const std::string& AFolder,
                                       const std::string& AHosts, std::int64_t AStart, int APipe) {
    std::error_code error;
    for (std::int64_t second = 0;; ++second) {
        SetVellClock(std::make_shared<TFixedClock>(AStart + second * 1000));
        CreateCompressedBackup(APlatform, AFolder, AHosts, {{".updater_info.json", "{}"}}, {}, error);
        if (write(APipe, "+", 1) != 1) _exit(1);
    }
}

TEST(BackupKill, KilledAtAnyMomentEveryBackupIsWhole) {
    const TTempFolder memory(std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                       : std::filesystem::temp_directory_path());
    const std::string folder = memory.Path().string() + "/backups/";
    std::string hosts = "127.0.0.1 localhost\n";
    for (int line = 0; line < 2000; ++line) hosts += "0.0.0.0 host" + std::to_string(line) + ".example\n";
    const std::string hostsFile = memory.Write("hosts", hosts);
    const TPlatform platform = MakeLinuxPlatform(memory.Path().string());

    // One backup before the forks, so that the kills fall on the work and not on its start-up.
    {
        FixedClock clock(1'600'000'000'000);
        std::error_code error;
        ASSERT_TRUE(CreateCompressedBackup(platform, folder, hostsFile, {}, {}, error)) << error.message();
    }
    std::mt19937 random(20261213);
    // The kill falls after the child has made none to two backups, at a random moment of the
    // next one: however busy the machine, the kills spread over the work.
    std::uniform_int_distribution<int> madeBefore(0, 2);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    constexpr int kKills = 120;
    for (int kill = 0; kill < kKills; ++kill) {
        TKilledChild child([&](int AReports) {
            CreateBackupsForever(platform, folder, hostsFile, 1'700'000'000'000 + kill * 100'000'000LL, AReports);
        });
        ASSERT_TRUE(child.WaitForSteps(madeBefore(random)));
        ASSERT_TRUE(child.KillAfter(std::chrono::microseconds(delayMicroseconds(random))));
    }

    TBackupContext context;
    context.Platform = platform;
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;  // a working file the kill left; never a backup
        SCOPED_TRACE(name);
        ASSERT_TRUE(name.starts_with("hosts_") && name.ends_with(".hbz"));
        const TBackupInfo info(entry.path().string(), context);
        ASSERT_EQ(info.BackupType(), bakCompressed);
        std::string restored;
        ASSERT_EQ(RestoreBackup(info, context, [&](std::string_view APiece) { return restored.append(APiece), true; },
                                nullptr),
                  TBackupReadResult::brrSuccess);
        ASSERT_TRUE(restored == hosts);
        ++backups;
    }
    EXPECT_GT(backups, kKills / 2);  // two of three children made one or more of their own
}

}  // namespace
}  // namespace lodestar
