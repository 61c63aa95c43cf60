// The update installer on temporary folders: cache files written directly (one a ZIP), the real
// safe save, a disk that fails where a test says, a DNS flusher that answers as told.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cstdio>

#include "core/HostsFileManager.h"
#include "exclusion/ExclusionListFile.h"
#include "lib/crypto/FileCipher.h"
#include "lib/json/Json.h"
#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/fake/FakeHostsPolicy.h"
#include "platform/fake/FaultyFileSystem.h"
#include "support/ArchiveTesting.h"
#include "support/TestHttpServer.h"
#include "updater/HostsUpdateInstaller.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

// The same phrase enciphers the rules in StoreRules and is handed to the installer in Install, so
// the installer can read them back.
constexpr std::string_view kRulePassphrase = "rule words";

std::string Hex(std::uint32_t code) {
    char text[16];
    // Uppercase hex with no padding or prefix, so 0xF0000001 becomes "F0000001", the spelling the
    // expected event strings use.
    std::snprintf(text, sizeof text, "%X", code);
    return text;
}

// UTF-16LE with its byte order mark, of an ASCII text.
std::string Utf16(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    // Each ASCII byte gets a zero high byte after it, so "ab" becomes FF FE 61 00 62 00.
    for (const char c : ascii) bytes += {c, '\0'};
    return bytes;
}

class HostsUpdateInstallerTest : public ::testing::Test {
  public:
    // Everything afresh, folders included, for the next case of a table.
    void SetUp() override {
        Folders = std::make_unique<TUpdaterFolders>();
        Flusher = std::make_shared<TFakeDnsCacheFlusher>();
        Disk = std::make_shared<TFaultyFileSystem>(MakeLinuxFileOps(), MakeLinuxFileAttributes());
        Policy = std::make_shared<TFakeHostsPolicy>();
        Global = TGlobalSettings("/nonexistent/backups/");
        Changes = 0;
        // The hosts folder must exist before MakeLinuxPlatform is pointed at it; each test writes
        // the hosts file itself or leaves it missing.
        std::filesystem::create_directory(Folders->Folder.File("hosts"));
        Platform = MakeLinuxPlatform(Folders->Folder.File("hosts"));
        Platform.HostsPolicy = Policy;
        Platform.DnsCacheFlusher = Flusher;
        Platform.FileAccess = Folders->Access;
        // The faulty file system serves both file operations and attributes, so a test can make
        // either fail through Disk->Inject.
        Platform.FileOps = Disk;
        Platform.FileAttributes = Disk;
        // The Linux rule unless a test asks for the other.
        Policy->Ensure = Policy->FixedEncoding = true;
        Manager = Folders->MakeManager(false);
    }

    std::string HostsPath() const { return Folders->Folder.File("hosts/hosts"); }
    std::string Hosts() const { return ReadFileBytes(HostsPath()); }
    void WriteHosts(std::string_view bytes) const { Folders->Folder.Write("hosts/hosts", bytes); }

    // A remote source whose download is cached, newer than what is installed.
    TUpdateSource* AddSource(const std::string& name, std::string_view bytes, int stamp = 1) {
        // The cache file is written to the shared folder under the file name the source itself
        // chose.
        TUpdateSource* source = Manager->Add(TGuid::Create(), name, "http://example.org/" + name, "", false, "");
        source->SetUseUpdate(true);
        Folders->Folder.Write("shared/" + std::filesystem::path(source->FileName()).filename().string(), bytes);
        // The cached stamp is what an install records as LastUpdate; a test that sets LastUpdate
        // to it marks the source as already installed.
        source->SetCacheLastModifiedStr(TestHttpDate(stamp));
        // The origin moved on after the download: that version is not the one installed.
        source->SetLastModifiedStr(TestHttpDate(stamp + 1000));
        return source;
    }

