/*
 * Tests for THostsItemList, the list of hosts-file lines. They cover adding entries and comments,
 * looking up names, deleting localhost names and comments, moving and inserting lines, and the
 * address records shared through the list's IP manager. Each test builds a fresh list, usually
 * with Fill, and compares the written text of its lines through Lines. A second, separate list
 * supplies lines and names that the first list must leave alone. The last tests check that freeing
 * any listed name empties the special list, and that the IP tracker gives one item per distinct
 * address.
 */
#include "core/HostsItemList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using Texts = std::vector<std::string>;

TEST(HostsItemList, AddingLines) {
    THostsItemList list;
    // Blank text, an empty address or a blank name part adds no line and returns nullptr, so only
    // the four adds that follow count toward CountItems.
    EXPECT_EQ(list.AddItem(" \t"), nullptr);
    EXPECT_EQ(list.AddItem("", "a", ""), nullptr);
    EXPECT_EQ(list.AddItem("0.0.0.0", " ", ""), nullptr);
    list.AddItem("0.0.0.0 a");
    list.AddComment(" note");
    // Given as separate parts, the name "B" is lowered to "b" and the comment "c" is written after
    // " #".
    list.AddItem("1.2.3.4", "B", "c");
    list.AddItem("bogus", "d", "e");  // the whole entry kept, as a broken line
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 a", "# note", "1.2.3.4 b #c", "#bogus d #e"}));
    EXPECT_EQ(list.CountItems(), 4);
    EXPECT_EQ(list.AddLocalhost(ipv6)->GetHost(), "localhost");
    EXPECT_EQ(list.GetFirstLine()->ToString(), "::1 localhost");
    EXPECT_EQ(list.CountItems(), 5);
    EXPECT_EQ(list.GetLastLine()->PreviousLine()->ToString(), "1.2.3.4 b #c");
}

TEST(HostsItemList, AddItemExSkipsNamesHeldOnTheSameFamily) {
    struct Case {
        Texts existing;
        const char* ip;
        Texts expected;
    } cases[] = {
        {{"::1 a.example"}, "0.0.0.0", {"::1 a.example", "0.0.0.0 a.example b.example"}},
        {{"1.2.3.4 a.example"}, "0.0.0.0", {"1.2.3.4 a.example", "0.0.0.0 b.example"}},
        {{"1.2.3.4 a.example", "#0.0.0.0 b.example"}, "0.0.0.0", {"1.2.3.4 a.example", "#0.0.0.0 b.example"}},
        {{}, "nope", {}},
    };
    // "A.example" is lowered, then skipped if a line of the same family already holds it. An IPv6
    // line does not block an IPv4 add, but a disabled line does, so in the third case both names
    // are skipped and no line is added. An unparsable address adds nothing.
    for (const auto& c : cases) {
        THostsItemList list;
        Fill(list, c.existing);
        list.AddItemEx(c.ip, "A.example  b.example", "");
        EXPECT_EQ(Lines(list), c.expected);
    }
    THostsItemList list;
    // With nothing to skip, the new line is returned with its comment written after " #".
    EXPECT_EQ(list.AddItemEx("0.0.0.0", "x", "c")->ToString(), "0.0.0.0 x #c");
}

TEST(HostsItemList, FindingNames) {
    THostsItemList list;
    Fill(list, {"# comment", "#0.0.0.0 a", "0.0.0.0 b a"});
    // The lookup ignores case and returns the first line holding the name: the disabled entry, not
    // the enabled last line.
    EXPECT_EQ(list.GetEntryByHost("A"), list.GetFirstLine()->NextLine());
    EXPECT_EQ(list.FindHost("b")->GetOwner(), list.GetLastLine());
    EXPECT_EQ(list.FindHost("c"), nullptr);
    int enabled = 0;
    // Names are counted on disabled entries too: a, b and a give 3. The out parameter counts only
    // the two on the enabled line, and the plain comment adds none.
    EXPECT_EQ(list.CountHostnames(enabled), 3);
    EXPECT_EQ(enabled, 2);
    EXPECT_EQ(list.CountHostnames(), 3);
}

