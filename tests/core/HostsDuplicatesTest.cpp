/*
 * Tests duplicate host names in a hosts item list. `GenerateDuplicateHostNamesReport` groups equal
 * names of the same address family and picks one occurrence in each group to keep. That choice
 * goes by address kind first, then by file tag, then by line number, and falls back to list order.
 * Deleting through the report or directly on the list removes the other occurrences, dropping a
 * line only when no names are left on it. `GenerateSpecialList` collects every name in sorted
 * order; a report relies on that list, and deletion empties it.
 */
#include "core/HostsDuplicates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HostsItemList.h"
#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using Texts = std::vector<std::string>;

// A line as a reader would give it: its text, the file it came from and its line number.
struct TReadLine {
    // The tag stands for the file a line came from; a line number of -1 means none was read.
    const char* text;
    std::int32_t tag = 0;
    std::int32_t lineNumber = -1;
};

// Adds each line and stamps it with its tag and line number, as a reader would.
void AddReadLines(THostsItemList& list, const std::vector<TReadLine>& lines) {
    for (const auto& read : lines) {
        THostsLine* line = list.AddItem(read.text);
        line->SetTag(read.tag);
        line->SetLineNumber(read.lineNumber);
    }
}

// Each case states the rule it checks. Taken together, the order is localhost, then other
// loopback, then unspecified, then private, then broadcast, with any other address last. Among
// equal kinds, the earlier file is kept, then the earlier line.
TEST(HostsDuplicates, DeletingKeepsTheMostPreferredOccurrence) {
    struct Case {
        const char* why;
        std::vector<TReadLine> lines;
        int count;
        Texts expected;
    } cases[] = {
        {"families differ", {{"0.0.0.0 x", 0, 1}, {":: x", 0, 2}}, 0, {"0.0.0.0 x", ":: x"}},
        {"localhost first", {{"0.0.0.0 x", 0, 5}, {"127.0.0.1 x", 0, 9}}, 1, {"127.0.0.1 x"}},
        {"IPv6 localhost first", {{":: x", 0, 1}, {"::1 x", 0, 2}}, 1, {"::1 x"}},
        {"hijack last", {{"203.0.113.5 x", 0, 1}, {"0.0.0.0 x", 0, 2}}, 1, {"0.0.0.0 x"}},
        {"two hijacks: earlier line",
         {{"203.0.113.5 x", 0, 2}, {"198.51.100.1 x", 0, 1}},
         1,
         {"198.51.100.1 x"}},
        {"loopback before unspecified", {{"0.0.0.0 x", 0, 1}, {"127.0.0.2 x", 0, 2}}, 1, {"127.0.0.2 x"}},
        {"unspecified before private", {{"10.0.0.1 x", 0, 1}, {"0.0.0.0 x", 0, 2}}, 1, {"0.0.0.0 x"}},
        {"private before broadcast",
         {{"255.255.255.255 x", 0, 1}, {"192.168.0.1 x", 0, 2}},
         1,
         {"192.168.0.1 x"}},
        {"earlier file", {{"0.0.0.0 x f2", 2, 1}, {"0.0.0.0 x f1", 1, 7}}, 1, {"0.0.0.0 f2", "0.0.0.0 x f1"}},
        {"earlier line", {{"0.0.0.0 x l3", 1, 3}, {"0.0.0.0 x l2", 1, 2}}, 1, {"0.0.0.0 l3", "0.0.0.0 x l2"}},
        {"the disabled entry stays", {{"#0.0.0.0 x", 0, 1}, {"0.0.0.0 x", 0, 2}}, 1, {"#0.0.0.0 x"}},
        {"on one line", {{"0.0.0.0 a b a", 0, 1}}, 1, {"0.0.0.0 a b"}},
        {"a line keeps its other names",
         {{"0.0.0.0 y x", 0, 2}, {"127.0.0.1 x", 0, 1}, {"0.0.0.0 X", 0, 3}},
         2,
         {"0.0.0.0 y", "127.0.0.1 x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        THostsItemList list;
        AddReadLines(list, c.lines);
        int count = -1;
        auto report = list.GenerateDuplicateHostNamesReport(count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(report->GetDuplicateCount(), c.count);
        // The deletion returns how many occurrences it removed, and the report then counts none
        // left.
        EXPECT_EQ(report->DeleteDuplicates(), c.count);
        EXPECT_EQ(Lines(list), c.expected);
        EXPECT_EQ(report->GetDuplicateCount(), 0);

        // The list's own `DeleteDuplicates` must keep the same occurrences as the report does.
        THostsItemList direct;  // deleting without a report ends the same
        AddReadLines(direct, c.lines);
        EXPECT_EQ(direct.DeleteDuplicates(), c.count);
        EXPECT_EQ(Lines(direct), c.expected);
    }
}

TEST(HostsDuplicates, LinesNotReadFromAFileKeepTheFirstOccurrence) {
    // No tag or line number tells the occurrences apart: the list order must, however the
    // sort treats equal keys (enough of them for an unstable sort to reorder).
    THostsItemList list;
    // 200 equal names with no tag or line number, each line told apart by its second name "n<i>".
    for (int i = 0; i < 200; ++i) list.AddItem("0.0.0.0 dup.example n" + std::to_string(i));
    int count = 0;
    auto report = list.GenerateDuplicateHostNamesReport(count);
    ASSERT_EQ(report->GetList().size(), 1u);
    const TDuplicate& group = *report->GetList().front();
    // The kept occurrence is on the first line, and the group lists the occurrences in list order,
    // n0 to n199.
    EXPECT_EQ(group.GetMainItem()->GetOwner(), list.GetFirstLine());
    for (std::size_t i = 0; i < group.GetList().size(); ++i)
        EXPECT_EQ(group.GetList()[i]->NextHostName()->GetHost(), "n" + std::to_string(i));
}

TEST(HostsDuplicates, TheReportNamesTheOccurrenceThatStays) {
    THostsItemList list;
    // "x" appears on the first and third lines. "b" appears under IPv4 and IPv6, which are
    // different families, so there is only one group.
    AddReadLines(list, {{"0.0.0.0 a x", 0, 1}, {"0.0.0.0 b", 0, 2}, {"0.0.0.0 x", 0, 3}, {"::1 b", 0, 4}});
    THostsLine* third = list.GetFirstLine()->NextLine()->NextLine();
    int count = 0;
    auto report = list.GenerateDuplicateHostNamesReport(count);
    // The special list holds all five names: a, x, b, x, b.
    EXPECT_EQ(list.CountSpecialItems(), 5);
    ASSERT_EQ(report->GetList().size(), 1u);
    TDuplicate& group = *report->GetList().front();
    EXPECT_EQ(group.GetOwner(), report.get());
    EXPECT_EQ(report->GetOwner(), &list);
    EXPECT_EQ(group.GetMainItem()->GetOwner(), list.GetFirstLine());
    // The main item can only be set to an occurrence already in the group.
    EXPECT_FALSE(group.SetMainItem(list.GetFirstLine()->GetFirstHostName()));  // "a" is not in the group
    // With the third line chosen to stay, "x" is deleted from the first line instead.
    EXPECT_TRUE(group.SetMainItem(third->GetFirstHostName()));
    EXPECT_EQ(report->DeleteDuplicates(), 1);
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 a", "0.0.0.0 b", "0.0.0.0 x", "::1 b"}));
    EXPECT_EQ(list.CountSpecialItems(), 0);  // the names it listed have changed
}

TEST(HostsDuplicates, SpecialListHoldsEveryNameInOrder) {
    THostsItemList list;
    // The enabled line gives three names: b, a and bad!name.
    list.AddItem("0.0.0.0 b a bad!name");
    list.AddItem("#0.0.0.0 a");
    // A name on a line without an address is listed, never grouped.
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<THostsLine>(&list);
        line->SetLine("bogus", "c", "");
        list.AddItem(std::move(line));
    }
    // Six names in all: three from the first line, "a" from the disabled line and "c" from each
    // address-less line. They must come out sorted by `THostName::Compare`.
    list.GenerateSpecialList();
    ASSERT_EQ(list.CountSpecialItems(), 6);
    for (int i = 1; i < list.CountSpecialItems(); ++i)
        EXPECT_LE(THostName::Compare(list.SpecialItems(i - 1), list.SpecialItems(i)), 0);
    int count = -1;
    // The one group is "a", whose two occurrences are on the enabled and the disabled line; the
    // "c" names have no address and are not grouped.
    EXPECT_EQ(list.GenerateDuplicateHostNamesReport(count)->GetList().size(), 1u);
    EXPECT_EQ(count, 1);

    THostsItemList empty;
    // An empty list gives an empty report and sets the count to 0.
    EXPECT_TRUE(empty.GenerateDuplicateHostNamesReport(count)->GetList().empty());
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace lodestar
