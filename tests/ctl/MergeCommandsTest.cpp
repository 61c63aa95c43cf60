// lodestarctl merge and exclusions import, run as the program itself.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "ctl/LodestarCtl.h"
#include "exclusion/ExclusionListFile.h"
#include "lib/crypto/CipherPassphrases.h"
#include "lib/crypto/FileCipher.h"
#include "support/ArchiveTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

class MergeCommandsTest : public ::testing::Test {
  protected:
    // Runs the program with the words (each quoted for the shell); stderr lands in FErr.
    int Run(const std::vector<std::string>& words) {
        std::string command = LODESTARCTL_PATH;
        for (const std::string& word : words) command += " '" + word + "'";
        command += " 2>'" + FFolder.File("stderr") + "' >/dev/null";
        const int status = std::system(command.c_str());
        FErr = ReadFileBytes(FFolder.File("stderr"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TTempFolder FFolder;
    std::string FErr;
};

TEST_F(MergeCommandsTest, MergesListsAndSaysWhatBecameOfTheNames) {
    const std::string one = FFolder.Write("one", "0.0.0.0 a.example b.example\r\n# a note\r\nAds.Example\r\n");
    const std::string two = FFolder.Write("two", "127.0.0.1 a.example\n0.0.0.0 keep.example ads.example\n");
    const std::string rules = FFolder.Write("rules", "# rules\n\nb.example\n/^kee/\n");
    const std::string out = FFolder.File("out");
    const struct {
        std::vector<std::string> Options;
        const char* Text;
        const char* Summary;
    } cases[] = {
        {{}, "0.0.0.0 b.example\n0.0.0.0 ads.example\n127.0.0.1 a.example\n0.0.0.0 keep.example\n",
         "names in 6, duplicates 2, excluded 0, names out 4"},
        {{"-n", "9", "--keep-comments"}, "0.0.0.0 b.example\n# a note\n0.0.0.0 ads.example keep.example\n127.0.0.1 a.example\n",
         "names in 6, duplicates 2, excluded 0, names out 4"},
        {{"--exclusions", rules, "--address", "0.0.0.0", "-n", "9"}, "0.0.0.0 a.example ads.example\n",
         "names in 6, duplicates 2, excluded 2, names out 2"},
    };
    for (const auto& each : cases) {
        std::vector<std::string> words = {"merge"};
        words.insert(words.end(), each.Options.begin(), each.Options.end());
        words.insert(words.end(), {"-o", out, one, two});
        ASSERT_EQ(Run(words), cecSuccess) << FErr;
        EXPECT_EQ(ReadFileBytes(out), each.Text);
        EXPECT_EQ(FErr, std::string("lodestarctl merge: ") + each.Summary + "\n");
    }
}

TEST_F(MergeCommandsTest, ReadsTheHostsFileOfZipAnd7zArchives) {
    const std::string zip = FFolder.Write(
        "lists.zip", MakeTestArchive(TTestArchive::Zip, {{"readme.txt", "0.0.0.0 not-this.example\n"},
                                                          {"HOSTS", "0.0.0.0 zipped.example\n"}}));
    const std::string sevenZip =
        FFolder.Write("lists.7z", MakeTestArchive(TTestArchive::SevenZip, {{"hosts.txt", "packed.example\n"}}));
    // A download cut short inside the central directory: the members' own headers still lead to it.
    const std::string whole = MakeTestArchive(TTestArchive::Zip, {{"hosts", "0.0.0.0 cut.example\n"}, {"more", "x"}});
    const std::string cut = FFolder.Write("cut.zip", whole.substr(0, whole.find("PK\x01\x02") + 10));
    const std::string out = FFolder.File("out");
    ASSERT_EQ(Run({"merge", "-o", out, zip, sevenZip, cut}), cecSuccess) << FErr;
    EXPECT_EQ(ReadFileBytes(out), "0.0.0.0 zipped.example\n0.0.0.0 packed.example\n0.0.0.0 cut.example\n");
}

TEST_F(MergeCommandsTest, BadCommandLinesAndBadInputsLeaveTheOutputAlone) {
    const std::string list = FFolder.Write("list", "0.0.0.0 a.example\n");
    const std::string out = FFolder.Write("out", "previous\n");
    const std::string badRules = FFolder.Write("bad-rules", "ok.example\n/[unclosed/\n");
    const std::string badXml = FFolder.Write("bad.xlze", "<ExclusionList><Rules>");
    const std::string zero = FFolder.Write("zero", std::string("\xFF\xFE" "0\0\0\0", 6));
    const std::string noHosts = FFolder.Write("other.zip", MakeTestArchive(TTestArchive::Zip, {{"readme", "x\n"}}));
    const std::string damaged = FFolder.Write("damaged.zip", "PK\x03\x04 and then nothing an archive holds");
    const struct {
        std::vector<std::string> Words;
        int Code;
        const char* Message;
    } cases[] = {
        {{"merge", list}, cecUsage, "-o OUT"},
        {{"merge", "-o", out}, cecUsage, "no hosts list"},
        {{"merge", "-n", "10", "-o", out, list}, cecUsage, "1 to 9"},
        {{"merge", "--address", "0.0.0.300", "-o", out, list}, cecUsage, "not an IP address"},
        {{"merge", "--frobnicate", "-o", out, list}, cecUsage, "unknown option"},
        {{"merge", "-o", out, list, FFolder.File("missing")}, cecInputOutput, "missing: no such file"},
        {{"merge", "-o", out, list, zero}, cecInputOutput, "zero character"},
        {{"merge", "-o", out, noHosts, list}, cecInputOutput, "holds no hosts file"},
        {{"merge", "-o", out, list, damaged}, cecInputOutput, "damaged archive"},
        {{"merge", "--exclusions", badRules, "-o", out, list}, cecInputOutput, "line 2: not a valid regular expression"},
        {{"merge", "--exclusions", badXml, "-o", out, list}, cecInputOutput, "not an exclusion list"},
        {{"merge", "-o", FFolder.File("no-folder/out"), list}, cecInputOutput, "cannot be written"},
        {{"exclusions", "import"}, cecUsage, "exactly one FILE"},
        {{"exclusions", "export", list}, cecUsage, "subcommand"},
        {{"exclusions", "import", badRules, "--shared-dir", FFolder.File("shared")}, cecInputOutput, "line 2"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Run(each.Words), each.Code) << each.Message;
        EXPECT_NE(FErr.find(each.Message), std::string::npos) << FErr;
        EXPECT_EQ(ReadFileBytes(out), "previous\n");
    }
}

TEST_F(MergeCommandsTest, ExclusionsImportStoresTheListBothFormsGive) {
    const std::string shared = FFolder.File("shared");
    const std::string text = FFolder.Write("rules.txt", "\xEF\xBB\xBF# mine\n*.ads.example\r\n\n/^track/\nads.example\n");
    const std::string xml = FFolder.Write(
        "rules.xlze",
        "<?xml version=\"1.0\"?><ExclusionList version=\"3.0\"><Rules><Rule>*.ads.example</Rule>"
        "<Rule type=\"pcre\">^track</Rule><Rule>ads.example</Rule></Rules></ExclusionList>");
    const TFileCipher cipher(TCipherPassphrases().Get(TCipherFileKind::cfkExclusionList));
    for (const std::string& file : {text, xml}) {
        ASSERT_EQ(Run({"exclusions", "import", file, "--shared-dir", shared}), cecSuccess) << FErr;
        EXPECT_NE(FErr.find("3 rules stored"), std::string::npos) << FErr;
        const auto stored = std::make_shared<TExclusionList>();
        ASSERT_TRUE(LoadExclusionListFile(stored, ExclusionListFileName(shared + "/"), cipher));
        std::vector<std::string> forms;
        for (const auto& item : stored->GetEnumerator()) forms.push_back(item->AsString());
        EXPECT_EQ(forms, (std::vector<std::string>{"*.ads.example", "^track", "ads.example"}));
        EXPECT_EQ(stored->GetItems(1)->GetItemFormat(), eifPcre);
    }
}

}  // namespace
}  // namespace lodestar