TEST(HostsItemList, DeleteLocalhost) {
    THostsItemList list;
    Fill(list, {"127.0.0.1 localhost", "::1 localhost", "1.2.3.4 localhost foo", "#127.0.0.1 localhost"});
    EXPECT_EQ(list.DeleteLocalhost({ipv4}), 2);
    EXPECT_EQ(Lines(list), (Texts{"::1 localhost", "1.2.3.4 foo", "#127.0.0.1 localhost"}));
    EXPECT_EQ(list.DeleteLocalhost({ipv6}), 1);
    EXPECT_EQ(Lines(list), (Texts{"1.2.3.4 foo", "#127.0.0.1 localhost"}));
}

TEST(HostsItemList, DeletingComments) {
    const Texts input = {"0.0.0.0 a #note", "#0.0.0.0 b", "# text", "#0.0.0.0", "1.2.3.4", "foo"};
    THostsItemList all;
    Fill(all, input);
    EXPECT_TRUE(all.DeleteComments());
    EXPECT_EQ(Lines(all), (Texts{"0.0.0.0 a", "#0.0.0.0 b", "1.2.3.4"}));
    EXPECT_FALSE(all.DeleteComments());

    THostsItemList lines;
    Fill(lines, input);
    // Only whole comment lines go here, so the trailing "#note" stays on its entry.
    EXPECT_TRUE(lines.DeleteLineComments());
    EXPECT_EQ(Lines(lines), (Texts{"0.0.0.0 a #note", "#0.0.0.0 b", "1.2.3.4"}));
    EXPECT_FALSE(lines.DeleteLineComments());

    THostsItemList strip;
    Fill(strip, input);
    strip.StripCommentLines();
    // StripCommentLines leaves the same lines as DeleteLineComments.
    EXPECT_EQ(Lines(strip), Lines(lines));
}

TEST(HostsItemList, ContainsLocalhost) {
    struct Case {
        Texts lines;
        THostsLocalhostInfo expected;
    } cases[] = {
        {{"127.0.0.1 localhost", "::1 localhost"}, {true, true, true, true}},
        {{"0.0.0.0 ads.example", "127.0.0.1 localhost"}, {true, false, false, true}},
        {{"127.0.0.1 me localhost"}, {true, false, false, true}},
        {{"1.2.3.4 localhost", "::1 ip6-localhost localhost"}, {true, true, false, false}},
        {{"#127.0.0.1 localhost", "# x"}, {false, false, true, true}},
        {{"127.0.0.2 localhost"}, {true, false, false, true}},
    };
    // Any enabled line naming localhost sets its family's Contains flag, whatever the address, and
    // disabled lines set nothing. The IsFirst flag is cleared by another address, a name before
    // localhost, or an earlier line of the family, and is true where a family has no enabled
    // localhost line.
    for (const auto& c : cases) {
        THostsItemList list;
        Fill(list, c.lines);
        const THostsLocalhostInfo info = list.ContainsLocalhost();
        // The first line of the case names the failing case in the test output.
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(info.ContainsIPv4, c.expected.ContainsIPv4);
        EXPECT_EQ(info.ContainsIPv6, c.expected.ContainsIPv6);
        EXPECT_EQ(info.IsFirstIPv4Item, c.expected.IsFirstIPv4Item);
        EXPECT_EQ(info.IsFirstIPV6Item, c.expected.IsFirstIPV6Item);
    }
}

TEST(HostsItemList, MoveAndInsert) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 a", "0.0.0.0 b", "0.0.0.0 c"});
    THostsLine* a = list.GetFirstLine();
    THostsLine* c = list.GetLastLine();
    // true puts the moved line after the anchor, false before it: a goes from first to last and
    // back.
    list.Move(a, c, true);
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 b", "0.0.0.0 c", "0.0.0.0 a"}));
    list.Move(a, list.GetFirstLine(), false);
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 a", "0.0.0.0 b", "0.0.0.0 c"}));
    // Moving a line onto itself, a null line, or a line owned by another list changes nothing, so
    // the count stays 3.
    list.Move(a, a, true);
    list.Move(nullptr, a, true);
    THostsItemList other;
    THostsLine* foreign = other.AddItem("0.0.0.0 x");
    list.Move(foreign, a, true);
    EXPECT_EQ(list.CountItems(), 3);

    // The new lines are built with this list as owner, so their addresses come from its IP
    // manager.
    list.InsertItemAfter(std::make_unique<THostsLine>("0.0.0.0 after-a", &list), a);
    list.InsertItemBefore(std::make_unique<THostsLine>("0.0.0.0 before-c", &list), c);
    // A null anchor inserts at the front for InsertItemBefore and at the end for InsertItemAfter.
    // A null line inserts nothing and returns nullptr.
    list.InsertItemBefore(std::make_unique<THostsLine>("0.0.0.0 first", &list), nullptr);
    list.InsertItemAfter(std::make_unique<THostsLine>("0.0.0.0 last", &list), nullptr);
    EXPECT_EQ(list.InsertItemAfter(nullptr, a), nullptr);
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 first", "0.0.0.0 a", "0.0.0.0 after-a", "0.0.0.0 b",
                                  "0.0.0.0 before-c", "0.0.0.0 c", "0.0.0.0 last"}));
    EXPECT_EQ(list.CountItems(), 7);
}

