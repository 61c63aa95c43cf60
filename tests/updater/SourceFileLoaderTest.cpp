/*
 * Exercises LoadSourceFile, which fills a THostsItemList from one source file: plain text, a zip
 * or 7z archive, a password-protected backup, or an enciphered hosts file. The tests check which
 * lines come out, or that the load is refused. The fixture writes the given bytes to a file in
 * FFiles and loads it with a default reader in hlmImport mode, so each case is bytes in and
 * optional lines out. For every test TMPDIR points at FTmp, and TearDown expects FTmp to be empty,
 * so any temporary file the loader leaves behind fails the test. Archives come from
 * MakeTestArchive and backups from MakeLzef.
 */
#include "updater/SourceFileLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "lib/crypto/FileCipher.h"
#include "support/ArchiveTesting.h"
#include "support/HostsListTesting.h"
#include "support/LzefTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

class SourceFileLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every temporary file the loader makes must go again: its folder is watched.
        const char* previous = getenv("TMPDIR");
        // An unset TMPDIR is recorded as an empty string, so TearDown can tell whether to unset it
        // or restore it.
        FPreviousTmp = previous ? previous : "";
        setenv("TMPDIR", FTmp.Path().c_str(), 1);
    }
    void TearDown() override {
        // Checked before TMPDIR is restored, while FTmp is still the folder the loader wrote to.
        EXPECT_TRUE(std::filesystem::is_empty(FTmp.Path()));
        if (FPreviousTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", FPreviousTmp.c_str(), 1);
    }

    // The lines loaded from a file of these bytes, or nothing when the load fails.
    std::optional<std::vector<std::string>> Load(std::string_view ABytes, const std::string& ACompressedName = "",
                                                 bool AAllowEncrypted = false, TSourceFileOptions AOptions = {},
                                                 const std::string& APassword = "") {
        // Defaults: no member name asked for, encryption not allowed, default limits and an empty
        // password.
        const std::string file = FFiles.Write("source", ABytes);
        THostsItemList list(hlmImport);
        THostsFileDefaultReader reader;
        // A refused load maps to std::nullopt, so every case can be compared with a single
        // EXPECT_EQ.
        if (!LoadSourceFile(&list, &reader, file, ACompressedName, APassword, AAllowEncrypted, AOptions))
            return std::nullopt;
        return Lines(list);
    }

    static std::vector<std::string> One(const std::string& ALine) { return {ALine}; }

    TTempFolder FFiles;
    TTempFolder FTmp;
    std::string FPreviousTmp;
};

