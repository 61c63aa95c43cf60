// A backup is the way back after a bad change: a process killed at any moment while creating
// backups must never leave a file under a backup's name that is not a whole backup.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "backup/BackupRestore.h"
#include "backup/BackupTesting.h"
#include "backup/CompressedBackup.h"
#include "support/ClockTesting.h"

namespace lodestar {
namespace {

[[noreturn]] void CreateBackupsForever(const TPlatform& APlatform, const std::string& AFolder,
                                       const std::string& AHosts, std::int64_t AStart) {
    std::error_code error;
    for (std::int64_t second = 0;; ++second) {
        SetVellClock(std::make_shared<TFixedClock>(AStart + second * 1000));
        CreateCompressedBackup(APlatform, AFolder, AHosts, {{".updater_info.json", "{}"}}, {}, error);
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
    std::uniform_int_distribution<int> delayMicroseconds(0, 50000);
    constexpr int kKills = 120;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) CreateBackupsForever(platform, folder, hostsFile, 1'700'000'000'000 + kill * 100'000'000LL);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    TBackupContext context;
    context.Platform = platform;
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tmp")) continue;  // a working file the kill left; never a backup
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
    EXPECT_GT(backups, 1);  // the children made backups of their own
}

}  // namespace
}  // namespace lodestar
