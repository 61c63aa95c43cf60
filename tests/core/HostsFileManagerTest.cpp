/*
 * Tests THostsFileManager against a hoststest::THostsFolder, whose Access, FileSystem and Platform
 * members let a test deny access checks, protect files and inject faults into single file
 * operations. Disabling moves the user's entries from hosts to hosts.elz and puts the placeholder
 * in hosts; enabling moves them back, and GetState follows whether hosts.elz exists. The tests
 * check that a switch failing midway leaves the files as they were, that faults after the switch
 * are reported without undoing it, and that retries wait between tries. They also cover backups,
 * moving to another folder, and change notices sent to listeners keyed by owner and handler name.
 */
#include "core/HostsFileManager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HostsFileTesting.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

using hoststest::THostsFolder;
using Texts = std::vector<std::string>;
using std::chrono::milliseconds;

// The comment on the second line lets a byte comparison show that a switch moves the user's text
// unchanged, comments included.
const std::string kUserText = "127.0.0.1 localhost\n0.0.0.0 ads.example # the user's entries\n";

class HostsFileManagerTest : public testing::Test {
  protected:
    // The callback records each wait the manager asks for in sleeps, so RetriesWaitBetweenTries
    // can compare the waits without timing them.
    std::shared_ptr<THostsFileManager> MakeManager() {
        return std::make_shared<THostsFileManager>(folder.Platform,
                                                   [this](milliseconds wait) { sleeps.push_back(wait); });
    }

    // Read returns a falsy value on success; on failure the test is marked with the path and
    // default attributes are returned.
    TFileAttributes Attributes(const std::string& path) {
        TFileAttributes attributes;
        EXPECT_FALSE(folder.Platform.FileAttributes->Read(path, attributes)) << path;
        return attributes;
    }

    // These are the bytes the manager puts into the enabled file while the entries sit in
    // hosts.elz.
    std::string Placeholder() const { return Joined(folder.Platform.HostsTexts->PlaceholderLines()); }

    THostsFolder folder;
    std::vector<milliseconds> sleeps;
};

// The manager is built over an empty folder, so its construction is what creates the default hosts
// file checked here.
TEST_F(HostsFileManagerTest, PathsAndTheDefaultFile) {
    auto manager = MakeManager();
    const std::string base = folder.Folder.Path().string();
    EXPECT_EQ(manager->GetDatabasePath(), base);
    EXPECT_EQ(manager->GetHostsPath(), base + "/");
    EXPECT_EQ(manager->EnabledHostsFilePath(), base + "/hosts");
    EXPECT_EQ(manager->DisabledHostsFilePath(), base + "/hosts.elz");
    EXPECT_EQ(manager->HostsFile(), base + "/hosts");
    // Created where there was none, readable by every process, in the system's own line breaks.
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), Joined(folder.Platform.HostsTexts->DefaultLines()));
    // A mode of 0644 lets every process read the file and only its owner write it.
    EXPECT_EQ(Attributes(folder.Hosts()).Mode, 0644u);
    EXPECT_TRUE(manager->GetHostsFileExists());
    EXPECT_EQ(manager->GetFileSize(), std::filesystem::file_size(folder.Hosts()));
    EXPECT_TRUE(manager->GetEnabled());
    EXPECT_FALSE(manager->GetPathReadOnly());

    // When the folder refuses new files, the manager reports a read-only path, creates no default
    // file and gives a size of 0.
    THostsFolder refusing;
    refusing.Access->Deny(refusing.Folder.Path().string() + "/", TAccessCheck::acCreateInFolder);
    THostsFileManager readOnly(refusing.Platform);
    EXPECT_TRUE(readOnly.GetPathReadOnly());
    EXPECT_FALSE(readOnly.GetHostsFileExists());
    EXPECT_EQ(readOnly.GetFileSize(), 0u);
}