TEST_F(SourceFileLoaderTest, TextAndTheMemberRule) {
    EXPECT_EQ(Load("0.0.0.0 text.example\n"), One("0.0.0.0 text.example"));
    EXPECT_EQ(Load("a b"), One("#a b"));  // a 3-byte file is text (its broken line commented out)
    const TTestMember hostsTxt{"hosts.txt", "0.0.0.0 txt.example\n"};
    const TTestMember hosts{"hosts", "0.0.0.0 hosts.example\n"};
    const TTestMember upperTxt{"HOSTS.TXT", "0.0.0.0 upper.example\n"};
    const TTestMember readme{"readme.txt", "0.0.0.0 readme.example\n"};
    const TTestMember inFolder{"lists/hosts", "0.0.0.0 folder.example\n"};
    struct TCase {
        const char* Name;
        TTestArchive Kind;
        std::vector<TTestMember> Members;
        std::string CompressedName;
        std::optional<std::vector<std::string>> Expected;
    };
    // Member rule as these cases show it: "hosts" beats "hosts.txt" whatever the order; among
    // hosts.txt matches in any letter case the last one wins; a name asked for matches in any case
    // and excludes all other members; a file inside a folder, a symbolic link or an encrypted
    // member is not taken; a climbing name is taken only when asked for.
    const TCase cases[] = {
        {"hosts wins over hosts.txt", TTestArchive::Zip, {hostsTxt, hosts}, "", One("0.0.0.0 hosts.example")},
        {"the last hosts.txt in any case", TTestArchive::Zip, {hostsTxt, readme, upperTxt}, "", One("0.0.0.0 upper.example")},
        {"the named member only", TTestArchive::Zip, {hosts, readme}, "README.TXT", One("0.0.0.0 readme.example")},
        {"a named member that is missing", TTestArchive::Zip, {hosts}, "other", std::nullopt},
        {"no suitable member", TTestArchive::Zip, {readme, inFolder}, "", std::nullopt},
        {"7z", TTestArchive::SevenZip, {readme, hosts}, "", One("0.0.0.0 hosts.example")},
        {"stored zip", TTestArchive::ZipStored, {hosts}, "", One("0.0.0.0 hosts.example")},
        {"encrypted member", TTestArchive::ZipEncrypted, {hosts}, "", std::nullopt},
        {"symbolic link named hosts", TTestArchive::Zip, {{"hosts", "/etc/passwd", TTestMember::Symlink}}, "", std::nullopt},
        {"climbing name", TTestArchive::Zip, {{"../hosts", "0.0.0.0 up.example\n"}}, "", std::nullopt},
        {"climbing name asked for", TTestArchive::Zip, {{"../hosts", "0.0.0.0 up.example\n"}}, "../hosts",
         One("0.0.0.0 up.example")},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(Load(MakeTestArchive(test.Kind, test.Members), test.CompressedName), test.Expected);
    }
    // Whatever a member is called, nothing is written outside the temporary file.
    EXPECT_FALSE(std::filesystem::exists(FFiles.Path().parent_path() / "hosts"));
}

TEST_F(SourceFileLoaderTest, HostileArchivesAreRefused) {
    TSourceFileOptions small;
    small.MaxListSize = 1 << 20;
    // 16 MiB of one byte compresses to under 100000 bytes, so only the size after unpacking can
    // trip the 1 MiB MaxListSize.
    const std::string bomb = MakeTestArchive(TTestArchive::Zip, {{"hosts", std::string(16 << 20, '0')}});
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_FALSE(Load(bomb, "", false, small));
    // A member under the limit loads; all its lines are comments, so only has_value is checked.
    EXPECT_TRUE(Load(MakeTestArchive(TTestArchive::Zip, {{"hosts", std::string(1000, '#')}}), "", false, small));

    std::vector<TTestMember> many;
    for (int i = 0; i < 10000; ++i) many.push_back({"m" + std::to_string(i), ""});
    many.push_back({"hosts", "0.0.0.0 many.example\n"});
    // 10000 empty members plus hosts is refused; after one member is erased, 10000 members load.
    EXPECT_FALSE(Load(MakeTestArchive(TTestArchive::ZipStored, many)));
    many.erase(many.begin());
    EXPECT_EQ(Load(MakeTestArchive(TTestArchive::ZipStored, many)), One("0.0.0.0 many.example"));

    std::string corrupt = MakeTestArchive(TTestArchive::Zip, {{"hosts", std::string(5000, 'x')}});
    // Halving the file cuts into the member data and removes the central directory.
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(Load(corrupt));
}