    void StoreRules(std::vector<std::string> rules) const {
        auto list = std::make_shared<TExclusionList>();
        for (const auto& rule : rules) list->AddExclusion(rule, eifWildcard);
        // ASSERT_TRUE inside a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(SaveExclusionListFile(list, RulesFile(), TFileCipher(kRulePassphrase)));
    }
    std::string RulesFile() const { return Folders->Shared() + "Exclusions"; }

    // Runs one install and returns its events.
    std::vector<std::string> Install() {
        // A fresh hosts manager for each run; its change delegate counts notifications in Changes.
        auto hostsFile = std::make_shared<THostsFileManager>(Platform);
        hostsFile->RegisterOnHostsFileChangeDelegate({this, "Changed", [this](IHostsFileManager&) { ++Changes; }});
        THostsUpdateInstaller installer(hostsFile, hostsFile, Global, {Platform, std::string(kRulePassphrase)});
        installer.SetExclusionList(RulesFile());
        installer.SetRecordFolder(Folders->Shared());
        installer.AcceptShrink(Accept);
        installer.SetNextMode(NextMode);
        std::vector<std::string> events;
        auto observer = std::make_shared<TUpdateInstallerObserver>();
        observer->OnBegin = [&](THostsUpdateInstaller& AInstaller) {
            // "begin?" would show OnBegin arriving before Installing() turns true; every expected
            // list has "begin".
            events.push_back(AInstaller.Installing() ? "begin" : "begin?");
        };
        observer->OnEnd = [&](THostsUpdateInstaller&, bool AUpdate) { events.push_back(AUpdate ? "end" : "end:none"); };
        observer->OnError = [&](THostsUpdateInstaller&, std::uint32_t ACode) { events.push_back("error " + Hex(ACode)); };
        observer->OnInstallUpdateBegin = [&](THostsUpdateInstaller&, TUpdateSource& ASource) {
            events.push_back("load " + ASource.Name());
            if (AtLoad) AtLoad(ASource);
        };
        observer->OnInstallUpdateSuccess = [&](THostsUpdateInstaller&, TUpdateSource& ASource) {
            events.push_back("loaded " + ASource.Name());
        };
        observer->OnInstallUpdateFailed = [&](THostsUpdateInstaller&, TUpdateSource& ASource, std::uint32_t ACode) {
            events.push_back("failed " + ASource.Name() + " " + Hex(ACode));
        };
        observer->OnInstallUpdateActionSuccess = [&](THostsUpdateInstaller&, THostsUpdateInstallerAction AAction) {
            events.push_back("ok " + std::to_string(AAction));
        };
        observer->OnInstallUpdateActionFailed = [&](THostsUpdateInstaller&, THostsUpdateInstallerAction AAction) {
            events.push_back("fail " + std::to_string(AAction));
        };
        installer.AddObserver(observer);
        // A disabled observer hears nothing.
        auto silent = std::make_shared<TUpdateInstallerObserver>();
        silent->SetEnabled(false);
        silent->OnBegin = [](THostsUpdateInstaller&) { FAIL() << "a disabled observer was called"; };
        installer.AddObserver(silent);
        // The install runs within this call: afterwards Installing() is false and the events are
        // complete.
        installer.UpdatesReadyEvent(*Manager);
        EXPECT_FALSE(installer.Installing());
        // Diffs keeps the per-source name counts of this install for the record test.
        Diffs = installer.LastInstall();
        return events;
    }

    std::unique_ptr<TUpdaterFolders> Folders;
    std::shared_ptr<TFakeHostsPolicy> Policy;
    std::shared_ptr<TFakeDnsCacheFlusher> Flusher;
    std::shared_ptr<TFaultyFileSystem> Disk;
    TPlatform Platform;
    TGlobalSettings Global{"/nonexistent/backups/"};
    std::unique_ptr<TUpdateManager> Manager;
    int Changes = 0;
    std::vector<TGuid> Accept;
    std::optional<int> NextMode;
    std::vector<TSourceInstallDiff> Diffs;
    std::function<void(TUpdateSource&)> AtLoad;  // called as a source's turn opens
};