// Permissions come from the access checks on the file while it exists, and from the folder once it
// is gone.
TEST_F(HostsFileManagerTest, PermissionsOfTheFileOrElseTheFolder) {
    auto manager = MakeManager();
    const std::string hostsFolder = manager->GetHostsPath();
    using P = TFilePermissions;
    EXPECT_EQ(manager->GetFilePermissions(), (P{fpAllowRead, fpAllowWrite}));
    // Each denial narrows the set: write denied leaves read only, and read denied as well leaves
    // nothing.
    folder.Access->Deny(folder.Hosts(), TAccessCheck::acWriteFile);
    EXPECT_EQ(manager->GetFilePermissions(), (P{fpAllowRead}));
    folder.Access->Deny(folder.Hosts(), TAccessCheck::acReadFile);
    EXPECT_EQ(manager->GetFilePermissions(), (P{}));

    THostsFolder other;
    auto second = std::make_shared<THostsFileManager>(other.Platform);
    // A save replaces the file with a new one, which a folder refusing new files prevents.
    other.Access->Deny(other.Folder.Path().string() + "/", TAccessCheck::acCreateInFolder);
    // The file itself is still writable here, yet write is missing from the set.
    EXPECT_EQ(second->GetFilePermissions(), (P{fpAllowRead}));
    // With the file removed, a folder that can be listed still grants read; denying the listing
    // removes that too.
    std::filesystem::remove(other.Hosts());
    EXPECT_EQ(second->GetFilePermissions(), (P{fpAllowRead}));
    other.Access->Deny(other.Folder.Path().string() + "/", TAccessCheck::acListFolder);
    EXPECT_EQ(second->GetFilePermissions(), (P{}));
}

// Mode 0640 and protection are set before the manager exists, so both switches must carry over
// attributes they did not create.
TEST_F(HostsFileManagerTest, DisableAndEnableKeepEntriesAndAttributes) {
    folder.Folder.Write("hosts", kUserText);
    ASSERT_EQ(chmod(folder.Hosts().c_str(), 0640), 0);
    folder.FileSystem->Protect(folder.Hosts(), true, false);
    auto manager = MakeManager();

    std::error_code error;
    ASSERT_TRUE(manager->SetState(hfsDisabled, error)) << error.message();
    EXPECT_FALSE(error);
    EXPECT_EQ(manager->GetState(), hfsDisabled);
    EXPECT_EQ(manager->HostsFile(), folder.Disabled());
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), Placeholder());
    EXPECT_EQ(ReadFileBytes(folder.Disabled()), kUserText);
    // The placeholder takes over the enabled file's protection and mode, while the copy in
    // hosts.elz keeps the mode but is left unprotected.
    EXPECT_TRUE(Attributes(folder.Hosts()).Immutable);
    EXPECT_EQ(Attributes(folder.Hosts()).Mode, 0640u);
    EXPECT_FALSE(Attributes(folder.Disabled()).IsProtected());
    EXPECT_EQ(Attributes(folder.Disabled()).Mode, 0640u);
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.elz"}));

    ASSERT_TRUE(manager->SetState(hfsEnabled, error)) << error.message();
    EXPECT_EQ(manager->GetState(), hfsEnabled);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kUserText);
    EXPECT_TRUE(Attributes(folder.Hosts()).Immutable);
    EXPECT_EQ(Attributes(folder.Hosts()).Mode, 0640u);
    // After enabling, only hosts remains: the disabled file and any temporaries are gone.
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts"}));
}