TEST_F(SourceFileLoaderTest, AZipWithoutItsCentralDirectoryIsReadFromItsLocalHeaders) {
    // A download cut short keeps its members' own headers; the directory at the end is gone.
    const std::string whole =
        MakeTestArchive(TTestArchive::Zip, {{"readme.txt", "see hosts\n"}, {"hosts", "0.0.0.0 cut.example\n"}});
    // "PK\x01\x02" is the zip central directory signature, so everything before it is the members
    // with their local headers.
    const std::size_t directory = whole.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // The first 10 bytes of the directory are kept, so the file ends in a broken directory rather
    // than at a member boundary.
    EXPECT_EQ(Load(whole.substr(0, directory + 10)), One("0.0.0.0 cut.example"));
    std::string zeroed = whole;
    // The bytes keep the same length, but the directory holds zeros, so only the local headers are
    // usable.
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(directory), zeroed.end(), '\0');
    EXPECT_EQ(Load(zeroed), One("0.0.0.0 cut.example"));
    // Cut inside the member it needs: nothing.
    EXPECT_FALSE(Load(whole.substr(0, whole.find("hosts") + 20)));
    // The limits hold for what the local headers lead to, as for the directory's.
    TSourceFileOptions small;
    small.MaxListSize = 1 << 20;
    const std::string bomb = MakeTestArchive(TTestArchive::Zip, {{"pad", std::string(16 << 20, '0')}, {"hosts", "x"}});
    // The 16 MiB pad member comes before hosts, so the local-header walk has to apply MaxListSize
    // to a member it does not even keep.
    EXPECT_FALSE(Load(bomb.substr(0, bomb.find("PK\x01\x02")), "", false, small));
}

TEST_F(SourceFileLoaderTest, PasswordProtectedBackupsOnlyWhereAllowed) {
    const std::string text = "0.0.0.0 protected.example\n";
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"HOSTS", text}});
    struct TCase {
        const char* Name;
        std::string File;
        bool Allowed;
        std::string Password;
        bool Loads;
    };
    // The passphrase is case-sensitive ("Secret" fails), an empty password fails, and a backup
    // loads only when encrypted input is allowed; the second case unpacks an archive found inside
    // the deciphered bytes.
    const TCase cases[] = {
        {"text", MakeLzef(THashAlgorithm::haSha1, 1, "secret", text), true, "secret", true},
        {"an archive inside", MakeLzef(THashAlgorithm::haSha256, 4, "secret", zip), true, "secret", true},
        {"not allowed", MakeLzef(THashAlgorithm::haSha1, 1, "secret", text), false, "secret", false},
        {"wrong password", MakeLzef(THashAlgorithm::haSha1, 1, "secret", text), true, "Secret", false},
        {"no password", MakeLzef(THashAlgorithm::haSha1, 1, "secret", text), true, "", false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto lines = Load(test.File, "", test.Allowed, {}, test.Password);
        // Refusal is checked for every case, and the lines only for cases that load.
        EXPECT_EQ(lines.has_value(), test.Loads);
        if (test.Loads) {
            EXPECT_EQ(lines, One("0.0.0.0 protected.example"));
        }
    }
    // Over the size limit once deciphered.
    TSourceFileOptions small;
    small.MaxListSize = 1000;
    // The 2000 deciphered bytes exceed the 1000-byte limit even though the rules for encrypted
    // input are met.
    EXPECT_FALSE(Load(MakeLzef(THashAlgorithm::haSha1, 1, "secret", std::string(2000, '#')), "", true, small, "secret"));
}

TEST_F(SourceFileLoaderTest, OlderEncryptedHostsOnlyWhereAllowed) {
    TSourceFileOptions options;
    options.EncryptedHostsPassphrase = "old words";
    std::string plain;
    for (int i = 0; i < 100; ++i) plain += "0.0.0.0 old" + std::to_string(i) + ".example\n";
    const std::string enciphered = TFileCipher("old words").Encipher(plain);
    EXPECT_FALSE(Load(enciphered, "", false, options));
    const auto lines = Load(enciphered, "", true, options);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 100u);
    EXPECT_EQ(lines->back(), "0.0.0.0 old99.example");
    THostsItemList list(hlmImport);
    THostsFileDefaultReader reader;
    // A missing input file and a null list both make LoadSourceFile return false.
    EXPECT_FALSE(LoadSourceFile(&list, &reader, FFiles.File("missing"), "", "", true, options));
    EXPECT_FALSE(LoadSourceFile(nullptr, &reader, FFiles.Write("x", "abc"), "", "", true, options));
}

}  // namespace
}  // namespace lodestar
