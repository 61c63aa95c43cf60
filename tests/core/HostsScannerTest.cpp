/*
 * Tests for THostsScanner. It scans a list for broken lines, invalid names and possible hijacks,
 * files one report per affected line with a proposed repair, and applies the repairs with Fix.
 * Most tests use fix-mode lists, where broken lines keep their text; in a normal list such lines
 * are already comments and are not reported. Reports can be edited before Fix, and those whose
 * lines are deleted are dropped from the scanner.
 */
#include "core/HostsScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HostsFileReader.h"
#include "core/HostsFileTesting.h"
#include "core/HostsItemList.h"
#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using Texts = std::vector<std::string>;

TEST(HostsScanner, ProposesARepairForEachFindingAndAppliesIt) {
    struct Case {
        const char* line;
        bool reported;
        THostsErrorAction fix;
        const char* changeTo;
        int errors;
        int hijacks;
        Texts afterFix;
    } cases[] = {
        {"foo bar", true, heaComment, "", 1, 0, {"#foo bar"}},
        {"foo #bar", true, heaComment, "", 1, 0, {"#foo #bar"}},
        {"1.2.3.4", true, heaDelete, "", 1, 1, {}},
        {"0.0.0.0", true, heaDelete, "", 1, 0, {}},
        {"0.0.0.0 good.example bad!name",
         true,
         heaChange,
         "0.0.0.0  good.example",
         1,
         0,
         {"0.0.0.0 good.example"}},
        {"0.0.0.0 münchen.example",
         true,
         heaChange,
         "0.0.0.0  xn--mnchen-3ya.example",
         1,
         0,
         {"0.0.0.0 xn--mnchen-3ya.example"}},
        // The converted name would still hold "!": it is dropped, not kept broken.
        {"0.0.0.0 münchen!x.example", true, heaDelete, "", 1, 0, {}},
        {"0.0.0.0 bad!name", true, heaDelete, "", 1, 0, {}},
        {"0.0.0.0 a bad!name #note", true, heaChange, "0.0.0.0  a #note", 1, 0, {"0.0.0.0 a #note"}},
        {"203.0.113.5 shop.example", true, heaComment, "", 0, 1, {"#203.0.113.5 shop.example"}},
        {"203.0.113.5 shop.example bad!name",
         true,
         heaChange,
         "203.0.113.5  shop.example",
         1,
         1,
         {"203.0.113.5 shop.example"}},
        {"#203.0.113.5 shop.example", false, heaIgnore, "", 0, 0, {"#203.0.113.5 shop.example"}},
        {"#0.0.0.0 bad!name", false, heaIgnore, "", 0, 0, {"#0.0.0.0 bad!name"}},
        {"127.0.0.1 shop.example", false, heaIgnore, "", 0, 0, {"127.0.0.1 shop.example"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        THostsItemList list(hlmFix);
        list.AddItem(c.line);
        THostsScanner scanner(&list, heaComment, {});
        // Scan returns the number of reports, here one or none for the single line.
        ASSERT_EQ(scanner.Scan(), c.reported ? 1 : 0);
        EXPECT_EQ(scanner.GetErrorsCount(), c.errors);
        EXPECT_EQ(scanner.GetHijacksCount(), c.hijacks);
        if (c.reported) {
            const IHostsErrorReport& report = *scanner.GetReports().front();
            EXPECT_EQ(report.GetItem(), list.GetFirstLine());
            EXPECT_EQ(report.GetFix(), c.fix);
            EXPECT_EQ(report.GetNewLine(), c.changeTo);
        }
        // Fix returns true only when there was a report to apply.
        EXPECT_EQ(scanner.Fix(), c.reported);
        EXPECT_EQ(Lines(list), c.afterFix);
        // Any report left after Fix still points at the list's surviving first line.
        for (const auto& report : scanner.GetReports()) EXPECT_EQ(report->GetItem(), list.GetFirstLine());
    }
}

// One byte that is not UTF-8 makes the file single-byte text: a UTF-8 name in it reads as other
// characters, so the scanner reports it without proposing an ASCII form of them.
TEST(HostsScanner, NoRepairForANameOfUnknownCharacters) {
    hoststest::THostsFolder folder;
    // The comment holds one byte that is not UTF-8, which makes the reader choose Latin-1 for the
    // file.
    const std::string file = folder.Folder.Write("hosts", "# caf\xE9\n0.0.0.0 m\xC3\xBCnchen.example ok.example\n");
    for (const bool byteForByte : {true, false}) {
        THostsItemList list(hlmFix);
        THostsFileDefaultReader reader(&list);
        ASSERT_TRUE(reader.LoadFromFile(file));
        ASSERT_EQ(reader.GetEncoding(), TFileEncoding::feLatin1);
        // With the read encoding kept, the finding is proposed to be commented out with no new
        // line. With the list's encoding set to UTF-8, it gets a change.
        list.SetEncoding(byteForByte ? *reader.GetEncoding() : TFileEncoding::feUtf8NoMark);
        THostsScanner scanner(&list, heaComment, {});
        ASSERT_EQ(scanner.Scan(), 1);
        const IHostsErrorReport& report = *scanner.GetReports().front();
        EXPECT_EQ(report.GetFix(), byteForByte ? heaComment : heaChange);
        EXPECT_EQ(report.GetNewLine().empty(), byteForByte);
    }
}

TEST(HostsScanner, TheUpdaterDeletesBrokenLinesAndLeavesHijacks) {
    THostsItemList list(hlmFix);
    Fill(list, {"foo bar", "203.0.113.5 shop.example", "0.0.0.0 ok.example"});
    // hsoIgnorePossibleHijacks leaves the shop line unreported, and heaDelete becomes the fix
    // proposed for the broken line.
    THostsScanner scanner(&list, heaDelete, {hsoIgnorePossibleHijacks});
    ASSERT_EQ(scanner.Scan(), 1);
    EXPECT_EQ(scanner.GetReports().front()->GetFix(), heaDelete);
    EXPECT_TRUE(scanner.Fix());
    EXPECT_EQ(Lines(list), (Texts{"203.0.113.5 shop.example", "0.0.0.0 ok.example"}));
    EXPECT_TRUE(scanner.GetReports().empty());  // the report's line is gone
}

TEST(HostsScanner, FixAppliesTheRepairsTheUserChose) {
    THostsItemList list(hlmFix);
    Fill(list, {"foo bar", "0.0.0.0 x bad!", "baz", "203.0.113.5 shop.example", "qux"});
    THostsScanner scanner(&list, heaComment, {});
    // There is one report per line: the broken "foo bar", "baz" and "qux", the invalid name
    // "bad!", and the possible hijack.
    ASSERT_EQ(scanner.Scan(), 5);
    const THostsErrorReports& reports = scanner.GetReports();
    reports[0]->SetFix(heaIgnore);
    reports[1]->SetNewLine("  ");  // a blank change deletes the line
    reports[2]->SetFix(heaChange);
    reports[2]->SetNewLine("0.0.0.0 baz.example");
    reports[3]->SetFix(heaDelete);
    THostsLine* commented = reports[4]->GetItem();
    // The special list is filled before Fix so the test can check that reparsing lines during Fix
    // empties it.
    list.GenerateSpecialList();
    EXPECT_TRUE(scanner.Fix());
    EXPECT_EQ(list.CountSpecialItems(), 0);  // it listed names that reparsing freed
    // "foo bar" is ignored, the blank change and heaDelete remove two lines, "baz" is rewritten,
    // and "qux" is commented.
    EXPECT_EQ(Lines(list), (Texts{"foo bar", "0.0.0.0 baz.example", "#qux"}));
    // The commented line keeps its text before the change as its original line.
    EXPECT_EQ(commented->GetOriginalLine(), "qux");
    // The two reports whose lines were deleted are gone, leaving three that each still have a
    // line.
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& report : reports) EXPECT_NE(report->GetItem(), nullptr);
    EXPECT_TRUE(scanner.Fix());  // the change is applied again; nothing freed is touched

    // Clear drops the reports and the counts, so Fix has nothing to apply and returns false.
    scanner.Clear();
    EXPECT_FALSE(scanner.Fix());
    EXPECT_EQ(scanner.GetErrorsCount(), 0);
    // A scanner without a list finds nothing and fixes nothing.
    THostsScanner withoutList(nullptr, heaComment, {});
    EXPECT_EQ(withoutList.Scan(), 0);
    EXPECT_FALSE(withoutList.Fix());
}

TEST(HostsScanner, BrokenLinesOfANormalListAreCommentsAlready) {
    THostsItemList list;
    list.AddItem("foo bar");
    list.AddItem("0.0.0.0 ok.example");
    THostsScanner scanner(&list, heaComment, {});
    // The normal list already holds "foo bar" as a comment, so the scan reports nothing.
    EXPECT_EQ(scanner.Scan(), 0);
}

}  // namespace
}  // namespace lodestar