// A hosts file that is a symbolic link stays one through disabling and enabling, also where
// the file it leads to lies on another file system (no rename reaches it; a copy does).
TEST_F(HostsFileManagerTest, ALinkedHostsFileStaysALink) {
    TTempFolder elsewhere;
    const std::string target = elsewhere.Write("managed", kUserText);
    std::filesystem::create_symlink(target, folder.Hosts());
    // The second round reuses the state the first round restored, so both rounds start from the
    // link holding the user's text.
    auto manager = MakeManager();
    for (const bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "on another file system" : "on the same file system");
        if (otherFileSystem) {
            // A rename involving hosts.elz now fails as between two file systems; the switch must
            // still succeed and keep hosts a link.
            folder.FileSystem->Inject({.Fault = TFileFault::ffRename,
                                       .Path = folder.Disabled(),
                                       .Error = std::make_error_code(std::errc::cross_device_link)});
        }
        std::error_code error;
        ASSERT_TRUE(manager->SetState(hfsDisabled, error)) << error.message();
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Hosts()));
        EXPECT_EQ(ReadFileBytes(target), Placeholder());
        EXPECT_EQ(ReadFileBytes(folder.Disabled()), kUserText);

        ASSERT_TRUE(manager->SetState(hfsEnabled, error)) << error.message();
        EXPECT_FALSE(error);
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Hosts()));
        EXPECT_EQ(ReadFileBytes(target), kUserText);
        EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts"}));
    }
}

// The manager creates a default hosts file first, so hosts.elz written afterwards sits beside a
// file that holds no user entries.
TEST_F(HostsFileManagerTest, StateIsTheDisabledFilesPresence) {
    auto manager = MakeManager();
    folder.Folder.Write("hosts.elz", kUserText);
    EXPECT_EQ(manager->GetState(), hfsDisabled);  // whatever the enabled file holds
    std::filesystem::remove(folder.Hosts());
    EXPECT_EQ(manager->GetState(), hfsDisabled);
    // Even with hosts removed, read and write are both granted.
    EXPECT_EQ(manager->GetFilePermissions(), (TFilePermissions{fpAllowRead, fpAllowWrite}));
    // With no hosts file left, enabling just brings hosts.elz back as hosts.
    manager->SetEnabled(true);  // no placeholder to replace
    EXPECT_TRUE(manager->GetEnabled());
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kUserText);

    // The current state needs no permission; another one does.
    folder.Access->Deny(folder.Hosts(), TAccessCheck::acWriteFile);
    // The error starts set, to show that SetState clears it and does not only leave it alone.
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(manager->SetState(hfsEnabled, error));
    EXPECT_FALSE(error);
    // Switching to another state with write denied returns false without an error code.
    EXPECT_FALSE(manager->SetState(hfsDisabled, error));
    EXPECT_FALSE(error);
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts"}));
}

// Name labels the trace. Path is a file name inside the folder, and an empty one injects the fault
// with no path. Protected makes hosts protected before the switch and is the protection expected
// on hosts after the failure.
struct TSwitchFault {
    const char* Name;
    TFileFault Fault;
    const char* Path;
    bool Protected = false;
};