TEST(HostsItemList, DeletingLinesAndNames) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 a", "0.0.0.0 b c"});
    // Deleting a line's only name deletes the line, while "b c" loses "b" and keeps "c".
    list.DeleteHost(list.FindHost("a"));
    list.DeleteHost(list.FindHost("b"));
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 c"}));
    THostsItemList other;
    THostsLine* foreign = other.AddItem("0.0.0.0 x");
    // A line and a name owned by the other list are ignored, so that list keeps its one line.
    list.DeleteItem(foreign);
    list.DeleteHost(foreign->GetFirstHostName());
    EXPECT_EQ(other.CountItems(), 1);
    list.DeleteItem(list.GetFirstLine());
    EXPECT_EQ(list.CountItems(), 0);
    // Once its last user is deleted, the address record goes too, leaving the manager empty.
    EXPECT_EQ(list.GetIPManager()->CountRecords(), 0u);
}

// Many names deleted in one pass over the lines end as deleting them one by one would.
TEST(HostsItemList, DeletingManyNamesAtOnce) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 localhost a", "127.0.0.1 localhost", "0.0.0.0 b bad!name", "0.0.0.0 c d"});
    THostsLine* first = list.GetFirstLine();
    THostsLine* third = first->NextLine()->NextLine();
    THostsLine* last = list.GetLastLine();
    ASSERT_TRUE(first->HasLocalhost());
    ASSERT_TRUE(third->HasErrors());
    THostsItemList other;
    THostsLine* foreign = other.AddItem("0.0.0.0 e");
    // The vector holds "localhost" from the first line, "bad!name" from the third, "c" and "d"
    // from the last, "c" again, the other list's "e" and a null.
    const std::vector<THostName*> names = {first->GetFirstHostName(), third->GetLastHostName(),
                                           last->GetFirstHostName(),  last->GetLastHostName(),
                                           last->GetFirstHostName(),  foreign->GetFirstHostName(),
                                           nullptr};
    EXPECT_EQ(list.DeleteHosts(names), 4);  // a name given twice goes once; others' names stay
    EXPECT_EQ(Lines(list), (Texts{"0.0.0.0 a", "127.0.0.1 localhost", "0.0.0.0 b"}));
    // Each line's flags are recomputed from its remaining names, and the last line, having lost
    // both names, is deleted.
    EXPECT_FALSE(first->HasLocalhost());
    EXPECT_FALSE(third->HasErrors());
    EXPECT_EQ(list.CountItems(), 3);
    EXPECT_EQ(Lines(other), (Texts{"0.0.0.0 e"}));
    EXPECT_EQ(list.DeleteHosts({}), 0);
}

// Every line of a list shares one address object per distinct address, and the manager counts
// exactly the lines that use it, whatever the lines went through.
TEST(HostsItemList, InterningCounts) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 a", "0 b", "#0.0.0.0 c", "::1 localhost", "# 0.0.0.0 d"});
    auto& manager = *list.GetIPManager();
    const auto zero = list.GetFirstLine()->GetIPAddr();
    EXPECT_EQ(list.GetFirstLine()->NextLine()->GetIPAddr(), zero);
    EXPECT_EQ(manager.FindRecord(zero.get())->GetRefCount(), 3);
    EXPECT_EQ(manager.CountRecords(), 2u);

    list.DeleteItem(list.GetFirstLine());
    EXPECT_EQ(manager.FindRecord(zero.get())->GetRefCount(), 2);

    // A line made elsewhere moves its address into this list's manager.
    THostsItemList other;
    auto moved = std::make_unique<THostsLine>("0.0.0.0 e", &other);
    EXPECT_EQ(other.GetIPManager()->CountRecords(), 1u);
    // Adding the line moves its address record out of the other manager. It now shares the zero
    // object here, raising the count from 2 to 3.
    list.AddItem(std::move(moved));
    EXPECT_EQ(other.GetIPManager()->CountRecords(), 0u);
    EXPECT_EQ(manager.FindRecord(zero.get())->GetRefCount(), 3);
    EXPECT_EQ(list.GetLastLine()->GetIPAddr(), zero);
    // A line built with no owner joins this list's record as well, giving 4.
    list.AddItem(std::make_unique<THostsLine>("0.0.0.0 f", nullptr));
    EXPECT_EQ(manager.FindRecord(zero.get())->GetRefCount(), 4);

    // A line made for the list but dropped before it was added gives its use back.
    { THostsLine dropped("0.0.0.0 g", &list); }
    EXPECT_EQ(manager.FindRecord(zero.get())->GetRefCount(), 4);

    // ClearItems empties the lines, the address records and the file count together.
    list.ClearItems();
    EXPECT_EQ(manager.CountRecords(), 0u);
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(list.GetFileCount(), 0);
}

