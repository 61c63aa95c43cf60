/*
 * Checks the stored exclusion list file. SaveExclusionListFile writes a list enciphered with a
 * TFileCipher, going through a ".new" file that is gone once the save succeeds.
 * LoadExclusionListFile deciphers that file and parses it into a list the caller supplies. The
 * fixture gives every test a fresh temporary folder, the path ExclusionListFileName builds inside
 * it and one cipher, so the saves and loads in a test share that path and passphrase. Further
 * tests cover the enciphered legacy line formats, failure on null lists, missing files and
 * directories, and the plain XML export through SaveToFile and LoadFromFile.
 */
#include "exclusion/ExclusionListFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lib/crypto/FileCipher.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

class ExclusionListFileTest : public ::testing::Test {
  protected:
    // Writes the bytes in binary mode, so no line ends are translated. The stream is a temporary,
    // so it is closed at the end of the statement and the file is complete before the next line
    // reads it.
    static void Write(const std::filesystem::path& AFile, std::string_view ABytes) {
        std::ofstream(AFile, std::ios::binary) << ABytes;
    }
    // One wildcard rule and one PCRE rule, so a round trip shows that each rule keeps its own
    // format.
    static IExclusionListPtr SampleList() {
        auto list = std::make_shared<TExclusionList>();
        list->AddExclusion("*.ads.example", eifWildcard);
        list->AddExclusion("^track", eifPcre);
        return list;
    }

    // Members are initialised in declaration order, so FTemp must stay above FFolder and FFolder
    // above FFile, which is derived from it.
    const TFileCipher FCipher{"test passphrase"};
    TTempFolder FTemp;
    std::filesystem::path FFolder = FTemp.Path();
    std::filesystem::path FFile = ExclusionListFileName(FFolder);
};

TEST_F(ExclusionListFileTest, SavedListLoadsBackAndIsEnciphered) {
    EXPECT_EQ(FFile.filename(), "Exclusions");
    ASSERT_TRUE(SaveExclusionListFile(SampleList(), FFile, FCipher));
    // A successful save must leave no ".new" file behind.
    EXPECT_FALSE(std::filesystem::exists(FFile.string() + ".new"));
    // The stored bytes must not show the XML root name in plain form. Deciphering them must give
    // XML that holds the wildcard rule exactly as it was written.
    EXPECT_EQ(ReadFileBytes(FFile).find("ExclusionList"), std::string::npos);
    EXPECT_NE(FCipher.Decipher(ReadFileBytes(FFile)).find("<Rule>*.ads.example</Rule>"), std::string::npos);

    const auto loaded = std::make_shared<TExclusionList>();
    ASSERT_TRUE(LoadExclusionListFile(loaded, FFile, FCipher));
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->GetItems(0)->AsString(), "*.ads.example");
    EXPECT_EQ(loaded->GetItems(1)->GetItemType(), etPcre);

    // A cipher with another passphrase makes the load fail instead of producing rules.
    EXPECT_FALSE(LoadExclusionListFile(std::make_shared<TExclusionList>(), FFile, TFileCipher("other")));
}

// A missing file and a null list both fail. A zero-byte file loads as an empty list for the XML
// loader but fails for the legacy loader, and a directory at the path fails both.
TEST_F(ExclusionListFileTest, EmptyMissingAndUnreadableFiles) {
    const auto list = std::make_shared<TExclusionList>();
    EXPECT_FALSE(LoadExclusionListFile(list, FFile, FCipher));
    EXPECT_FALSE(LoadExclusionListFile(nullptr, FFile, FCipher));
    Write(FFile, "");
    EXPECT_TRUE(LoadExclusionListFile(list, FFile, FCipher));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(LoadLegacyExclusionListFile(list, FFile, false, FCipher));
    std::filesystem::remove(FFile);
    // Puts a directory in place of the file, so the path exists but cannot be read as a file.
    std::filesystem::create_directory(FFile);
    EXPECT_FALSE(LoadExclusionListFile(list, FFile, FCipher));
    EXPECT_FALSE(LoadLegacyExclusionListFile(list, FFile, false, FCipher));
}