// A switch that fails midway is undone: the state is what it was, the enabled file holds the
// same bytes, the entries are where they were, and no temporary file is left.
TEST_F(HostsFileManagerTest, DisablingFailsWithoutTrace) {
    // Each entry fails one step of disabling, from writing and renaming the copy hosts.elz.tmp to
    // writing, protecting and renaming the placeholder hosts.tmp over hosts.
    const TSwitchFault faults[] = {
        {"copy not created", TFileFault::ffCreate, "hosts.elz.tmp"},
        {"copy cut short", TFileFault::ffShortWrite, "hosts.elz.tmp"},
        {"copy not flushed", TFileFault::ffSync, "hosts.elz.tmp"},
        {"copy without attributes", TFileFault::ffApplyAttributes, "hosts.elz.tmp"},
        {"copy not renamed", TFileFault::ffRename, "hosts.elz.tmp"},
        {"copy not made durable", TFileFault::ffSyncFolder, ""},
        {"placeholder not created", TFileFault::ffCreate, "hosts.tmp", true},
        {"placeholder cut short", TFileFault::ffShortWrite, "hosts.tmp"},
        {"placeholder without attributes", TFileFault::ffApplyAttributes, "hosts.tmp"},
        {"protection not cleared", TFileFault::ffClearProtection, "hosts", true},
        {"placeholder not renamed", TFileFault::ffRename, "hosts.tmp", true},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.Name);
        // Each case gets a new folder and manager, so a fault or leftover file from one case
        // cannot reach the next.
        THostsFolder faulty;
        faulty.Folder.Write("hosts", kUserText);
        if (fault.Protected) faulty.FileSystem->Protect(faulty.Hosts(), true, false);
        THostsFileManager manager(faulty.Platform);
        faulty.FileSystem->Inject(
            {.Fault = fault.Fault, .Path = *fault.Path ? faulty.Folder.File(fault.Path) : ""});

        std::error_code error;
        EXPECT_FALSE(manager.SetState(hfsDisabled, error));
        EXPECT_TRUE(error);
        // After any of these faults the state is still enabled, hosts holds the user's bytes
        // unchanged, no temporary is left and protection is as before.
        EXPECT_EQ(manager.GetState(), hfsEnabled);
        EXPECT_EQ(ReadFileBytes(faulty.Hosts()), kUserText);
        EXPECT_EQ(faulty.Files(), (std::set<std::string>{"hosts"}));
        TFileAttributes attributes;
        ASSERT_FALSE(faulty.Platform.FileAttributes->Read(faulty.Hosts(), attributes));
        EXPECT_EQ(attributes.Immutable, fault.Protected);
    }
}

TEST_F(HostsFileManagerTest, EnablingFailsWithoutTrace) {
    const TSwitchFault faults[] = {
        {"attributes not taken over", TFileFault::ffApplyAttributes, "hosts.elz"},
        {"protection not cleared", TFileFault::ffClearProtection, "hosts", true},
        {"not renamed", TFileFault::ffRename, "hosts.elz"},
        {"protected and not renamed", TFileFault::ffRename, "hosts.elz", true},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.Name);
        THostsFolder faulty;
        faulty.Folder.Write("hosts", kUserText);
        THostsFileManager manager(faulty.Platform);
        std::error_code error;
        // Disabling runs before the fault is injected so that it succeeds; hosts.elz is then set
        // to 0600 so the test can see that a failed enable leaves its mode alone.
        ASSERT_TRUE(manager.SetState(hfsDisabled, error));
        ASSERT_EQ(chmod(faulty.Disabled().c_str(), 0600), 0);
        if (fault.Protected) faulty.FileSystem->Protect(faulty.Hosts(), true, false);
        // Whatever the successful disable wrote into hosts becomes the bytes expected there after
        // the failed enable.
        const std::string placeholder = ReadFileBytes(faulty.Hosts());
        faulty.FileSystem->Inject({.Fault = fault.Fault, .Path = faulty.Folder.File(fault.Path)});

        EXPECT_FALSE(manager.SetState(hfsEnabled, error));
        EXPECT_TRUE(error);
        EXPECT_EQ(manager.GetState(), hfsDisabled);
        EXPECT_EQ(ReadFileBytes(faulty.Hosts()), placeholder);
        EXPECT_EQ(ReadFileBytes(faulty.Disabled()), kUserText);
        EXPECT_EQ(faulty.Files(), (std::set<std::string>{"hosts", "hosts.elz"}));
        TFileAttributes attributes;
        ASSERT_FALSE(faulty.Platform.FileAttributes->Read(faulty.Disabled(), attributes));
        EXPECT_EQ(attributes.Mode, 0600u);
        ASSERT_FALSE(faulty.Platform.FileAttributes->Read(faulty.Hosts(), attributes));
        EXPECT_EQ(attributes.Immutable, fault.Protected);
    }
}

