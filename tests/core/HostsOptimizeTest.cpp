/*
 * Tests for THostsItemList::Optimize, which gathers the names of lines that share an address into
 * as few lines as a per-line name limit allows. Each table case fills a list, calls Optimize with
 * a remove-all-comments flag and a limit, and compares the written lines. A second test, in a fix
 * list, checks that moved names belong to their new lines and that flags and the shared address
 * count follow the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HostsItemList.h"
#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using Texts = std::vector<std::string>;

// "prefix" followed by the names first..last.
std::string Names(const std::string& prefix, int first, int last) {
    std::string text = prefix;
    for (int i = first; i <= last; ++i) text += " n" + std::to_string(i);
    return text;
}

TEST(HostsOptimize, PacksTheNamesOfEachAddress) {
    struct Case {
        const char* why;
        Texts lines;
        bool removeAllComments;
        int perLine;
        Texts expected;
    } cases[] = {
        {"one line", {"0.0.0.0 a", "0.0.0.0 b", "0.0.0.0 c"}, false, 9, {"0.0.0.0 a b c"}},
        {"0 is 9", {"0.0.0.0 a", "0.0.0.0 b #note", "0 c"}, false, 0, {"0.0.0.0 a b c"}},
        {"split",
         {Names("0.0.0.0", 1, 20)},
         false,
         9,
         {Names("0.0.0.0", 1, 9), Names("0.0.0.0", 10, 18), Names("0.0.0.0", 19, 20)}},
        {"an open line fills before the rest is split, names keep their order",
         {Names("0.0.0.0", 1, 7), Names("0.0.0.0", 8, 27)},
         false,
         9,
         {Names("0.0.0.0", 1, 9), Names("0.0.0.0", 10, 18), Names("0.0.0.0", 19, 27)}},
        {"addresses apart",
         {"0.0.0.0 a", ":: b", "0.0.0.0 c", "0.0.0.0 d", ":: e"},
         false,
         2,
         {"0.0.0.0 a c", ":: b e", "0.0.0.0 d"}},
        {"a comment ends packing",
         {"0.0.0.0 a", "# note", "0.0.0.0 b"},
         false,
         9,
         {"0.0.0.0 a", "# note", "0.0.0.0 b"}},
        {"deleted comments do not", {"0.0.0.0 a", "# note", "0.0.0.0 b"}, true, 9, {"0.0.0.0 a b"}},
        {"a comment ends packing only for the last packed address",
         {"0.0.0.0 a", "10.0.0.1 b", "# note", "0.0.0.0 c", "10.0.0.1 d"},
         false,
         9,
         {"0.0.0.0 a c", "10.0.0.1 b", "# note", "10.0.0.1 d"}},
        {"a disabled entry stays and ends packing while comments stay",
         {"0.0.0.0 a", "#0.0.0.0 b", "0.0.0.0 c"},
         false,
         9,
         {"0.0.0.0 a", "#0.0.0.0 b", "0.0.0.0 c"}},
        {"a disabled entry stays when comments go",
         {"0.0.0.0 a", "#0.0.0.0 b", "0.0.0.0 c"},
         true,
         9,
         {"0.0.0.0 a c", "#0.0.0.0 b"}},
        {"localhost entries stay untouched",
         {"127.0.0.1 localhost myhost #me", "127.0.0.1 a #x", "127.0.0.1 b"},
         false,
         9,
         {"127.0.0.1 localhost myhost #me", "127.0.0.1 a b"}},
        {"blank lines and lines without names go",
         {"0.0.0.0 a", "", "1.2.3.4", "0.0.0.0 b"},
         false,
         9,
         {"0.0.0.0 a b"}},
    };
    // The cases show the packing rules. A limit of 0 still packs three names onto one line, and 20
    // names at 9 split into 9, 9 and 2. A packed line loses its trailing comment. A comment or
    // disabled entry ends packing only for the address just before it, unless comments are
    // removed. Localhost lines and their comments stay as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        THostsItemList list;
        for (const auto& line : c.lines) {
            if (line.empty()) {
                // AddItem with blank text adds no line, so blank lines are added as default-built
                // lines.
                list.AddItem(std::make_unique<THostsLine>());
            } else {
                list.AddItem(line);
            }
        }
        list.Optimize(c.removeAllComments, c.perLine);
        EXPECT_EQ(Lines(list), c.expected);
    }
}

TEST(HostsOptimize, MovedNamesBelongToTheirNewLines) {
    THostsItemList list(hlmFix);
    list.AddItem(Names("0.0.0.0", 1, 3) + " bad!name");
    list.AddItem(Names("0.0.0.0", 4, 12));
    list.AddItem("foo bar");  // a broken line that is not a comment
    // With a limit of 5, the invalid name counts toward the first line's five, so that line takes
    // only n4. The rest split into n5 to n9 and n10 to n12, and the broken "foo bar" line is
    // removed.
    list.Optimize(false, 5);
    EXPECT_EQ(Lines(list), (Texts{Names("0.0.0.0", 1, 3) + " bad!name n4", Names("0.0.0.0", 5, 9),
                                  Names("0.0.0.0", 10, 12)}));
    int lines = 0;
    for (const THostsLine* line : list) {
        ++lines;
        for (const THostName* name : line->HostNames()) EXPECT_EQ(name->GetOwner(), line);
        // Only the first line keeps the invalid name, so only it has errors.
        EXPECT_EQ(line->HasErrors(), line == list.GetFirstLine());
        EXPECT_TRUE(line->HasValidHostnames());
    }
    EXPECT_EQ(list.CountItems(), lines);
    // The three remaining lines share one address record, and its count equals the number of
    // lines.
    EXPECT_EQ(list.GetIPManager()->FindRecord(list.GetFirstLine()->GetIPAddr().get())->GetRefCount(), lines);
}

}  // namespace
}  // namespace lodestar
