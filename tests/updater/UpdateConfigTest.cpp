/*
 * Tests TUpdateManager's update.cfg: the eight catalogue sources a fresh program starts with, the
 * exact key=value lines it writes, a round trip of every setting, and how foreign, damaged, old or
 * hostile files are handled. It also tests JSON export and TUpdateSourceImporter. Each test gets
 * its own TUpdaterFolders, which builds managers, writes enciphered configs under a chosen
 * passphrase and deciphers saved files. As the counts show, MakeManager(true) yields the eight
 * catalogue sources and MakeManager(false) none, so the user's sources are indexed from 8 or from
 * 0 respectively.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lib/base/TextUtils.h"
#include "updater/UpdateSourceImporter.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

// An identifier outside the catalogue, used for the user's own source.
constexpr const char* kUserId = "{11111111-2222-4333-8444-555555555555}";

class UpdateConfigTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each TEST_F, so every test starts with empty folders.
    TUpdaterFolders Folders;
};

TEST_F(UpdateConfigTest, AFreshProgramHasTheCatalogueOnly) {
    auto manager = Folders.MakeManager(true);
    ASSERT_TRUE(manager->Reload());
    ASSERT_EQ(manager->Count(), 8);
    EXPECT_EQ(manager->GetSources(7)->ID().ToString(), "{9C7C5700-36CF-11E1-B86C-0800200C9A66}");
    EXPECT_EQ(manager->GetSources(0)->Name(), "MVPS Hosts");
    for (const auto& source : *manager) {
        EXPECT_FALSE(source->UseUpdate());
        EXPECT_FALSE(source->Installed());
        EXPECT_TRUE(source->Protect());
        EXPECT_FALSE(source->IsLocal());
    }
    EXPECT_EQ(manager->DefaultAction(), 1);
    EXPECT_FALSE(manager->AutoUpdateEnabled());
    EXPECT_TRUE(std::filesystem::exists(Folders.ConfigFile()));
}

TEST_F(UpdateConfigTest, WritesTheFileLineByLine) {
    auto manager = Folders.MakeManager(false);
    TUpdateSource* source = manager->Add(*TGuid::Parse(kUserId), "Mine", "https://example.org/hosts.txt",
                                         "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.dat", false, "HOSTS");
    source->SetLastModifiedStr("Sun, 06 Nov 1994 08:49:37 GMT");
    source->SetUseUpdate(true);
    source->SetImportComments(htsEnabled);
    source->SetImportPossibleHijacks(htsDisabled);
    ASSERT_TRUE(manager->SaveConfig());
    const std::string text = TUpdaterFolders::Deciphered(Folders.ConfigFile());
    // Lines end in CRLF; booleans are written as -1 or 0, so useu=-1 is true; htsEnabled is
    // written as "import" and htsDisabled as "disabled"; each source key carries a two-digit
    // index.
    const std::string expected =
        "id=0000BEEF\r\nversion=50000003\r\nautoupdate=0\r\nnextautoupdate=30-12-1899\r\ndefaultaction=1\r\n"
        "flushdnsafterupdate=-1\r\nsourcecount=1\r\n"
        "source00id={11111111-2222-4333-8444-555555555555}\r\nsource00name=Mine\r\n"
        "source00url=https://example.org/hosts.txt\r\nsource00lmod=Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        "source00lupd=\r\nsource00cflm=\r\nsource00useu=-1\r\nsource00inst=0\r\nsource00hide=0\r\n"
        "source00file=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.dat\r\nsource00hash=\r\nsource00chfn=HOSTS\r\n"
        "source00imcm=import\r\nsource00imph=disabled\r\n[";
    // Only the part up to the opening "[" is fixed; the bracketed last line is checked only at its
    // end.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_TRUE(text.ends_with("]\r\n"));
}

TEST_F(UpdateConfigTest, EveryFieldSurvivesARoundTrip) {
    {
        auto manager = Folders.MakeManager(true);
        manager->SetDefaultAction(0);
        manager->SetAutoUpdateEnabled(true);
        manager->SetFlushDNSAfterUpdateSuccess(false);
        manager->LastCheck().SetInternetTime("Mon, 01 Jan 2024 10:00:00 GMT");
        manager->SetLastCheckSuccess(lcsSuccess);
        manager->LastInstalled().SetInternetTime("Tue, 02 Jan 2024 11:00:00 GMT");
        manager->NextAutoUpdate().SetInternetTime("Wed, 03 Jan 2024 12:30:15 GMT");
        TUpdateSource* remote = manager->Add(*TGuid::Parse(kUserId), "Remote", "http://example.org/a.zip", "", false, "x/HOSTS");
        remote->SetLastModifiedStr("Sun, 06 Nov 1994 08:49:37 GMT");
        remote->SetCacheLastModifiedStr("Sun, 06 Nov 1994 08:49:36 GMT");
        remote->SetLastUpdateStr("not a date");
        remote->SetUseUpdate(true);
        remote->SetHide(true);
        remote->SetHash("abc");
        remote->SetImportComments(htsDisabled);
        remote->SetCheckETag("\"e1\"");
        remote->SetCacheETag("\"e0\"");
        TUpdateSource* local = manager->Add(TGuid::Create(), "Local", "/srv/lists/hosts", "", false, "");
        local->SetImportPossibleHijacks(htsEnabled);
        manager->GetSources(2)->SetUseUpdate(true);
        manager->SwapSources(0, 1);
        ASSERT_TRUE(manager->SaveConfig());
    }
    auto manager = Folders.MakeManager(true);
    ASSERT_TRUE(manager->Reload());
    // Eight catalogue sources plus the two added ones.
    ASSERT_EQ(manager->Count(), 10);
    EXPECT_EQ(manager->DefaultAction(), 0);
    EXPECT_TRUE(manager->AutoUpdateEnabled());
    EXPECT_FALSE(manager->FlushDNSAfterUpdateSuccess());
    EXPECT_EQ(manager->LastCheck().AsInternetTime(), "Mon, 01 Jan 2024 10:00:00 GMT");
    EXPECT_EQ(manager->LastCheckSuccess(), lcsSuccess);
    EXPECT_EQ(manager->LastInstalled().AsInternetTime(), "Tue, 02 Jan 2024 11:00:00 GMT");
    EXPECT_EQ(manager->NextAutoUpdate().AsInternetTime(), "Wed, 03 Jan 2024 12:30:15 GMT");
    // The catalogue keeps its order in the list it was created with; the user's sources follow.
    EXPECT_EQ(manager->GetSources(0)->Name(), "MVPS Hosts");
    EXPECT_TRUE(manager->GetSources(2)->UseUpdate());
    const TUpdateSource* remote = manager->GetSources(8);
    EXPECT_EQ(remote->ID().ToString(), kUserId);
    EXPECT_EQ(remote->Name(), "Remote");
    EXPECT_EQ(remote->URL(), "http://example.org/a.zip");
    EXPECT_EQ(remote->LastModified().Text, "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(remote->CacheLastModified().Text, "Sun, 06 Nov 1994 08:49:36 GMT");
    EXPECT_EQ(remote->LastUpdate().Text, "not a date");
    EXPECT_TRUE(remote->LastUpdate().Time->Undefined());
    EXPECT_TRUE(remote->UseUpdate());
    EXPECT_TRUE(remote->Hide());
    EXPECT_EQ(remote->Hash(), "abc");
    EXPECT_EQ(remote->HostsFileCompressedName(), "x/HOSTS");
    EXPECT_EQ(remote->ImportComments(), htsDisabled);
    // Never set on the remote source, so it comes back as htsDefault.
    EXPECT_EQ(remote->ImportPossibleHijacks(), htsDefault);
    // Tags come back beside a readable stamp: an origin without Last-Modified has its check's time.
    EXPECT_EQ(remote->CheckETag(), "\"e1\"");
    EXPECT_EQ(remote->CacheETag(), "\"e0\"");
    const TUpdateSource* local = manager->GetSources(9);
    EXPECT_TRUE(local->IsLocal());
    EXPECT_EQ(local->FileName(), "/srv/lists/hosts");
    EXPECT_EQ(local->ImportPossibleHijacks(), htsEnabled);
}

TEST_F(UpdateConfigTest, ForeignAndUnreadableFiles) {
    const std::string source = "sourcecount=1\r\nsource00name=Mine\r\nsource00url=http://example.org/h\r\n";
    struct TCase {
        const char* Name;
        std::string Plain;
        std::string_view Passphrase;
        bool Accepted;
    };
    // Key names are read in any case, the id line must come before version, and a file under a
    // different passphrase is unreadable.
    const TCase cases[] = {
        {"key in capitals", "ID=1\r\nversion=50000003\r\n" + source, kTestPassphrase, true},
        {"version line first", "version=50000003\r\nid=1\r\n" + source, kTestPassphrase, false},
        {"another passphrase", "id=1\r\nversion=50000003\r\n" + source, "other words", false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // The loop reuses one folder, so a .bad file from the previous case must not count for
        // this one.
        std::filesystem::remove(Folders.ConfigFile() + ".bad");
        Folders.WriteConfig(test.Plain, test.Passphrase);
        const std::string original = ReadFileBytes(Folders.ConfigFile());
        auto manager = Folders.MakeManager(true);
        ASSERT_TRUE(manager->Reload());
        // A rejected file still reloads, as the bare catalogue; an accepted one adds its single
        // source.
        EXPECT_EQ(manager->Count(), test.Accepted ? 9 : 8);
        // What cannot be read is kept aside, never lost to the fresh save.
        EXPECT_EQ(ReadFileBytes(Folders.ConfigFile() + ".bad"), test.Accepted ? "" : original);
    }
}

TEST_F(UpdateConfigTest, ControlCharactersNeverReachTheFile) {
    auto manager = Folders.MakeManager(false);
    TUpdateSource* source = manager->Add(TGuid::Create(), "Mine", "http://example.org/h", "", false, "");
    const std::string injected = "x\r\nsource01name=Evil";
    source->SetName(injected);
    EXPECT_FALSE(source->SetURL("http://example.org/\nsource01url=x"));
    EXPECT_FALSE(source->SetHash(injected));
    EXPECT_FALSE(source->SetHostsFileCompressedName(injected));
    EXPECT_FALSE(source->SetLastModifiedStr(injected));
    EXPECT_FALSE(source->SetCheckETag(injected));
    // The constructor throws rather than keep a name with line breaks.
    EXPECT_THROW(TUpdateSource(TGuid::Create(), injected, "http://example.org/", manager.get()), std::invalid_argument);
    EXPECT_EQ(source->Name(), "Mine");

    TUpdateSourceImporter importer(manager.get(), nullptr);
    importer.SetOptions({usioImportNewSources});
    ASSERT_TRUE(importer.Import(R"({"sources":[{"id":"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}",)"
                                R"("name":"a\r\nsource09name=b","url":"http://example.org/x"}]})"));
    // Import still reports success, but the record with a line break in its name is not added;
    // only "Mine" remains.
    EXPECT_EQ(manager->Count(), 1);
    ASSERT_TRUE(manager->SaveConfig());
    // 7 header lines plus 14 keys for the one source plus the bracketed line: no injected line
    // reached the file.
    EXPECT_EQ(SplitTextLines(TUpdaterFolders::Deciphered(Folders.ConfigFile())).size(), 7u + 14u + 1u);
}

TEST_F(UpdateConfigTest, CacheFileNamesAreBareIdentifiersOfRemoteSources) {
    // Records 0 and 3 carry file names that are not a bare identifier .dat (a climbing path and
    // exclusion.dat), record 1 a valid one, record 2 a local path, and record 4 only an id.
    Folders.WriteConfig(
        "id=1\r\nversion=50000003\r\nsourcecount=5\r\n"
        "source00name=Climber\r\nsource00url=http://example.org/1\r\nsource00file=../../etc/passwd\r\n"
        "source01name=Good\r\nsource01url=http://example.org/2\r\nsource01file=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.dat\r\n"
        "source02name=Local\r\nsource02url=/srv/hosts\r\nsource02file=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEF.dat\r\n"
        "source03name=Exclusions\r\nsource03url=http://example.org/3\r\nsource03file=exclusion.dat\r\n"
        "source04id={AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}\r\nsource04name=Good\r\nsource04url=http://example.org/5\r\n");
    auto manager = Folders.MakeManager(false);
    ASSERT_TRUE(manager->Reload());
    ASSERT_EQ(manager->Count(), 5);  // a source of its own identifier is kept, whatever its name
    // Sources 0 and 3 get a new name of 40 chars, a 36-char GUID plus ".dat", placed in the shared
    // folder.
    for (int i : {0, 3}) {
        const std::string name = std::filesystem::path(manager->GetSources(i)->FileName()).filename().string();
        EXPECT_EQ(name.size(), 40u);
        EXPECT_TRUE(TGuid::Parse(name.substr(0, 36)));
        EXPECT_EQ(manager->GetSources(i)->FileName(), Folders.Shared() + name);
    }
    EXPECT_EQ(manager->GetSources(1)->FileName(), Folders.Shared() + "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.dat");
    // A local source's file is its address itself, not a cache file.
    EXPECT_EQ(manager->GetSources(2)->FileName(), "/srv/hosts");
    // A local source made remote gets a cache file of its own.
    ASSERT_TRUE(manager->GetSources(2)->SetURL("http://example.org/4"));
    EXPECT_TRUE(manager->GetSources(2)->FileName().starts_with(Folders.Shared()));
}

TEST_F(UpdateConfigTest, OddRecordsLoseNoSourceAndDoNotStall) {
    // A record's address may equal the placeholder another record is added with; a damaged
    // count may be far beyond the lines the file holds.
    Folders.WriteConfig(
        "id=1\r\nversion=50000003\r\nsourcecount=2000000000\r\n"
        "source00name=First\r\nsource00url=http://localhost/source01\r\n"
        "source01name=Second\r\nsource01url=http://example.org/2\r\n");
    auto manager = Folders.MakeManager(false);
    // A count of 2000000000 with only two records still returns and yields the two records.
    ASSERT_TRUE(manager->Reload());
    ASSERT_EQ(manager->Count(), 2);
    // The first address, which looks like a placeholder for record 01, is kept and not confused
    // with the second record.
    EXPECT_EQ(manager->GetSources(0)->URL(), "http://localhost/source01");
    EXPECT_EQ(manager->GetSources(1)->Name(), "Second");
    EXPECT_EQ(manager->GetSources(1)->URL(), "http://example.org/2");
}

TEST_F(UpdateConfigTest, OldFilesMoveCatalogueAddressesAndCacheStamps) {
    Folders.WriteConfig(
        "id=1\r\nversion=40000000\r\nsourcecount=2\r\n"
        "source00id={9C7C5670-36CF-11E1-B86C-0800200C9A66}\r\nsource00url=HTTP://winhelp2002.mvps.org/hosts.zip\r\n"
        "source00lmod=Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        "source01id={9C7C5674-36CF-11E1-B86C-0800200C9A66}\r\n"
        "source01url=http://pgl.yoyo.org/adservers/serverlist.php?hostformat=hosts&showintro=0&mimetype=plaintext\r\n");
    auto manager = Folders.MakeManager(true);
    ASSERT_TRUE(manager->Reload());
    // An old file's catalogue address is replaced by the current one, and its old lmod stamp moves
    // to CacheLastModified.
    EXPECT_EQ(manager->GetSources(0)->URL(), OfficialUpdateSources()[0].Url);
    EXPECT_EQ(manager->GetSources(0)->CacheLastModified().Text, "Sun, 06 Nov 1994 08:49:37 GMT");
    // Source 4 moves only for files from 4.0.0.75 on.
    EXPECT_NE(manager->GetSources(4)->URL(), OfficialUpdateSources()[4].Url);
}

TEST_F(UpdateConfigTest, ExportAndImport) {
    auto manager = Folders.MakeManager(true);
    std::ostringstream nothing;
    // With nothing to export, ExportSources returns false and writes nothing.
    EXPECT_FALSE(manager->ExportSources(nothing, true, true));
    EXPECT_EQ(nothing.str(), "");
    manager->GetSources(1)->SetLastUpdateStr("Sun, 06 Nov 1994 08:49:37 GMT");
    std::ostringstream exported;
    ASSERT_TRUE(manager->ExportSources(exported, true, true));
    EXPECT_NE(exported.str().find("\"date\": \"Sun, 06 Nov 1994 08:49:37 GMT\""), std::string::npos);
    // The catalogue source's date is exported, yet its name "MVPS" appears nowhere in the output.
    EXPECT_EQ(exported.str().find("MVPS"), std::string::npos);

    TUpdateSourceImporter importer(manager.get(), nullptr);
    importer.SetOptions({usioImportNewSources, usioSelectNewSources});
    // A "sources" that is not an array, and text that is not JSON, are both refused.
    EXPECT_FALSE(importer.Import(R"({"sources":{"id":"x"}})"));
    EXPECT_FALSE(importer.Import("not json"));
    // Only "New" is new and valid: the blank name, the ftp address, the repeated id, the bad id,
    // the catalogue id and the bare 7 are skipped, while the import still succeeds.
    const std::string document = R"({"sources":[
        {"id":"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}","name":"New","url":"https://example.org/new","compressed_name":"H"},
        {"id":"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE2}","name":" ","url":"https://example.org/blank"},
        {"id":"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE3}","name":"Bad address","url":"ftp://example.org/"},
        {"id":"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEE1}","name":"Again","url":"https://example.org/again"},
        {"id":"not an id","name":"No id","url":"https://example.org/noid"},
        {"id":"{9C7C5670-36CF-11E1-B86C-0800200C9A66}","name":"Renamed","url":"https://example.org/mvps"},
        7]})";
    ASSERT_TRUE(importer.Import(document));
    ASSERT_EQ(manager->Count(), 9);
    EXPECT_EQ(manager->GetSources(8)->Name(), "New");
    EXPECT_EQ(manager->GetSources(8)->HostsFileCompressedName(), "H");
    // usioSelectNewSources turns on updating for the added source.
    EXPECT_TRUE(manager->GetSources(8)->UseUpdate());
    // Existing sources are not touched unless usioUpdateExistingSourcesInfo is set.
    EXPECT_EQ(manager->GetSources(0)->URL(), OfficialUpdateSources()[0].Url);

    // What the export writes (UTF-8 with a byte order mark) imports.
    TUpdateSourceImporter dates(manager.get(), nullptr);
    dates.SetOptions({usioImportSourceDate});
    ASSERT_TRUE(dates.Import(exported.str()));
    EXPECT_EQ(manager->GetSources(1)->LastUpdate().Text, "Sun, 06 Nov 1994 08:49:37 GMT");

    // Now existing records update: the catalogue source's address changes but not its name.
    importer.SetOptions({usioUpdateExistingSourcesInfo, usioImportSourceDate});
    ASSERT_TRUE(importer.Import(document));
    EXPECT_EQ(manager->GetSources(0)->Name(), "MVPS Hosts");  // protected
    EXPECT_EQ(manager->GetSources(0)->URL(), "https://example.org/mvps");
    EXPECT_FALSE(manager->GetSources(1)->Installed());  // every installed flag was reset first
}

}  // namespace
}  // namespace lodestar
