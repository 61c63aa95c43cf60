/*
 * Drives TBackupManagerModel over a temporary backup folder, with recorded prompts and a recorded
 * updater link, checking what the backup window shows and does. Each test writes backup files
 * first; then Open builds the model on a fresh hosts manager and starts it. Loads of a selected
 * backup run as tasks on FDispatcher, which WaitForLoad runs until the model stops loading. The
 * recorders keep every question asked and every updater call, so a test can assert both the
 * effects of the answers and how often each step ran.
 */
#include "backup/BackupManagerModel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "backup/BackupTesting.h"
#include "backup/CompressedBackup.h"
#include "backup/LegacyBackup.h"
#include "support/ClockTesting.h"

namespace lodestar {
namespace {

using backuptest::TBackupFolders;

// The hosts text every test starts from, which restore tests compare against.
constexpr std::string_view kCurrentHosts = "127.0.0.1 localhost\n";

struct TRecordedPrompts final : IBackupPrompts {
    bool ConfirmDelete(std::size_t ACount) override {
        DeleteCounts.push_back(ACount);
        // Answer serves both the delete and the restore confirmation.
        return Answer;
    }
    bool ConfirmRestore() override { return Answer; }
    bool AskRetry(const std::string& AAction) override {
        RetryActions.push_back(AAction);
        // OnRetry lets a test look at the files at the moment a retry is asked.
        if (OnRetry) OnRetry();
        return RetryAnswer;
    }
    // Errors get an "error: " prefix, so one list tells them apart from information.
    void ShowError(const std::string& AText) override { Messages.push_back("error: " + AText); }
    void ShowInformation(const std::string& AText) override { Messages.push_back(AText); }

    bool Answer = true;
    bool RetryAnswer = true;
    std::function<void()> OnRetry;
    std::vector<std::size_t> DeleteCounts;
    std::vector<std::string> RetryActions;
    std::vector<std::string> Messages;
};

struct TRecordedUpdaterLink final : IBackupUpdaterLink {
    // A fixed export, so created backups always carry updater information.
    std::optional<std::string> ExportInstalledSources() override { return "{\"sources\": []}"; }
    bool ImportSources(const std::string& AUpdaterInfo) override {
        Imported.push_back(AUpdaterInfo);
        return ImportAnswer;
    }
    void ResetInstalledFlags() override { ++Resets; }
    // Counts saves and always reports success.
    bool SaveConfiguration() override { return ++Saves, true; }

    bool ImportAnswer = true;
    std::vector<std::string> Imported;
    int Resets = 0;
    int Saves = 0;
};

class BackupManagerModel : public ::testing::Test {
  protected:
    TBackupFolders F;
    // UTC, so backup names built from a time do not depend on the machine's zone.
    TimeZone FZone{"UTC"};
    std::shared_ptr<TQueueDispatcher> FDispatcher = std::make_shared<TQueueDispatcher>();
    TRecordedPrompts FPrompts;
    std::shared_ptr<TRecordedUpdaterLink> FUpdater = std::make_shared<TRecordedUpdaterLink>();
    std::shared_ptr<THostsFileManager> FHostsFile;
    std::unique_ptr<TBackupManagerModel> FModel;

    void SetUp() override { F.Folder.Write("hosts", kCurrentHosts); }

