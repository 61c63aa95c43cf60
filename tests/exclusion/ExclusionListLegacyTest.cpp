/*
 * Checks how TExclusionList::LoadFromLegacyList reads line lists and how LoadFromLegacyStream
 * decodes raw bytes into those lines. Each table case starts from a list holding "old.example",
 * and Forms turns the result into rule texts with "pcre:" marking expressions. The expected rules
 * therefore show whether the old rule survived. In the cases given, only the empty line list keeps
 * it, even among the loads that fail. The stream test checks decoding only: every case is read as
 * wildcards.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionListForms.h"

namespace lodestar {
namespace {

// FUseRegExp is the mode passed to the loader. FLoads is the expected return value, and FRules is
// the expected Forms of the list afterwards.
struct TLegacyCase {
    std::string FName;
    std::vector<std::string> FLines;
    bool FUseRegExp;
    bool FLoads;
    std::vector<std::string> FRules;
};

TEST(ExclusionListLegacy, LoadsLineLists) {
    // The cases show several rules. The "id=" header is matched without regard to case. Blank
    // lines, invalid rules such as "a*b" or "(" and lines with a zero byte or CR are dropped, and
    // expressions are trimmed. "#$format=pcre" makes the rules expressions even when FUseRegExp is
    // false. Rules load only under a version 2 header; versions 3 and 4, or no version at all,
    // load with no rules. A damaged header or another format fails.
    const TLegacyCase cases[] = {
        {"identified, wildcard",
         {"ID=12", "*.ads.example", "", "a*b", "ads.*", "# not a comment"},
         false,
         true,
         {"*.ads.example", "ads.*"}},
        {"identified, expressions",
         {"id=1", "^ads\\.", "(", "  track  "},
         true,
         true,
         {"pcre:^ads\\.", "pcre:track"}},
        {"zero bytes and carriage returns could not be saved as they are",
         {"id=1", std::string("^tracker\0$", 10), "^a\rb", "^ok"},
         true,
         true,
         {"pcre:^ok"}},
        {"identified, nothing more", {"id="}, false, true, {}},
        {"id without equals sign is a rule line", {"id", "^ads"}, true, false, {}},
        {"version 2 expressions",
         {"# exported rules", "#$format=PCRE", "", "#$version=2.1", "^ads\\.", "(", "#comment", "track"},
         false,
         true,
         {"pcre:^ads\\.", "pcre:track"}},
        {"format only after version", {"#$version=2.0", "#$Format=pcre", "^ads"}, true, true, {"pcre:^ads"}},
        {"version 3 skips rule lines", {"#$format=pcre", "#$version=3.0", "^ads"}, true, true, {}},
        {"version 4 declares nothing", {"#$format=pcre", "#$version=4.0.1.7", "^ads"}, true, true, {}},
        {"no version skips rule lines", {"#$format=pcre", "^ads"}, true, true, {}},
        {"later format header ignored",
         {"#$format=pcre", "#$format=wldc", "#$version=2", "^a"},
         true,
         true,
         {"pcre:^a"}},
        {"other format", {"#$format=wldc", "#$version=2.0", "ads.example"}, false, false, {}},
        {"plain stops at first rule line",
         {"#$version=2.0", "ads.example", "#$format=pcre", "^ads"},
         true,
         false,
         {}},
        {"header needs an equals sign", {"#$format pcre", "#$version=2.0", "^ads"}, true, false, {}},
        {"damaged version", {"#$format=pcre", "#$version=2.x", "^ads"}, true, false, {}},
        {"damaged version after rules",
         {"#$format=pcre", "#$version=2.0", "^ads", "#$version="},
         true,
         false,
         {}},
        {"empty list leaves the rules", {}, false, false, {"old.example"}},
    };
    // A new list for each case, seeded with one wildcard rule so that replacement can be seen.
    for (const TLegacyCase& c : cases) {
        TExclusionList list;
        list.AddExclusion("old.example", eifWildcard);
        EXPECT_EQ(list.LoadFromLegacyList(c.FLines, c.FUseRegExp), c.FLoads) << c.FName;
        EXPECT_EQ(Forms(list), c.FRules) << c.FName;
    }
}

TEST(ExclusionListLegacy, StreamDecodesByteOrderMarksAndLineEnds) {
    // Line ends may be CR LF, a lone CR or LF. A UTF-8 mark is skipped, and the two UTF-16 marks
    // select little- or big-endian decoding. The UTF-16 strings give their length of 20, so their
    // embedded zero bytes are kept.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"id=3\r\na.example\rb.example\n*.c.example\r\n", {"a.example", "b.example", "*.c.example"}},
        {"\xEF\xBB\xBFid=3\nu8.example", {"u8.example"}},
        {std::string("\xFF\xFEi\0d\0=\0\x31\0\n\0l\0e\0.\0x\0", 20), {"le.x"}},
        {std::string("\xFE\xFF\0i\0d\0=\0\x31\0\n\0b\0e\0.\0x", 20), {"be.x"}},
    };
    for (const auto& [bytes, rules] : cases) {
        TExclusionList list;
        std::istringstream stream(bytes);
        EXPECT_TRUE(list.LoadFromLegacyStream(stream, false));
        EXPECT_EQ(Forms(list), rules);
    }
    // A stream with no bytes at all makes the load fail.
    TExclusionList list;
    std::istringstream empty;
    EXPECT_FALSE(list.LoadFromLegacyStream(empty, false));
}

}  // namespace
}  // namespace lodestar