// A fault in a step after the files have switched makes SetState return true with the error set,
// and the switch is not undone.
TEST_F(HostsFileManagerTest, StepsAfterTheSwitchReportWithoutUndoing) {
    folder.Folder.Write("hosts", kUserText);
    folder.FileSystem->Protect(folder.Hosts(), true, false);
    auto manager = MakeManager();
    // Times = 1 lets only the first attribute write on hosts fail.
    folder.FileSystem->Inject({.Fault = TFileFault::ffApplyAttributes, .Path = folder.Hosts(), .Times = 1});
    std::error_code error;
    EXPECT_TRUE(manager->SetState(hfsDisabled, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), Placeholder());

    // A single failed folder sync during enabling still leaves the entries back in hosts and
    // hosts.elz removed.
    folder.FileSystem->Inject({.Fault = TFileFault::ffSyncFolder, .Times = 1});
    EXPECT_TRUE(manager->SetState(hfsEnabled, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kUserText);
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts"}));
}

// Two failed renames of hosts.tmp, with 3 as the count and 500 ms as the wait, give two waits of
// 500 ms before the third try succeeds.
TEST_F(HostsFileManagerTest, RetriesWaitBetweenTries) {
    folder.Folder.Write("hosts", kUserText);
    auto manager = MakeManager();
    std::error_code error;
    folder.FileSystem->Inject(
        {.Fault = TFileFault::ffRename, .Path = folder.Folder.File("hosts.tmp"), .Times = 2});
    EXPECT_TRUE(manager->SetState(hfsDisabled, error, 3, milliseconds(500)));
    EXPECT_EQ(sleeps, (std::vector<milliseconds>{milliseconds(500), milliseconds(500)}));

    sleeps.clear();
    folder.FileSystem->Inject({.Fault = TFileFault::ffRename, .Path = folder.Disabled()});
    // With 0 as the count and 0 ms, one wait of 1000 ms is still recorded before the call fails on
    // the lasting rename fault.
    EXPECT_FALSE(manager->SetState(hfsEnabled, error, 0, milliseconds(0)));
    EXPECT_TRUE(error);
    EXPECT_EQ(sleeps, (std::vector<milliseconds>{milliseconds(1000)}));
}

// While the state is disabled the active file is hosts.elz, so the backup copies the entries and
// not the placeholder.
TEST_F(HostsFileManagerTest, BackupAndRestoreWorkOnTheActiveFile) {
    folder.Folder.Write("hosts", kUserText);
    auto manager = MakeManager();
    std::error_code error;
    ASSERT_TRUE(manager->SetState(hfsDisabled, error));
    folder.Folder.Write("hosts.bak", "old backup\n");
    // The old backup is protected, and BackupHosts still replaces it.
    folder.FileSystem->Protect(folder.Backup(), true, false);
    EXPECT_TRUE(manager->BackupHosts());
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kUserText);

    // With one short write injected and hosts.elz changed, the failed backup leaves the earlier
    // backup's bytes intact.
    folder.FileSystem->Inject({.Fault = TFileFault::ffShortWrite, .Times = 1});
    std::filesystem::remove(folder.Disabled());
    folder.Folder.Write("hosts.elz", "#changed\n");
    EXPECT_FALSE(manager->BackupHosts());
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kUserText);

    // RestoreOriginalHosts writes the stock lines into the active file, hosts.elz, and the
    // placeholder in hosts stays.
    EXPECT_TRUE(manager->RestoreOriginalHosts());
    EXPECT_EQ(ReadFileBytes(folder.Disabled()), Joined(folder.Platform.HostsTexts->StockLines()));
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), Placeholder());
    // Denying write on hosts makes a restore fail, even though the entries live in hosts.elz.
    folder.Access->Deny(folder.Hosts(), TAccessCheck::acWriteFile);
    EXPECT_FALSE(manager->RestoreOriginalHosts());
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.elz", "hosts.bak"}));
}