    void Open(TBackupManagerModelOptions AOptions = {}) {
        // A new hosts manager on each Open, passed as both hosts arguments of the model.
        FHostsFile = std::make_shared<THostsFileManager>(F.Platform);
        FModel = std::make_unique<TBackupManagerModel>(std::make_unique<TBackupManager>(F.BackupFolder(), F.Context),
                                                       FHostsFile, FHostsFile, FDispatcher, FPrompts, FUpdater,
                                                       AOptions);
        // Rows are there once Open returns; the tests read Names() straight after it.
        FModel->Start();
    }
    // A compressed backup of AHosts dated AUnixSeconds.
    std::string Backup(std::string_view AName, std::string_view AHosts, std::int64_t AUnixSeconds) {
        // Seconds become the backup's milliseconds. Every such backup stores the updater text
        // {"stored": 1}, which the restore tests expect to be imported.
        return F.Backups.Write(AName, *BuildCompressedBackup(AHosts, 0, AUnixSeconds * 1000,
                                                             {{".updater_info.json", "{\"stored\": 1}"}}));
    }
    std::size_t RowOf(std::string_view AName) const {
        for (std::size_t i = 0; i < FModel->RowCount(); ++i) {
            if (FModel->Row(i)->FileName() == AName) return i;
        }
        // A missing name fails the test but returns row 0, the stock entry.
        ADD_FAILURE() << AName;
        return 0;
    }
    void Select(std::string_view AName) { FModel->SetSelection({RowOf(AName)}); }
    void WaitForLoad() {
        // Runs queued tasks until loading ends, for at most a minute.
        ASSERT_TRUE(FDispatcher->RunUntil([&] { return !FModel->IsLoading(); }, std::chrono::seconds(60)));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < FModel->RowCount(); ++i) names.push_back(FModel->Row(i)->FileName());
        return names;
    }
};

TEST_F(BackupManagerModel, RowsKeepTheStockEntryFirstInEveryOrder) {
    Backup("old.hbz", "127.0.0.1 a\n127.0.0.1 b\n127.0.0.1 c\n", 1'000'000'000);
    Backup("new.hbz", "127.0.0.1 a\n", 1'600'000'000);
    Open();
    // Row 0, with an empty name, is the stock hosts entry. The backups follow it, newest first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "new.hbz", "old.hbz"}));
    EXPECT_EQ(FModel->RowText(0), kOriginalHostsText);
    // Clicking the current sort column reverses the order.
    FModel->ClickColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "old.hbz", "new.hbz"}));
    FModel->ClickColumn(1);  // by size, ascending first
    EXPECT_FALSE(FModel->SortDescending());
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "new.hbz", "old.hbz"}));
    // A second click on size makes it descending: the three-line backup before the one-line one.
    FModel->ClickColumn(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "old.hbz", "new.hbz"}));
    FModel->ClickColumn(0);  // by date, descending first
    EXPECT_TRUE(FModel->SortDescending());
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "new.hbz", "old.hbz"}));
}