using TEvents = std::vector<std::string>;

TEST_F(HostsUpdateInstallerTest, MergeKeepsTheUsersLinesAndWritesTheSystemsForm) {
    // Tabs, CRLF endings and a ruled name are all input the merge must normalise: single spaces,
    // LF endings, the ruled line dropped.
    WriteHosts("127.0.0.1\tlocalhost\r\n# mine\r\n10.0.0.5 nas.lan\r\n0.0.0.0 dup.example\r\n0.0.0.0 ruled.example\r\n");
    StoreRules({"ruled.example"});
    TUpdateSource* a = AddSource("A", "0.0.0.0 a.example\r\n0.0.0.0 dup.example\r\n127.0.0.1 localhost\r\n", 1);
    // UTF-16 with its mark: read, never adopted.
    TUpdateSource* b = AddSource("B", Utf16("0.0.0.0 b.x\n"), 2);
    TUpdateSource* unchanged = AddSource("Same", "0.0.0.0 same.example\n", 3);
    // With LastUpdate equal to its cached stamp the source counts as installed and is not loaded,
    // so no "load Same" event appears.
    unchanged->SetLastUpdate(unchanged->CacheLastModified());
    EXPECT_EQ(Install(), (TEvents{"begin", "load A", "loaded A", "load B", "loaded B", "ok 6", "ok 1", "ok 2", "ok 4",
                                  "ok 5", "end"}));
    // localhost gains its ::1 line, the user's lines stay, dup.example and localhost are not added
    // twice, ruled.example is gone, and B's UTF-16 entry lands as plain text.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n# mine\n10.0.0.5 nas.lan\n0.0.0.0 dup.example\n"
                       "0.0.0.0 a.example\n0.0.0.0 b.x\n");
    // The backup keeps the old bytes, tab included.
    EXPECT_EQ(ReadFileBytes(HostsPath() + ".bak").substr(0, 16), "127.0.0.1\tlocalh");
    // What was merged is the cached version, not the origin's newer one.
    for (const TUpdateSource* source : {a, b}) {
        EXPECT_EQ(source->LastUpdate().Text, source->CacheLastModified().Text);
        EXPECT_FALSE(source->NewCachedUpdateExists());
    }
    EXPECT_TRUE(Manager->LastInstalled().AsLocalDateTime() > 0);
    // One flush request for the whole install, with false as its argument.
    EXPECT_EQ(Flusher->Calls(), std::vector<bool>{false});
    // One change notification for the whole install, not one per source.
    EXPECT_EQ(Changes, 1);
}


// While the hosts file is switched off, its entries wait in the disabled file: an install goes
// there and never into the placeholder the system reads.
TEST_F(HostsUpdateInstallerTest, ADisabledHostsFileIsUpdatedWhereItWaits) {
    WriteHosts("127.0.0.1 localhost\n# mine\n");
    THostsFileManager hostsFile(Platform);
    std::error_code error;
    ASSERT_TRUE(hostsFile.SetState(hfsDisabled, error)) << error.message();
    // This placeholder is what the system reads; the install must leave it byte for byte as it is.
    const std::string placeholder = Hosts();
    AddSource("A", "0.0.0.0 a.example\n");
    EXPECT_EQ(Install().back(), "end");
    EXPECT_EQ(Hosts(), placeholder);
    EXPECT_EQ(ReadFileBytes(hostsFile.DisabledHostsFilePath()), "127.0.0.1 localhost\n::1 localhost\n# mine\n0.0.0.0 a.example\n");
}