TEST(HostsItemList, SpecialListIsClearedWhenNamesGo) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 a b", "0.0.0.0 c", "# x"});
    // The special list is rebuilt from every name of every line each time the previous change has
    // emptied it.
    const auto fill = [&] {
        list.SpecialList().clear();
        for (THostsLine* line : list)
            for (THostName* name : line->HostNames()) list.SpecialList().push_back(name);
    };
    // Three names come from the two entries, and the comment line adds none.
    fill();
    EXPECT_EQ(list.CountSpecialItems(), 3);
    // Index 3 is past the end and gives nullptr.
    EXPECT_EQ(list.SpecialItems(3), nullptr);
    // Only the special list's entry is removed, so "b" moves to index 0 while "a" stays on its
    // line.
    list.DeleteSpecialItem(0);
    EXPECT_EQ(list.SpecialItems(0)->GetHost(), "b");
    // Deleting a listed name from its line empties the whole special list, not just that entry.
    list.DeleteHost(list.FindHost("a"));
    EXPECT_EQ(list.CountSpecialItems(), 0);
    fill();
    list.DeleteHosts({list.FindHost("b")});
    EXPECT_EQ(list.CountSpecialItems(), 0);
    fill();
    list.DeleteLineComments();
    EXPECT_EQ(list.CountSpecialItems(), 0);
    fill();
    list.DeleteItem(list.GetLastLine());
    EXPECT_EQ(list.CountSpecialItems(), 0);
    // Names a line frees by itself take the special list with them too.
    for (const auto& change : std::vector<std::function<void(THostsLine&)>>{
             [](THostsLine& line) { line.ParseHostsLine("0.0.0.0 z"); },
             [](THostsLine& line) { line.ClearHostnames(); },
             [](THostsLine& line) { line.DeleteHost(line.GetFirstHostName()); },
             [](THostsLine& line) { line.SetLine("::1", "localhost", ""); }}) {
        // Each round adds a fresh entry so the change has names of its own to free.
        list.AddItem("0.0.0.0 a b");
        fill();
        ASSERT_GT(list.CountSpecialItems(), 0);
        change(*list.GetLastLine());
        EXPECT_EQ(list.CountSpecialItems(), 0);
    }
}

TEST(IPTracker, OneItemPerDistinctAddress) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 a", "0 b", "::1 c", "1.2.3.4 d"});
    TIPTracker tracker;
    // A null address has no item.
    EXPECT_EQ(tracker.GetItem(nullptr), nullptr);
    std::vector<TIPTrackerItem*> items;
    for (THostsLine* line : list) {
        TIPTrackerItem* item = tracker.GetItem(line->GetIPAddr());
        item->SetLastItem(line);
        items.push_back(item);
    }
    EXPECT_EQ(items[0], items[1]);
    EXPECT_EQ(items[0]->GetLastItem()->ToString(), "0.0.0.0 b");
    EXPECT_NE(items[2], items[3]);
    // The three distinct addresses are the zero address, ::1 and 1.2.3.4.
    EXPECT_EQ(tracker.Count(), 3u);
    auto invalid = std::make_shared<THostsIP>();
    // Addresses set from "Name" and "NAME" are matched to one item.
    invalid->SetIP("Name", true);
    auto same = std::make_shared<THostsIP>();
    same->SetIP("NAME", true);
    EXPECT_EQ(tracker.GetItem(invalid), tracker.GetItem(same));
}

}  // namespace
}  // namespace lodestar
