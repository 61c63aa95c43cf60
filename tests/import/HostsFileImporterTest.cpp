/*
 * Tests the hosts-file importer end to end through TImportHarness, which keeps a hosts file in a
 * temporary tree, writes input files, runs an import and gathers a TImportOutcome with the
 * success, errors, cancel flag and progress reports. Cases save their settings through the harness
 * before they import. The checks cover replacing and merging, the global import settings, the
 * stages each option set reports, the kinds of input file, failures that must leave the hosts file
 * unchanged with no backup, and cancelling or destroying an importer while it runs.
 * TemporaryEntries() of 0 is checked after imports to show nothing is left behind.
 */
#include "import/HostsFileImporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exclusion/ExclusionList.h"
#include "import/ImportFilePreparation.h"
#include "import/ImportTesting.h"
#include "lib/archive/FileType.h"
#include "lib/crypto/CipherPassphrases.h"
#include "lib/crypto/FileCipher.h"
#include "lib/text/TextCodec.h"
#include "support/ArchiveTesting.h"
#include "support/LzefTesting.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

using importtest::TImportHarness;
using importtest::TImportOutcome;
using Stages = std::vector<THostsFileImporterProgress>;

// Mixes lines a replace keeps (the loopback and ip6 lines) with a comment and a user entry it
// drops; the expected output also shows the kept lines reordered, both localhost lines first.
constexpr std::string_view kSystemHosts =
    "127.0.0.1 localhost\n127.0.1.1 testbox\n# my own\n0.0.0.0 mine.example\n"
    "::1 localhost ip6-localhost ip6-loopback\nff02::1 ip6-allnodes\n";
// A comment and two blocking entries; with default settings the comment does not reach the hosts
// file.
constexpr std::string_view kList = "# a blocklist\n0.0.0.0 ads.example\n0.0.0.0 track.example\n";


TEST(HostsFileImporter, AReplaceKeepsTheSystemLinesAndTheOldFileAsBackup) {
    TImportHarness harness{std::string(kSystemHosts)};
    const TImportOutcome outcome = harness.Import(harness.Write("list.txt", kList));
    // Prints the first error's reason when the import fails, so the failure says why.
    ASSERT_TRUE(outcome.Success) << (outcome.Errors.empty() ? "" : outcome.Errors[0].Reason);
    EXPECT_TRUE(outcome.Errors.empty());
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_EQ(harness.HostsText(),
              "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n127.0.1.1 testbox\n"
              "ff02::1 ip6-allnodes\n0.0.0.0 ads.example\n0.0.0.0 track.example\n");
    // The backup holds the old hosts file byte for byte, dropped lines included.
    EXPECT_EQ(ReadFileBytes(harness.Hosts() + ".bak"), kSystemHosts);
    EXPECT_EQ(outcome.Success->Target, harness.Hosts());
    // Eight names counted in the new file: localhost, testbox, the three names on the ::1 line,
    // ip6-allnodes, ads.example and track.example.
    EXPECT_EQ(outcome.Success->HostNames, 8);
    // A replace reports three stages; hfipLoadingHosts appears only when merging.
    EXPECT_EQ(outcome.Stages(), (Stages{hfipInitializing, hfipLoadingFile, hfipSaving}));
    EXPECT_EQ(harness.TemporaryEntries(), 0u);
}