TEST_F(BackupManagerModel, SelectingPreviewsAndTellsWhatItFound) {
    Backup("mixed.hbz", "127.0.0.1 a b\n#127.0.0.1 c\n", 1'600'000'000);
    // A legacy backup enciphered with a passphrase the context does not hold.
    F.Backups.Write("hosts_01-02-2010_10-20-30.lz.enc",
                    std::string(*BuildLegacyEncipheredBackup("127.0.0.1 a\n", TFileCipher("another passphrase"))));
    Open();
    // The stock entry at once, without a task; it cannot be deleted.
    FModel->SetSelection({0});
    EXPECT_FALSE(FModel->IsLoading());
    EXPECT_EQ(FModel->InfoText().rfind("Total entries: ", 0), 0u);
    EXPECT_FALSE(FModel->CanDelete());
    EXPECT_TRUE(FModel->CanRestore());
    EXPECT_EQ(FModel->PreviewText(), StockHostsText(F.Platform));

    Select("mixed.hbz");
    // A backup file needs a task. The model reports loading until the dispatcher runs it, and
    // offers no restore meanwhile.
    EXPECT_TRUE(FModel->IsLoading());
    EXPECT_EQ(FModel->InfoText(), "1 backup file selected. Gathering information...");
    EXPECT_FALSE(FModel->CanRestore());
    WaitForLoad();
    EXPECT_EQ(FModel->InfoText(), "Total entries: 3 (enabled: 2).");
    EXPECT_EQ(FModel->PreviewText(), "127.0.0.1 a b\n#127.0.0.1 c\n");
    EXPECT_TRUE(FModel->CanDelete());
    EXPECT_TRUE(FModel->CanRestore());
    // SetAllowRestore(false) turns restore off even with a loaded preview.
    FModel->SetAllowRestore(false);
    EXPECT_FALSE(FModel->CanRestore());
    FModel->SetAllowRestore(true);

    Select("hosts_01-02-2010_10-20-30.lz.enc");  // its check line does not match
    WaitForLoad();
    EXPECT_EQ(FModel->InfoText(), "Error loading backup file.");
    EXPECT_FALSE(FModel->CanRestore());
    EXPECT_FALSE(FModel->PreviewText());

    // With two rows selected the model shows a count and no preview.
    FModel->SetSelection({1, 2});
    EXPECT_EQ(FModel->InfoText(), "2 backup files selected.");
    EXPECT_FALSE(FModel->PreviewText());
    FModel->SetSelection({});
    // With nothing selected the info line is hidden.
    EXPECT_FALSE(FModel->InfoVisible());
}

TEST_F(BackupManagerModel, AGivenUpLoadNeverReachesThePreview) {
    std::string large;
    // About 300000 lines, so its load is a long one.
    for (int line = 0; line < 300'000; ++line) large += "0.0.0.0 host" + std::to_string(line) + ".example.com\n";
    Backup("large.hbz", large, 1'600'000'000);
    Backup("small.hbz", "127.0.0.1 small\n", 1'500'000'000);
    Open();
    Select("large.hbz");
    Select("small.hbz");  // gives the large load up without waiting for it
    WaitForLoad();
    ASSERT_TRUE(FModel->Preview());
    // The preview belongs to the last selected row, not to the large one given up.
    EXPECT_EQ(FModel->Preview()->OriginalBackupInfo, FModel->Row(RowOf("small.hbz")));
    EXPECT_EQ(FModel->InfoText(), "Total entries: 1.");

    Select("large.hbz");
    // Clearing the selection ends loading at once.
    FModel->SetSelection({});
    EXPECT_FALSE(FModel->IsLoading());
    Select("small.hbz");
    WaitForLoad();
    EXPECT_EQ(FModel->Preview()->OriginalBackupInfo, FModel->Row(RowOf("small.hbz")));
    EXPECT_FALSE(FModel->IsLoading());
}

TEST_F(BackupManagerModel, CreatesBackupsWithTheUpdaterSources) {
    Backup("old.hbz", "127.0.0.1 a\n", 1'000'000'000);
    Open();
    // From here on the clock reads a fixed time, and that time names the new backup.
    FixedClock clock(1'700'000'000'000);
    ASSERT_TRUE(FModel->CanCreate());
    ASSERT_TRUE(FModel->Create());
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "hosts_14-11-2023_22-13-20.hbz", "old.hbz"}));
    // The created backup carries the export that TRecordedUpdaterLink returns.
    EXPECT_TRUE(FModel->Row(1)->ContainsUpdaterInfo());
    EXPECT_FALSE(FModel->Create());  // the same second
    // The failure shows as an error, and no row is added.
    EXPECT_EQ(FPrompts.Messages, std::vector<std::string>{"error: Could not create backup."});
    EXPECT_EQ(FModel->RowCount(), 3u);
}

TEST_F(BackupManagerModel, DeletingNeedsTheFolderAndConfirmation) {
    Backup("a.hbz", "127.0.0.1 a\n", 1'000'000'000);
    Backup("b.hbz", "127.0.0.1 b\n", 1'100'000'000);
    Open();
    // The stock row is selected too, and the confirmation still counts all 3 rows.
    FModel->SetSelection({0, 1, 2});
    ASSERT_TRUE(FModel->CanDelete());
    FPrompts.Answer = false;
    // Refused, so nothing is deleted.
    FModel->Delete();
    EXPECT_EQ(FModel->RowCount(), 3u);
    FPrompts.Answer = true;
    FModel->Delete();
    EXPECT_EQ(FPrompts.DeleteCounts, (std::vector<std::size_t>{3, 3}));
    // Only the stock entry remains, and the folder holds no backup files.
    EXPECT_EQ(Names(), std::vector<std::string>{""});
    EXPECT_TRUE(F.BackupFiles().empty());
    EXPECT_FALSE(FModel->CanDelete());

    Backup("c.hbz", "127.0.0.1 c\n", 1'000'000'000);
    // Without the right to create files in the backup folder, neither delete nor create is
    // offered.
    F.Access->Deny(F.BackupFolder(), TAccessCheck::acCreateInFolder);
    Open();
    Select("c.hbz");
    EXPECT_FALSE(FModel->CanDelete());
    EXPECT_FALSE(FModel->CanCreate());
}

TEST_F(BackupManagerModel, RestoringReplacesTheHostsFileAndRunsTheFollowingSteps) {
    Backup("a.hbz", "127.0.0.1 restored\n", 1'000'000'000);
    // Options for the steps that run after a restore.
    Open({.FlushDNSAfterRestoreBackup = true, .EnableCountOnStart = true});
    int notified = 0;
    FHostsFile->RegisterOnHostsFileChangeDelegate({&notified, "count", [&](IHostsFileManager&) { ++notified; }});
    // Nothing is selected, so Restore throws.
    EXPECT_THROW(FModel->Restore(), std::runtime_error);
    Select("a.hbz");
    WaitForLoad();

    // The first attempt fails at the rename, with the file held open here.
    std::ifstream holder(F.Hosts());
    // One failing rename of the temporary file into place. Times 1 lets the retry succeed.
    F.FileSystem->Inject({.Fault = TFileFault::ffRename, .Path = F.Hosts() + ".tmp", .Times = 1});
    // At the retry question the hosts file is untouched and no working file is left beside it.
    FPrompts.OnRetry = [&] {
        EXPECT_EQ(ReadFileBytes(F.Hosts()), kCurrentHosts);
        EXPECT_EQ(F.Files(), std::set<std::string>{"hosts"});
    };
    ASSERT_TRUE(FModel->Restore());
    ASSERT_EQ(FPrompts.RetryActions.size(), 1u);
    // The retry text names the step and the applications holding the file, in CRLF lines.
    EXPECT_EQ(FPrompts.RetryActions[0].rfind("Replace hosts file\r\n\r\nReason: the hosts file is in use by the "
                                             "following applications:\r\n    ", 0),
              0u);
    EXPECT_EQ(ReadFileBytes(F.Hosts()), "127.0.0.1 restored\n");
    // F.Backup() holds the text the restore replaced.
    EXPECT_EQ(ReadFileBytes(F.Backup()), kCurrentHosts);
    EXPECT_EQ(FPrompts.Messages, std::vector<std::string>{"Backup restored successfully."});
    // The stored updater text is imported once and the configuration saved once.
    EXPECT_EQ(FUpdater->Imported, std::vector<std::string>{"{\"stored\": 1}"});
    EXPECT_EQ(FUpdater->Saves, 1);
    // Hosts-change listeners are told once.
    EXPECT_EQ(notified, 1);
    // The DNS flush runs as a task, so the dispatcher runs until it has been called. Its one call
    // got false.
    ASSERT_TRUE(FDispatcher->RunUntil([&] { return !F.Flusher->Calls().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(F.Flusher->Calls(), std::vector<bool>{false});

    // A restore that could not keep the previous text has still happened: no retry is offered.
    F.FileSystem->Inject({.Fault = TFileFault::ffRename, .Path = F.Hosts() + ".old", .Times = 1});
    EXPECT_TRUE(FModel->Restore());
    EXPECT_EQ(FPrompts.RetryActions.size(), 1u);

    // Refused retries leave the hosts file alone.
    F.FileSystem->Inject({.Fault = TFileFault::ffRename, .Path = F.Hosts() + ".tmp"});
    FPrompts.RetryAnswer = false;
    FPrompts.OnRetry = nullptr;
    // The retry is refused: Restore returns false and the earlier restored text stays.
    EXPECT_FALSE(FModel->Restore());
    EXPECT_EQ(ReadFileBytes(F.Hosts()), "127.0.0.1 restored\n");
}

TEST_F(BackupManagerModel, RestoreIsRefusedWhereItIsNotOffered) {
    Backup("empty.hbz", "", 1'000'000'000);  // a hosts text that does not load
    Backup("good.hbz", "127.0.0.1 restored\n", 1'100'000'000);
    Open();
    FPrompts.RetryAnswer = false;  // a retry would fail forever
    Select("empty.hbz");
    WaitForLoad();
    // The empty backup has a preview with hosts data, yet Restore still refuses it.
    ASSERT_TRUE(FModel->Preview() && FModel->Preview()->Hosts);
    EXPECT_FALSE(FModel->Restore());
    Select("good.hbz");
    WaitForLoad();
    FModel->SetAllowRestore(false);
    EXPECT_FALSE(FModel->Restore());
    // Neither refusal got as far as the retry question.
    EXPECT_TRUE(FPrompts.RetryActions.empty());
    EXPECT_EQ(ReadFileBytes(F.Hosts()), kCurrentHosts);
    // No working files were left next to the hosts file.
    EXPECT_EQ(F.Files(), std::set<std::string>{"hosts"});
}

// Without stored updater information, or with some the updater refuses, the sources are no
// longer known to be installed.
TEST_F(BackupManagerModel, RestoringWithoutUsableUpdaterInformationResetsTheInstalledFlags) {
    // No extra files are stored, so this backup has no updater information.
    F.Backups.Write("bare.hbz", *BuildCompressedBackup("127.0.0.1 bare\n", 0, 1'000'000'000'000, {}));
    Backup("refused.hbz", "127.0.0.1 refused\n", 1'100'000'000);
    struct TCase {
        std::string Name;
        bool ImportAnswer;
        std::size_t Imports;
    };
    // bare has nothing to import, and refused has one import that the link rejects. Both cases
    // must reset the flags once and save once.
    const TCase cases[] = {{"bare.hbz", true, 0}, {"refused.hbz", false, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh link for each case, so the counts start at zero; Open hands it to a new model.
        FUpdater = std::make_shared<TRecordedUpdaterLink>();
        FUpdater->ImportAnswer = c.ImportAnswer;
        Open();
        Select(c.Name);
        WaitForLoad();
        ASSERT_TRUE(FModel->Restore());
        EXPECT_EQ(FUpdater->Imported.size(), c.Imports);
        EXPECT_EQ(FUpdater->Resets, 1);
        EXPECT_EQ(FUpdater->Saves, 1);
    }
}

}  // namespace
}  // namespace lodestar