TEST_F(HostsUpdateInstallerTest, ReplaceRebuildsFromTheSelectedSourcesAndKeepsTheSystemsLines) {
    Policy->Machine = "TestBox";  // as the system spells it; host names are kept in lower case
    WriteHosts("127.0.0.1 localhost\n127.0.1.1 testbox\n::1 localhost ip6-localhost ip6-loopback\n0.0.0.0 mine.example\n");
    // Action 0 makes the install rebuild the file, so mine.example does not survive.
    Manager->SetDefaultAction(0);
    TUpdateSource* changed = AddSource("A", "0.0.0.0 a.example\n0.0.0.0 testbox\n", 1);
    TUpdateSource* same = AddSource("S", "0.0.0.0 s.example\n", 2);
    same->SetLastUpdate(same->CacheLastModified());
    TUpdateSource* dropped = AddSource("Old", "0.0.0.0 old.example\n", 3);
    dropped->SetLastUpdate(dropped->CacheLastModified());
    // Switched off after its last install, so the rebuild leaves its entries out and marks it not
    // installed.
    dropped->SetUseUpdate(false);
    EXPECT_EQ(Install(), (TEvents{"begin", "load A", "loaded A", "load S", "loaded S", "ok 6", "ok 1", "ok 2", "ok 4",
                                  "ok 5", "end"}));
    // The system's lines come first with testbox after them, and A's line for the machine's own
    // name is not adopted.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n127.0.1.1 testbox\n"
                       "0.0.0.0 a.example\n0.0.0.0 s.example\n");
    EXPECT_TRUE(changed->Installed());
    EXPECT_TRUE(same->Installed());
    EXPECT_FALSE(dropped->Installed());

    // A replacement must hold every installed source: one whose download went is not replaced.
    const std::string before = Hosts();
    // Without S's cache a full rebuild can't be made, so the run stops with an error before
    // writing anything.
    std::filesystem::remove(same->FileName());
    // A newer cache stamp makes A pending again, so the run does try to install.
    changed->SetCacheLastModifiedStr(TestHttpDate(50));
    EXPECT_EQ(Install(), (TEvents{"begin", "error F0000001", "end:none"}));
    EXPECT_EQ(Hosts(), before);
    EXPECT_EQ(Manager->LastCheckSuccess(), lcsFailed);
}

// A lone word is no entry: neither in a source, which the import reader does not take, nor as a
// broken line of the current file, which the repair comments out (as the model path does).
TEST_F(HostsUpdateInstallerTest, ALoneWordNeverBecomesAnEntry) {
    WriteHosts("127.0.0.1 localhost\n::1 localhost\nstrayword\n");
    AddSource("A", "0.0.0.0 a.example\nlonely.example\n");
    Install();
    // The stray word survives only as a comment, and the source's lone word is dropped.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n#strayword\n0.0.0.0 a.example\n");
}

TEST_F(HostsUpdateInstallerTest, TheModeOfOneRunIsNeverSaved) {
    WriteHosts("127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n");
    TUpdateSource* source = AddSource("A", "0.0.0.0 a.example\n", 1);
    // 0 asks for a rebuild in this run only, which drops mine.example.
    NextMode = 0;
    Install();
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a.example\n");
    // The configured default stays 1, also after reloading what the manager saved.
    EXPECT_EQ(Manager->DefaultAction(), 1);
    ASSERT_TRUE(Manager->Reload());
    EXPECT_EQ(Manager->DefaultAction(), 1);
    // The next run merges again, as configured.
    NextMode.reset();
    WriteHosts("127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n");
    source = Manager->GetSources(0);
    // A newer cache stamp is needed because the first run set LastUpdate to the old one.
    source->SetCacheLastModifiedStr(TestHttpDate(2));
    Install();
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n0.0.0.0 a.example\n");
}