TEST(HostsFileImporter, LocalhostIsEnsuredWhereTheSystemNeedsIt) {
    TImportHarness harness{"0.0.0.0 old.example\n"};
    const TImportOutcome outcome = harness.Import(harness.Write("list.txt", "0.0.0.0 ads.example\n"));
    ASSERT_TRUE(outcome.Success);
    EXPECT_EQ(harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 ads.example\n");
}

// The options and the global import settings, case by case.
TEST(HostsFileImporter, OptionsAndImportSettings) {
    // One case per setting combination; fields left out take the defaults set here.
    struct TCase {
        const char* Name;
        TImportHarness::TOptions Options;
        bool ImportComments = false;
        bool ImportHijacks = false;
        bool DisableHijacks = true;
        // Handed to SetOptimizeHostnamesPerLine; the case that sets 2 still expects nine names on
        // a line.
        int PerLineSetting = 9;
        std::string Hosts;
        std::string Imported;
        std::string Expected;
    };
    const TCase cases[] = {
        {"comments of the imported file dropped, the current file's kept", {.Merge = true}, false, false, true, 9,
         "127.0.0.1 localhost\n# mine\n\n0.0.0.0 a.example\n", "# theirs\n\n0.0.0.0 b.example\n",
         "127.0.0.1 localhost\n::1 localhost\n# mine\n\n0.0.0.0 a.example\n0.0.0.0 b.example\n"},
        {"comments imported when the setting says so", {}, true, false, true, 9, "127.0.0.1 localhost\n",
         "# theirs\n0.0.0.0 b.example\n", "127.0.0.1 localhost\n::1 localhost\n# theirs\n0.0.0.0 b.example\n"},
        {"a possible hijack dropped", {}, false, false, true, 9, "127.0.0.1 localhost\n",
         "0.0.0.0 b.example\n93.184.216.34 bank.example\n", "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 b.example\n"},
        {"a possible hijack kept and disabled", {}, false, true, true, 9, "127.0.0.1 localhost\n",
         "93.184.216.34 bank.example\n", "127.0.0.1 localhost\n::1 localhost\n#93.184.216.34 bank.example\n"},
        {"nine names a line whatever the setting", {.Optimize = true}, false, false, true, 2, "127.0.0.1 localhost\n",
         "0.0.0.0 a1\n0.0.0.0 a2\n0.0.0.0 a3\n0.0.0.0 a4\n0.0.0.0 a5\n0.0.0.0 a6\n0.0.0.0 a7\n0.0.0.0 a8\n0.0.0.0 "
         "a9\n0.0.0.0 a10\n",
         "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a1 a2 a3 a4 a5 a6 a7 a8 a9\n0.0.0.0 a10\n"},
        {"a merge always deletes duplicates", {.Merge = true}, false, false, true, 9,
         "127.0.0.1 localhost\n0.0.0.0 a.example\n", "0.0.0.0 a.example\n0.0.0.0 b.example\n0.0.0.0 A.example\n",
         "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a.example\n0.0.0.0 b.example\n"},
        {"a replace keeps duplicates unless asked", {}, false, false, true, 9, "# nothing\n",
         "0.0.0.0 a.example\n0.0.0.0 a.example\n",
         "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 a.example\n0.0.0.0 a.example\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportHarness harness{c.Hosts};
        // Fresh settings for each case, so no value carries over from the case before.
        TGlobalSettings settings("");
        settings.SetImportComments(c.ImportComments);
        settings.SetImportPossibleHijacks(c.ImportHijacks);
        settings.SetDisableImportedHijacks(c.DisableHijacks);
        settings.SetOptimizeHostnamesPerLine(c.PerLineSetting);
        harness.SaveSettings(settings);
        const TImportOutcome outcome = harness.Import(harness.Write("list.txt", c.Imported), c.Options);
        ASSERT_TRUE(outcome.Success);
        EXPECT_EQ(harness.HostsText(), c.Expected);
    }
}

// The stages each combination of options reports, and their count.
TEST(HostsFileImporter, StagesFollowTheOptions) {
    struct TCase {
        TImportHarness::TOptions Options;
        bool ReplaceIPs;
        Stages Expected;
    };
    // One wildcard exclusion shared by every case that passes a list.
    auto exclusions = std::make_shared<TExclusionList>();
    exclusions->AddExclusion("excluded.example", eifWildcard);
    // Stage order when present: Initializing, LoadingHosts, LoadingFile, Excluding, ReplacingIPs,
    // DeletingDuplicates, Optimizing, Saving. LoadingHosts comes only with Merge, Excluding only
    // with an exclusion list, and DeletingDuplicates with Merge or DeleteDuplicates.
    const TCase cases[] = {
        {{}, false, {hfipInitializing, hfipLoadingFile, hfipSaving}},
        {{.Merge = true}, false,
         {hfipInitializing, hfipLoadingHosts, hfipLoadingFile, hfipDeletingDuplicates, hfipSaving}},
        {{.Merge = true, .Optimize = true, .DeleteDuplicates = true}, false,
         {hfipInitializing, hfipLoadingHosts, hfipLoadingFile, hfipDeletingDuplicates, hfipOptimizing, hfipSaving}},
        {{.Exclusions = exclusions}, true,
         {hfipInitializing, hfipLoadingFile, hfipExcluding, hfipReplacingIPs, hfipSaving}},
        {{.Merge = true, .Optimize = true, .DeleteDuplicates = true, .Exclusions = exclusions}, true,
         {hfipInitializing, hfipLoadingHosts, hfipLoadingFile, hfipExcluding, hfipReplacingIPs,
          hfipDeletingDuplicates, hfipOptimizing, hfipSaving}},
        {{.Optimize = true, .DeleteDuplicates = true}, false,
         {hfipInitializing, hfipLoadingFile, hfipDeletingDuplicates, hfipOptimizing, hfipSaving}},
    };
    for (const TCase& c : cases) {
        TImportHarness harness;
        TGlobalSettings settings("");
        settings.SetReplaceIPOnImport(c.ReplaceIPs);
        harness.SaveSettings(settings);
        const TImportOutcome outcome =
            harness.Import(harness.Write("list.txt", "0.0.0.0 a.example\n0.0.0.0 excluded.example\n"), c.Options);
        ASSERT_TRUE(outcome.Success);
        EXPECT_EQ(outcome.Stages(), c.Expected);
        // The bar fills exactly: as many stages reported as announced, counted from 0.
        for (std::size_t i = 0; i < outcome.Progress.size(); ++i) {
            // With five stages the reports carry CurrentTask 0 to 4, each with TotalTasks 5.
            EXPECT_EQ(outcome.Progress[i].CurrentTask, static_cast<int>(i));
            EXPECT_EQ(outcome.Progress[i].TotalTasks, static_cast<int>(outcome.Progress.size()));
        }
        // The excluded name must be absent exactly when an exclusion list was given, and present
        // otherwise.
        EXPECT_EQ(harness.HostsText().find("excluded.example") == std::string::npos, c.Options.Exclusions != nullptr);
    }
}

TEST(HostsFileImporter, FilesAreReadInOrderAndOnlyTheirAddressesReplaced) {
    TImportHarness harness{"127.0.0.1 localhost\n0.0.0.0 mine.example\n"};
    TGlobalSettings settings("");
    settings.SetReplaceIPOnImport(true);
    harness.SaveSettings(settings);
    const TImportOutcome outcome = harness.Import(
        {harness.Write("1.txt", "0.0.0.0 one.example\n"), harness.Write("2.txt", "0.0.0.0 two.example\n")},
        {.Merge = true});
    ASSERT_TRUE(outcome.Success);
    EXPECT_EQ(harness.HostsText(),
              "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 mine.example\n127.0.0.1 one.example\n"
              "127.0.0.1 two.example\n");
}

// Every kind of file, and the member rule of archives.
TEST(HostsFileImporter, TextArchivesAndProtectedFiles) {
    // Two entries that tell which member of an archive was chosen.
    const std::string a = "0.0.0.0 a.example\n";
    const std::string b = "0.0.0.0 b.example\n";
    // hosts.txt comes first in the archive, yet the case expects a.example, so a member named
    // hosts wins over hosts.txt whatever their order.
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"hosts.txt", b}, {"hosts", a}});
    // Enciphered with the passphrase for the encrypted-hosts kind, behind 2000 '#' characters and
    // a newline.
    const std::string olderEncrypted = TFileCipher(TCipherPassphrases().Get(TCipherFileKind::cfkEncryptedHosts))
                                           .Encipher(std::string(2000, '#') + "\n" + b);
    // Type detection must not know this file, so the case shows such input is still imported.
    ASSERT_EQ(DetectFileType(olderEncrypted.substr(0, kFileTypeHeadSize), olderEncrypted.size()), TFileType::ftUnknown);
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Password;
        std::string Expected;  // the imported entry
    };
    // Matching ignores case (HOSTS.TXT, Hosts.txt), of two hosts.txt matches the last is read, a
    // 7z archive skips readme, and a protected zip is opened with the password before the member
    // rule picks hosts.
    const TCase cases[] = {
        {"zip: hosts before hosts.txt", zip, "", "a.example"},
        {"zip: readme.txt and HOSTS.TXT", MakeTestArchive(TTestArchive::Zip, {{"readme.txt", a}, {"HOSTS.TXT", b}}),
         "", "b.example"},
        {"zip: the last hosts.txt", MakeTestArchive(TTestArchive::ZipStored, {{"hosts.txt", a}, {"Hosts.txt", b}}), "",
         "b.example"},
        {"7z", MakeTestArchive(TTestArchive::SevenZip, {{"readme", "x"}, {"hosts", a}}), "", "a.example"},
        {"protected text", MakeLzef(THashAlgorithm::haSha256, 4, "secret", b), "secret", "b.example"},
        {"protected zip", MakeLzef(THashAlgorithm::haSha1, 1, "secret", zip), "secret", "a.example"},
        {"older encrypted hosts file", olderEncrypted, "", "b.example"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportHarness harness;
        // Every kind is written under the same name with no extension, and the password travels in
        // the options.
        const TImportOutcome outcome = harness.Import(harness.Write("file", c.Bytes), {.Password = c.Password});
        ASSERT_TRUE(outcome.Success) << (outcome.Errors.empty() ? "" : outcome.Errors[0].Reason);
        EXPECT_EQ(harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 " + c.Expected + "\n");
        EXPECT_EQ(harness.TemporaryEntries(), 0u);
    }
}

// An archive's member is read while it is extracted: whatever its text, the hosts file comes out
// as from the text itself. The lists are long enough to arrive in several pieces, and their
// plain start is followed by text that decides the encoding.
TEST(HostsFileImporter, AnArchivesMemberImportsAsItsTextDoes) {
    const std::string plain = LongList(20'000);
    const std::string texts[] = {
        plain,
        plain + "# caf\xC3\xA9\n0.0.0.0 utf8.example\n",
        plain + "# caf\xE9\n0.0.0.0 latin1.example",
        plain + std::string("0.0.0.0 zero.example\n\0\n", 23),
        "\xFF\xFE" + EncodeText("# \xC3\x9C\r\n0.0.0.0 wide.example\r\n", TFileEncoding::feUtf16LE),
    };
    TGlobalSettings settings("");
    settings.SetImportComments(true);
    for (const std::string& text : texts) {
        // The last 24 bytes are where the texts differ, so the trace tells them apart.
        SCOPED_TRACE(text.substr(text.size() - 24));
        TImportHarness fromText;
        fromText.SaveSettings(settings);
        // The plain-file import is the reference: the archive must match its success, error code
        // and hosts text, whatever they are.
        const TImportOutcome expected = fromText.Import(fromText.Write("list.txt", text));
        for (const TTestArchive kind : {TTestArchive::SevenZip, TTestArchive::Zip}) {
            TImportHarness fromArchive;
            fromArchive.SaveSettings(settings);
            const TImportOutcome outcome =
                fromArchive.Import(fromArchive.Write("list", MakeTestArchive(kind, {{"hosts", text}})));
            EXPECT_EQ(outcome.Success.has_value(), expected.Success.has_value());
            EXPECT_EQ(outcome.ErrorCode(), expected.ErrorCode());
            EXPECT_EQ(fromArchive.HostsText(), fromText.HostsText());
        }
    }
}

// A password lives in memory only until it is used: wiped, a string keeps none of its bytes, not
// even those a move left behind in a short one's own buffer.
TEST(HostsFileImporter, AWipedPasswordLeavesNoByteBehind) {
    // A 7-byte and a 40-byte password, so both a short and a longer string are wiped.
    for (const std::string& password : {std::string("hunter2"), std::string(40, 's')}) {
        std::string given = password;
        // After the move both the moved-from and the moved-to strings are wiped and checked.
        std::string taken = std::move(given);
        for (std::string* wiped : {&given, &taken}) {
            WipeSecret(*wiped);
            EXPECT_TRUE(wiped->empty());
            // The view spans the whole capacity, not just the size, so bytes past the end are
            // searched too.
            const std::string_view buffer(wiped->data(), wiped->capacity());
            // find_first_of looks for any single byte of the password, so even one leftover
            // character fails; for the 40 's' string any 's' does.
            EXPECT_EQ(buffer.find_first_of(password), std::string_view::npos) << password.size();
        }
    }
}

TEST(HostsFileImporter, AZipMadeByTheZipToolImports) {
    TImportHarness harness;
    harness.Write("dir/hosts", "0.0.0.0 z.example\n");
    const std::string zip = harness.Temp.File("in/tool.zip");
    // Zipping from inside dir stores the member as hosts, not dir/hosts, which the failure test
    // shows is not accepted.
    const std::string command = "cd '" + harness.Temp.File("in/dir") + "' && zip -q '" + zip + "' hosts";
    // Needs the zip command on the PATH; a nonzero status stops the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TImportOutcome outcome = harness.Import(zip);
    ASSERT_TRUE(outcome.Success);
    EXPECT_EQ(harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 z.example\n");
}

// One error a failure, the hosts file as it was, the private folder gone.
TEST(HostsFileImporter, EveryFailureIsOneErrorAndChangesNothing) {
    const std::string hosts = "127.0.0.1 localhost\n0.0.0.0 mine.example\n";
    std::string manyMembers;
    {
        std::vector<TTestMember> members;
        // 10'001 empty members, counted from 0 to 10'000 inclusive.
        for (int i = 0; i <= 10'000; ++i) members.push_back({"m" + std::to_string(i), ""});
        manyMembers = MakeTestArchive(TTestArchive::ZipStored, members);
    }
    // One member of 100'001 bytes, above the 50'000 set as the maximum list size below; it is also
    // cut in half for the truncated case.
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"hosts", std::string(100'000, 'x') + "\n"}});
    std::string unknown(600, 'q');
    // A NUL byte among the q's keeps the bytes from reading as text.
    unknown[10] = '\0';
    struct TCase {
        const char* Name;
        std::string Bytes;  // none: the file is missing
        std::string Password;
        bool Merge;
        int Code;
        std::string Reason;  // a part of it
    };
    // An empty Bytes selects a missing file; an empty Reason matches any reason, as find("")
    // returns 0; "Secret" fails against "secret", so the password's case counts.
    const TCase cases[] = {
        {"missing file", "", "", false, himFileReadFailed, ""},
        {"the current hosts file unreadable when merging", "0.0.0.0 a.example\n", "", true, himHostsReadFailed, ""},
        {"only dir/hosts", MakeTestArchive(TTestArchive::Zip, {{"dir/hosts", "0.0.0.0 a.example\n"}}), "", false,
         himPrepareFailed, "no hosts file"},
        {"a symbolic link named hosts",
         MakeTestArchive(TTestArchive::Zip, {{"hosts", "/etc/passwd", TTestMember::Symlink}}), "", false,
         himPrepareFailed, "no hosts file"},
        {"a bomb", zip, "", false, himPrepareFailed, "more members or bytes"},
        {"too many members", manyMembers, "", false, himPrepareFailed, "more members or bytes"},
        {"a truncated archive", zip.substr(0, zip.size() / 2), "", false, himPrepareFailed, ""},
        {"an encrypted member", MakeTestArchive(TTestArchive::ZipEncrypted, {{"hosts", "0.0.0.0 a\n"}}), "", false,
         himPrepareFailed, "encrypted"},
        {"no password", MakeLzef(THashAlgorithm::haSha1, 1, "secret", "0.0.0.0 a\n"), "", false, himPrepareFailed,
         "Password is incorrect."},
        {"a wrong password", MakeLzef(THashAlgorithm::haSha1, 1, "secret", "0.0.0.0 a\n"), "Secret", false,
         himPrepareFailed, "Password is incorrect."},
        {"garbage that deciphers to no text", unknown, "", false, himPrepareFailed, "not supported"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportHarness harness{hosts};
        TGlobalSettings settings("");
        // The same limit in every case; the bomb's member exceeds it.
        settings.SetMaxListSize(50'000);
        harness.SaveSettings(settings);
        if (c.Code == himHostsReadFailed) {
            // A hosts "file" that is a folder cannot be read, even by root.
            std::filesystem::remove(harness.Hosts());
            std::filesystem::create_directory(harness.Hosts());
        }
        const std::string file = c.Bytes.empty() ? harness.Temp.File("in/missing") : harness.Write("file", c.Bytes);
        const TImportOutcome outcome = harness.Import(file, {.Merge = c.Merge, .Password = c.Password});
        EXPECT_FALSE(outcome.Success);
        ASSERT_EQ(outcome.ErrorCode(), c.Code);
        EXPECT_NE(outcome.Errors[0].Reason.find(c.Reason), std::string::npos) << outcome.Errors[0].Reason;
        // Where the hosts path is a folder, its text cannot be compared, so the error must name
        // the hosts file instead.
        if (c.Code != himHostsReadFailed) {
            EXPECT_EQ(harness.HostsText(), hosts);
        } else {
            EXPECT_EQ(outcome.Errors[0].FileName, harness.Hosts());
        }
        // A failure leaves no backup in any case.
        EXPECT_FALSE(std::filesystem::exists(harness.Hosts() + ".bak"));
        EXPECT_EQ(harness.TemporaryEntries(), 0u);
        if (c.Code == himPrepareFailed || c.Code == himFileReadFailed) {
            // For a preparation or read failure the error names the input file, not the hosts
            // file.
            EXPECT_EQ(outcome.Errors[0].FileName, file);
        }
    }
}

TEST(HostsFileImporter, AHostsFileThatMayNotBeWrittenIsError103) {
    const std::string hosts = "127.0.0.1 localhost\n";
    TImportHarness harness{hosts};
    // The harness's access check refuses writing the hosts file, so the failure comes only at the
    // save.
    harness.Access->Deny(harness.Hosts(), TAccessCheck::acWriteFile);
    const TImportOutcome outcome = harness.Import(harness.Write("list.txt", kList));
    EXPECT_FALSE(outcome.Success);
    ASSERT_EQ(outcome.ErrorCode(), himWriteFailed);
    EXPECT_EQ(outcome.Errors[0].FileName, harness.Hosts());
    EXPECT_EQ(harness.HostsText(), hosts);
    // The import gets as far as the saving stage before it fails.
    EXPECT_EQ(outcome.Stages().back(), hfipSaving);
    EXPECT_EQ(ImportErrorText(himWriteFailed), "Save to file failed.");
}

// A save that fails names who holds the hosts file open, for the user to close.
TEST(HostsFileImporter, ASaveThatFailsIsError103WithTheFilesHolders) {
    const std::string hosts = "127.0.0.1 localhost\n";
    TImportHarness harness{hosts};
    // A non-empty folder at hosts/hosts.tmp in the temporary tree stands in the way of a file of
    // that name.
    harness.Temp.Write("hosts/hosts.tmp/in-the-way", "");
    // Keeps the hosts file open, so the error can list a holder.
    std::ifstream holder(harness.Hosts());
    const TImportOutcome outcome = harness.Import(harness.Write("list.txt", kList));
    ASSERT_EQ(outcome.ErrorCode(), himWriteFailed);
    EXPECT_EQ(outcome.Errors[0].FileName, harness.Hosts());
    // The error lists at least one holder of the hosts file.
    EXPECT_FALSE(outcome.Errors[0].Holders.empty());
    EXPECT_EQ(harness.HostsText(), hosts);
}

TEST(HostsFileImporter, TheSystemFileStaysUtf8WithoutAMark) {
    // The current file already holds non-ASCII UTF-8 that must survive the merge unchanged.
    const std::string hosts = "127.0.0.1 localhost\n# Grüße, café\n0.0.0.0 mine.example\n";
    TImportHarness harness{hosts};
    const std::string utf16 = "\xFF\xFE" + EncodeText("# Überblick\r\n0.0.0.0 wide.example\r\n", TFileEncoding::feUtf16LE);
    TGlobalSettings settings("");
    settings.SetImportComments(true);
    harness.SaveSettings(settings);
    const TImportOutcome outcome = harness.Import(harness.Write("wide.txt", utf16), {.Merge = true});
    ASSERT_TRUE(outcome.Success);
    // The UTF-16 comment arrives as UTF-8 with its CRLF endings turned into LF.
    EXPECT_EQ(harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n# Grüße, café\n0.0.0.0 mine.example\n"
                                   "# Überblick\n0.0.0.0 wide.example\n");

    // A file marked UTF-8 that holds a Latin-1 byte: the byte comes in as its character, so the
    // system file stays UTF-8 and its own words read as they did.
    const TImportOutcome mismarked =
        harness.Import(harness.Write("mismarked.txt", "\xEF\xBB\xBF# Stra\xDF" "e\n0.0.0.0 street.example\n"), {.Merge = true});
    ASSERT_TRUE(mismarked.Success);
    EXPECT_EQ(harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n# Grüße, café\n0.0.0.0 mine.example\n"
                                   "# Überblick\n0.0.0.0 wide.example\n# Straße\n0.0.0.0 street.example\n");
}

// A cancel at any stage before the writing: no success, the file as it was, nothing left over.
TEST(HostsFileImporter, ACancelLeavesEverythingAsItWas) {
    const std::string million = LongList(1'000'000);
    // Cut before host200000, so the third case loads less before it reaches the duplicate stage it
    // cancels at.
    const std::string part = million.substr(0, million.find("host200000."));
    const std::string bigZip = MakeTestArchive(TTestArchive::Zip, {{"hosts", million}});
    struct TCase {
        const char* Name;
        // A reference to the strings above, so the million-line list is not copied into each case.
        const std::string& Bytes;
        THostsFileImporterProgress CancelAt;
    };
    const TCase cases[] = {
        {"while extracting and reading", bigZip, hfipLoadingFile},
        {"while reading", million, hfipLoadingFile},
        {"before writing", part, hfipDeletingDuplicates},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string hosts = "127.0.0.1 localhost\n";
        TImportHarness harness{hosts};
        TImportOutcome outcome;
        auto importer = harness.MakeImporter(outcome);
        importer->OnProgress = [&](THostsFileImporter& AImporter, const THostsFileImporterProgressReport& AReport) {
            outcome.Progress.push_back(AReport);
            // Cancels from inside the progress report of the chosen stage.
            if (AReport.Progress == c.CancelAt) AImporter.Cancel();
        };
        // DeleteDuplicates(true) chains and makes hfipDeletingDuplicates occur, which the third
        // case needs.
        importer->DeleteDuplicates(true).Import(harness.Write("big", c.Bytes));
        harness.RunToEnd(*importer, outcome);
        EXPECT_TRUE(outcome.Cancelled);
        EXPECT_FALSE(outcome.Success);
        EXPECT_TRUE(outcome.Errors.empty());
        // No stage after the one that cancelled is reported.
        EXPECT_EQ(outcome.Stages().back(), c.CancelAt);
        EXPECT_EQ(harness.HostsText(), hosts);
        EXPECT_EQ(harness.TemporaryEntries(), 0u);
    }
}

// An import of a list long enough that it is still running when the test acts.
class ARunningImport : public ::testing::Test {
  protected:
    // Starts a 300'000-line import without waiting, so each test acts while it runs.
    void SetUp() override { Importer->Import(Harness.Write("list.txt", LongList(300'000))); }

    // Declared before Harness, which is built from it; members are built in declaration order, so
    // Harness precedes the Importer made from it.
    const std::string Hosts = "127.0.0.1 localhost\n";
    TImportHarness Harness{Hosts};
    TImportOutcome Outcome;
    std::unique_ptr<THostsFileImporter> Importer = Harness.MakeImporter(Outcome);
};

// The window's way out: Cancel, then Wait; the same importer then serves the next import.
TEST_F(ARunningImport, WaitAfterCancelEndsTheImportAndTheImporterGoesOn) {
    // Cancel alone only asks; Wait is what returns once the import has stopped.
    Importer->Cancel();
    Importer->Wait();
    EXPECT_FALSE(Importer->IsImporting());
    EXPECT_TRUE(Importer->Cancelled());
    EXPECT_FALSE(Outcome.Success);
    EXPECT_EQ(Harness.HostsText(), Hosts);
    EXPECT_EQ(Harness.TemporaryEntries(), 0u);

    // The same importer object takes a new import after the cancelled one.
    Importer->Import(Harness.Write("small.txt", "0.0.0.0 ads.example\n"));
    Harness.RunToEnd(*Importer, Outcome);
    // The cancel flag from the earlier import does not carry into this one.
    EXPECT_FALSE(Outcome.Cancelled);
    ASSERT_TRUE(Outcome.Success);
    EXPECT_EQ(Harness.HostsText(), "127.0.0.1 localhost\n::1 localhost\n0.0.0.0 ads.example\n");
}

TEST_F(ARunningImport, DestroyingTheImporterCancelsAndWaits) {
    EXPECT_TRUE(Importer->IsImporting());
    Importer->Import(Harness.Write("other.txt", "0.0.0.0 other\n"));  // ignored while one runs
    // Destroying the importer while it runs is what the test name says cancels and waits.
    Importer.reset();
    // Pending dispatcher items are drained after the importer is gone, before the outcome is
    // checked.
    Harness.Dispatcher->DrainPending();
    EXPECT_FALSE(Outcome.Success);
    EXPECT_EQ(Harness.HostsText(), Hosts);
    EXPECT_EQ(Harness.TemporaryEntries(), 0u);
}

}  // namespace
}  // namespace lodestar