// Each legacy file is enciphered as a whole. The wildcard kind starts with an "id=" line and uses
// CR LF line ends, while the expression kind starts with "#$format" and "#$version" header lines.
TEST_F(ExclusionListFileTest, LoadsEncipheredLegacyFiles) {
    const auto list = std::make_shared<TExclusionList>();
    const std::filesystem::path wildcard = FFolder / kLegacyExclusionListFile;
    Write(wildcard, FCipher.Encipher("id=4\r\n*.ads.example\r\ntrack.*\r\n"));
    ASSERT_TRUE(LoadLegacyExclusionListFile(list, wildcard, false, FCipher));
    // Two rules, not three: the "id=4" line is a header, not a rule.
    EXPECT_EQ(list->Count(), 2);

    const std::filesystem::path expressions = FFolder / kLegacyRegExpExclusionListFile;
    Write(expressions, FCipher.Encipher("#$format=pcre\n#$version=2.0\n^ads\\.\n"));
    ASSERT_TRUE(LoadLegacyExclusionListFile(list, expressions, true, FCipher));
    // The list held two rules and now holds one, so a successful legacy load replaces the list
    // instead of adding to it.
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->Match(0, "ads.example"));

    // A version that is not a number makes the load fail.
    Write(expressions, FCipher.Encipher("#$format=pcre\n#$version=two\n^ads\\.\n"));
    EXPECT_FALSE(LoadLegacyExclusionListFile(list, expressions, true, FCipher));
    EXPECT_FALSE(LoadLegacyExclusionListFile(nullptr, expressions, true, FCipher));
}

TEST_F(ExclusionListFileTest, FailedSaveKeepsTheStoredList) {
    EXPECT_FALSE(SaveExclusionListFile(nullptr, FFile, FCipher));
    ASSERT_TRUE(SaveExclusionListFile(SampleList(), FFile, FCipher));
    const std::string stored = ReadFileBytes(FFile);

    // A directory with the temporary file's name blocks the write. The stored bytes must stay
    // exactly as before, so a failed save leaves the existing file untouched.
    std::filesystem::create_directory(FFile.string() + ".new");
    EXPECT_FALSE(SaveExclusionListFile(std::make_shared<TExclusionList>(), FFile, FCipher));
    EXPECT_EQ(ReadFileBytes(FFile), stored);
    std::filesystem::remove(FFile.string() + ".new");

    const std::filesystem::path directory = FFolder / "Directory";
    std::filesystem::create_directories(directory / "content");
    // Saving onto a non-empty directory fails, leaves the directory and its content in place, and
    // leaves no ".new" file.
    EXPECT_FALSE(SaveExclusionListFile(SampleList(), directory, FCipher));
    EXPECT_TRUE(std::filesystem::is_directory(directory / "content"));
    EXPECT_FALSE(std::filesystem::exists(directory.string() + ".new"));
}

// SaveToFile writes plain XML beginning with its declaration, with no cipher, and LoadFromFile
// reads it back. A missing file, a missing legacy file and a missing parent folder all fail.
TEST_F(ExclusionListFileTest, PlainFileExportAndImport) {
    const std::filesystem::path exported = FFolder / "rules.xlze";
    ASSERT_TRUE(SampleList()->SaveToFile(exported));
    EXPECT_TRUE(ReadFileBytes(exported).starts_with("<?xml"));
    TExclusionList imported;
    ASSERT_TRUE(imported.LoadFromFile(exported));
    EXPECT_EQ(imported.Count(), 2);
    EXPECT_FALSE(imported.LoadFromFile(FFolder / "missing.xlze"));
    EXPECT_FALSE(imported.LoadFromLegacyFile(FFolder / "missing.dat", false));
    EXPECT_FALSE(SampleList()->SaveToFile(FFolder / "missing" / "rules.xlze"));
}

}  // namespace
}  // namespace lodestar