TEST_F(HostsUpdateInstallerTest, ASourceThatFailsLeavesNothingBehindAndStaysOffered) {
    WriteHosts("127.0.0.1 localhost\n::1 localhost\n");
    // 5 << 19 = 2,621,440 bytes; the 2 MiB line and the 3 MiB unpacked bomb below are sized
    // against this limit.
    Global.SetMaxListSize(5 << 19);  // 2.5 MiB
    // A download that went opens its turn and ends there.
    TUpdateSource* gone = AddSource("Gone", "0.0.0.0 gone.example\n");
    // A missing cache file opens the source's turn but gives neither a loaded nor a failed event.
    std::filesystem::remove(gone->FileName());
    // A download that arrives after the sources were read is not merged this time.
    TUpdateSource* late = AddSource("Late", "0.0.0.0 late.example\n");
    const std::string lateFile = late->FileName();
    std::filesystem::rename(lateFile, lateFile + ".later");
    // The file only comes back once Late's turn opens; the expected events show it still fails.
    AtLoad = [&](TUpdateSource& ASource) {
        if (&ASource == late) std::filesystem::rename(lateFile + ".later", lateFile);
    };
    // The explicit length keeps the embedded zero bytes in the string.
    TUpdateSource* binary = AddSource("Binary", std::string("0.0.0.0 half.example\n\0\0\x01binary", 30));
    TUpdateSource* empty = AddSource("Empty", "");
    TUpdateSource* longLine = AddSource("Long", "0.0.0.0 long.example\n#" + std::string(2 << 20, 'x') + "\n");
    std::string bomb;
    // Lines are added until the text reaches 3 << 20 bytes, above the list size limit set above.
    for (int i = 0; bomb.size() < (3u << 20); ++i) bomb += "0.0.0.0 bomb" + std::to_string(i) + ".example\n";
    TUpdateSource* zipBomb = AddSource("Bomb", MakeTestArchive(TTestArchive::Zip, {{"hosts", bomb}}));
    // Only the archive's hosts member is merged; readme.txt adds nothing.
    AddSource("Zip", MakeTestArchive(TTestArchive::Zip, {{"readme.txt", "no"}, {"hosts", "0.0.0.0 zip.example\n"}}));
    // Unenciphered rules fail their own action ("fail 2") while the rest of the install goes on.
    Folders->Folder.Write("shared/Exclusions", "not enciphered rules");
    EXPECT_EQ(Install(),
              (TEvents{"begin", "load Gone", "load Late", "failed Late F0000002", "load Binary",
                       "failed Binary F0000002", "load Empty", "failed Empty F0000002", "load Long",
                       "failed Long F0000002", "load Bomb", "failed Bomb F0000002", "load Zip", "loaded Zip", "ok 6",
                       "ok 1", "fail 2", "ok 4", "ok 5", "end"}));
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 zip.example\n");
    // Every failed source keeps its cached update, so it is offered again.
    for (const TUpdateSource* source : {late, binary, empty, longLine, zipBomb})
        EXPECT_TRUE(source->NewCachedUpdateExists());
    EXPECT_FALSE(gone->Installed());
}