// A folder that does not exist is ignored: the hosts path stays where it was.
TEST_F(HostsFileManagerTest, UpdatePathMovesToAnotherFolder) {
    folder.Folder.Write("hosts", kUserText);
    auto manager = MakeManager();
    manager->UpdatePath(folder.Folder.File("missing"), true);
    EXPECT_EQ(manager->GetHostsPath(), folder.Folder.Path().string() + "/");
    manager->UpdatePath(folder.Folder.Path().string(), true);  // onto itself
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kUserText);

    TTempFolder copied;
    // With true as the second argument, the user's hosts file is copied into the new folder.
    manager->UpdatePath(copied.Path().string(), true);
    EXPECT_EQ(manager->GetHostsPath(), copied.Path().string() + "/");
    EXPECT_EQ(ReadFileBytes(copied.File("hosts")), kUserText);

    TTempFolder fresh;
    // With false, nothing is copied and the new folder gets a default file; the trailing slash
    // given here is not doubled in the file's path.
    manager->UpdatePath(fresh.Path().string() + "/", false);
    EXPECT_EQ(manager->EnabledHostsFilePath(), fresh.File("hosts"));
    EXPECT_EQ(ReadFileBytes(fresh.File("hosts")), Joined(folder.Platform.HostsTexts->DefaultLines()));
}

// Listeners are keyed by their owner and handler name: a second registration under the same key is
// not heard, while another name of the same owner is.
TEST_F(HostsFileManagerTest, ListenersOfEveryWindowHearOfChanges) {
    auto manager = MakeManager();
    std::vector<std::string> heard;
    int windowA = 0;
    int windowB = 0;
    IHostsFileManager* const expectedSender = manager.get();
    const auto listener = [&heard, expectedSender](const char* name) {
        return [&heard, expectedSender, name](IHostsFileManager& sender) {
            // Each handler receives the manager that sent the notice.
            EXPECT_EQ(&sender, expectedSender);
            heard.push_back(name);
        };
    };
    // The same handler of two windows: both are told.
    manager->RegisterOnHostsFileChangeDelegate({&windowA, "HostsChanged", listener("A")})
        .RegisterOnHostsFileChangeDelegate({&windowB, "HostsChanged", listener("B")})
        .RegisterOnHostsFileChangeDelegate({&windowA, "HostsChanged", listener("A again")})
        .RegisterOnHostsFileChangeDelegate({&windowA, "Other", listener("A other")});
    manager->NotifyHostsFileChange();
    EXPECT_EQ(heard, (Texts{"A", "B", "A other"}));

    heard.clear();
    // Passing an owner leaves out that owner's listeners, so the window that made a change is not
    // told of it.
    manager->NotifyHostsFileChange(&windowA);
    EXPECT_EQ(heard, (Texts{"B"}));

    heard.clear();
    // Unregistering by owner and name removes that single listener; UnregisterDelegates then
    // removes every listener of an owner.
    manager->UnregisterOnHostsFileChangeDelegate({&windowA, "HostsChanged", {}});
    manager->NotifyHostsFileChange();
    EXPECT_EQ(heard, (Texts{"B", "A other"}));

    heard.clear();
    manager->UnregisterDelegates(&windowA);
    manager->NotifyHostsFileChange();
    EXPECT_EQ(heard, (Texts{"B"}));

    // A window closing while the others hear of the change unregisters what it owns.
    heard.clear();
    // Listeners removed by a handler while a notice is under way are not called later in that same
    // notice, so B is never reached.
    manager->UnregisterAllDelegates();
    manager
        ->RegisterOnHostsFileChangeDelegate({&windowA, "Close",
                                             [&](IHostsFileManager& sender) {
                                                 heard.push_back("A closes B");
                                                 sender.UnregisterDelegates(&windowB);
                                                 sender.UnregisterDelegates(&windowA);
                                             }})
        .RegisterOnHostsFileChangeDelegate({&windowB, "HostsChanged", listener("B")});
    manager->NotifyHostsFileChange();
    EXPECT_EQ(heard, (Texts{"A closes B"}));
}

}  // namespace
}  // namespace lodestar