TEST_F(HostsUpdateInstallerTest, NothingIsWrittenOrRecordedWhenTheInstallCannotGoAhead) {
    const std::string current = "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n";
    struct TCase {
        const char* Name;
        std::function<void(HostsUpdateInstallerTest&)> Arrange;
        TEvents Events;
        bool Notified;
    };
    // Each case sets up one obstacle; only the disk fault gets as far as a change notification,
    // and even then the hosts file stays as it was.
    const std::vector<TCase> cases = {
        {"hosts file unreadable", [](auto& t) { t.WriteHosts(std::string("0.0.0.0 a\0b", 11)); },
         {"begin", "error F0000003", "end:none"}, false},
        {"hosts folder not writable",
         [](auto& t) { t.Folders->Access->Deny(t.Folders->Folder.File("hosts"), TAccessCheck::acCreateInFolder); },
         {"begin", "error F0000005", "end:none"}, false},
        {"no source loaded", [](auto& t) { std::filesystem::remove(t.Manager->GetSources(0)->FileName()); },
         {"begin", "load A", "end:none"}, false},
        {"the disk fails", [](auto& t) { t.Disk->Inject({TFileFault::ffCreate}); },
         {"begin", "load A", "loaded A", "ok 6", "ok 1", "ok 2", "fail 4", "end"}, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // gtest already ran SetUp before the body; calling it again gives each case its own
        // folders and fakes.
        SetUp();
        WriteHosts(current);
        const TUpdateSource* source = AddSource("A", "0.0.0.0 a.example\n");
        test.Arrange(*this);
        const std::string before = Hosts();
        EXPECT_EQ(Install(), test.Events);
        // Hosts file, backup, install mark, flusher and history all stay untouched in every case.
        EXPECT_EQ(Hosts(), before);
        EXPECT_FALSE(std::filesystem::exists(HostsPath() + ".bak"));
        EXPECT_FALSE(source->Installed());
        EXPECT_FALSE(Manager->LastInstalled().AsLocalDateTime() > 0);
        EXPECT_EQ(Changes, test.Notified ? 1 : 0);
        EXPECT_TRUE(Flusher->Calls().empty());
        EXPECT_FALSE(std::filesystem::exists(Folders->Shared() + "install-history.json"));
        // Only the cases that end in an installer error mark the check as failed.
        if (test.Events[1].starts_with("error")) {
            EXPECT_EQ(Manager->LastCheckSuccess(), lcsFailed);
        }
    }
}

// An empty hosts file is a hosts file without lines: the sources are merged into it. A missing
// one is first written with the system's default lines. Both roads agree (the merge engine on
// the system's rule, the model on the other).
TEST_F(HostsUpdateInstallerTest, AnEmptyOrMissingHostsFileTakesTheSources) {
    // Four runs in order: written[0] engine and empty, [1] engine and missing, [2] model and
    // empty, [3] model and missing.
    std::vector<std::string> written;
    for (const bool engine : {true, false}) {
        for (const bool empty : {true, false}) {
            SCOPED_TRACE(std::string(engine ? "engine, " : "model, ") + (empty ? "empty" : "missing"));
            SetUp();
            // A true FixedEncoding selects the merge engine, a false one the model, as the trace
            // labels say.
            Policy->FixedEncoding = engine;
            if (empty) WriteHosts("");
            const TUpdateSource* source = AddSource("A", "0.0.0.0 a.example\n");
            EXPECT_EQ(Install(), (TEvents{"begin", "load A", "loaded A", "ok 6", "ok 1", "ok 2", "ok 4", "ok 5", "end"}));
            EXPECT_TRUE(source->Installed());
            written.push_back(Hosts());
        }
    }
    EXPECT_EQ(written[0], "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a.example\n");
    EXPECT_EQ(written[2], written[0]);
    EXPECT_EQ(written[3], written[1]);
    // A missing file's default lines are pinned only by their first line, since the system's
    // defaults may hold more.
    EXPECT_TRUE(written[1].starts_with("127.0.0.1 localhost\n")) << written[1];
    EXPECT_TRUE(written[1].ends_with("\n0.0.0.0 a.example\n")) << written[1];
}

TEST_F(HostsUpdateInstallerTest, EachSourceChoosesItsCommentsAndHijacks) {
    Policy->IPv6 = false;
    struct TCase {
        TLZTriState Comments, Hijacks;
        bool GlobalComments, GlobalHijacks, GlobalDisable;
        const char* Added;
    };
    // A source setting other than htsDefault overrides the global one; GlobalDisable comments out
    // the imported hijack line instead of dropping it.
    const std::vector<TCase> cases = {
        {htsDefault, htsDefault, false, false, true, "0.0.0.0 ad.example\n"},
        {htsDefault, htsDefault, true, true, true, "# note\n#93.184.216.34 bank.example\n0.0.0.0 ad.example\n"},
        {htsDefault, htsDefault, true, true, false, "# note\n93.184.216.34 bank.example\n0.0.0.0 ad.example\n"},
        {htsEnabled, htsEnabled, false, false, true, "# note\n93.184.216.34 bank.example\n0.0.0.0 ad.example\n"},
        {htsDisabled, htsDisabled, true, true, true, "0.0.0.0 ad.example\n"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Added));
        SetUp();
        // SetUp replaced Policy, so IPv6 is switched off again for each case.
        Policy->IPv6 = false;
        WriteHosts("127.0.0.1 localhost\n");
        TUpdateSource* source = AddSource("A", "# note\n93.184.216.34 bank.example\n0.0.0.0 ad.example\n");
        source->SetImportComments(test.Comments);
        source->SetImportPossibleHijacks(test.Hijacks);
        Global.SetImportComments(test.GlobalComments);
        Global.SetImportPossibleHijacks(test.GlobalHijacks);
        Global.SetDisableImportedHijacks(test.GlobalDisable);
        Install();
        EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n" + std::string(test.Added));
    }
}

TEST_F(HostsUpdateInstallerTest, AddressesAreReplacedOnlyInTheSourcesLines) {
    Policy->IPv6 = false;
    WriteHosts("127.0.0.1 localhost\n0.0.0.0 mine.example\n");
    AddSource("A", "0.0.0.0 a.example\n");
    Global.SetReplaceIPOnImport(true);
    Global.SetReplaceIPNew("127.0.0.2");
    Install();
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n0.0.0.0 mine.example\n127.0.0.2 a.example\n");
}

TEST_F(HostsUpdateInstallerTest, WithoutTheSystemsRuleTheFileTakesTheSourcesEncoding) {
    // Without the system's rule, the file's form follows what is read rather than a fixed one.
    Policy->Ensure = Policy->FixedEncoding = false;
    const std::string marked = "\xEF\xBB\xBF" "127.0.0.1 localhost\r\n";
    WriteHosts(marked);
    AddSource("A", "0.0.0.0 a.example\n", 1);
    AddSource("B", "0.0.0.0 b.example\n", 2);
    Install();
    // The existing file's UTF-8 mark and CRLF endings carry over to the sources' lines.
    EXPECT_TRUE(Hosts().starts_with("\xEF\xBB\xBF" "127.0.0.1 localhost\r\n0.0.0.0 a.example\r\n")) << Hosts();

    SetUp();
    Policy->Ensure = Policy->FixedEncoding = false;
    WriteHosts(marked);
    AddSource("A", "0.0.0.0 a.example\n", 1);
    AddSource("B", Utf16("0.0.0.0 b.example\n"), 2);
    Install();
    // A UTF-16 source turns the written file into UTF-16LE marked FF FE, unlike a merge under the
    // system's rule, which never adopts it.
    EXPECT_TRUE(Hosts().starts_with("\xFF\xFE" "1\0")) << Hosts();
}

TEST_F(HostsUpdateInstallerTest, TheCachesAreFlushedOnlyWhereOneRuns) {
    struct TCase {
        bool Setting;
        TDnsCacheFlushResult Answer;
        std::string Last;  // the last event before the end
        std::size_t Calls;
    };
    // "ok 5" comes only when every flush succeeded; a refused resolver gives "fail 5"; nothing
    // running, or the setting off, ends at "ok 4".
    const std::vector<TCase> cases = {
        {true, {{{"nscd", dfsFlushed, {}}}}, "ok 5", 1},
        {true, {{{"nscd", dfsNotRunning, {}}}}, "ok 4", 1},
        {true, {{{"nscd", dfsFlushed, {}}, {"systemd-resolved", dfsRefused, "denied"}}}, "fail 5", 1},
        {false, {{{"nscd", dfsFlushed, {}}}}, "ok 4", 0},
    };
    for (const TCase& test : cases) {
        SetUp();
        Flusher->SetResult(test.Answer);
        Manager->SetFlushDNSAfterUpdateSuccess(test.Setting);
        WriteHosts("127.0.0.1 localhost\n");
        AddSource("A", "0.0.0.0 a.example\n");
        const TEvents events = Install();
        // events.size() - 2 is the event just before "end".
        EXPECT_EQ(events[events.size() - 2], test.Last);
        EXPECT_EQ(Flusher->Calls().size(), test.Calls);
    }
}

std::string Names(int first, int count) {
    std::string text;
    // Names(5, 4) gives n5 to n8.example, one per line.
    for (int i = first; i < first + count; ++i) text += "0.0.0.0 n" + std::to_string(i) + ".example\n";
    return text;
}

TEST_F(HostsUpdateInstallerTest, EachInstallIsRecordedAndAListThatShrankIsHeldBack) {
    WriteHosts("127.0.0.1 localhost\n::1 localhost\n");
    TUpdateSource* a = AddSource("A", Names(0, 10), 1);
    Install();
    ASSERT_EQ(Diffs.size(), 1u);
    EXPECT_EQ(Diffs[0].Id, a->ID());
    // The first install adds all ten names and removes none.
    EXPECT_EQ((std::vector<std::size_t>{Diffs[0].Names, Diffs[0].Added, Diffs[0].Removed}), (std::vector<std::size_t>{10, 10, 0}));
    EXPECT_EQ(TInstallRecord(Folders->Shared()).InstalledNames(a->ID())->operator[](0), "n0.example");

    // An error page in place of the list: under half the names.
    const std::string before = Hosts();
    Folders->Folder.Write("shared/" + std::filesystem::path(a->FileName()).filename().string(), Names(5, 4));
    a->SetCacheLastModifiedStr(TestHttpDate(2));
    // Four names against ten installed is under half, so the source is held back and nothing is
    // written.
    EXPECT_EQ(Install(), (TEvents{"begin", "load A", "failed A F0000004", "end:none"}));
    EXPECT_EQ(Hosts(), before);
    EXPECT_TRUE(a->NewCachedUpdateExists());
    // Accepted once, it goes in.
    Accept = {a->ID()};
    EXPECT_EQ(Install().back(), "end");
    // Four names, none new and six gone (n0 to n4 and n9) as counted against the record.
    EXPECT_EQ((std::vector<std::size_t>{Diffs[0].Names, Diffs[0].Added, Diffs[0].Removed}), (std::vector<std::size_t>{4, 0, 6}));
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n::1 localhost\n" + Names(0, 10));  // merge keeps what a list dropped
    // The record keeps the source's latest four names, while the merged file still holds all ten.
    EXPECT_EQ(TInstallRecord(Folders->Shared()).InstalledNames(a->ID())->size(), 4u);
    // The same names again: nothing added or removed, and the record keeps them.
    Accept.clear();
    a->SetCacheLastModifiedStr(TestHttpDate(3));
    EXPECT_EQ(Install().back(), "end");
    EXPECT_EQ((std::vector<std::size_t>{Diffs[0].Names, Diffs[0].Added, Diffs[0].Removed}), (std::vector<std::size_t>{4, 0, 0}));
    EXPECT_EQ(TInstallRecord(Folders->Shared()).InstalledNames(a->ID())->size(), 4u);

    // A replacement stops before writing when a source shrank.
    Manager->SetDefaultAction(0);
    // One name against the four recorded is again under half.
    Folders->Folder.Write("shared/" + std::filesystem::path(a->FileName()).filename().string(), Names(5, 1));
    a->SetCacheLastModifiedStr(TestHttpDate(4));
    EXPECT_EQ(Install(), (TEvents{"begin", "load A", "failed A F0000004", "error F0000004", "end:none"}));
    EXPECT_EQ(Manager->LastCheckSuccess(), lcsFailed);
    const auto history = TVellJson::ParseFromFile(Folders->Shared() + "install-history.json");
    // Three successful installs are recorded; the refused ones add no entry.
    ASSERT_EQ(history->Count(), 3);
    // The second entry is the accepted shrink, with its six removed names.
    EXPECT_EQ(history->GetByIndex(1)->GetValues("sources")->GetByIndex(0)->GetValues("removed")->AsInteger(), 6);
    const auto stamp = TInstallRecord(Folders->Shared()).LastInstalledFile();
    ASSERT_TRUE(stamp);
    // The record's last installed file matches the current hosts path and size.
    EXPECT_EQ(stamp->first, HostsPath());
    EXPECT_EQ(stamp->second.Size, Hosts().size());
}

}  // namespace
}  // namespace lodestar
