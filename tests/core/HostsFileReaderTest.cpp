/*
 * Tests THostsFileDefaultReader, which loads hosts lines into a THostsItemList from a file, a
 * stream, a string or a list of strings and reports the encoding, first line break and load
 * result. Callbacks set before a load can skip lines, stop the load, or refuse, drop and place
 * each new line. THostsFileImportReader is also tested: it moves localhost entries before the
 * first entry and filters imported lines by its settings. It remembers that first entry across
 * loads until its target list changes.
 */
#include "core/HostsFileReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/HostsFileTesting.h"
#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using Texts = std::vector<std::string>;
using enum TVellTextReadResult;
using enum TFileEncoding;
using namespace std::string_literals;

// Encoding is nullopt where no encoding is reported, as for an empty file or one that is not text;
// Result defaults to a completed load.
struct TReadCase {
    const char* Name;
    std::string Bytes;
    Texts Lines;
    std::optional<TFileEncoding> Encoding;
    TVellTextReadResult Result = trrCompleted;
};

// Every case reads a real file; a load is true exactly when the whole text was read.
TEST(HostsFileReader, EncodingsAndLineBreaksOfFiles) {
    const std::string e9 = "\xC3\xA9";  // é in UTF-8
    // The UTF-16 and UTF-32 cases are built with the s suffix so their zero bytes stay in the
    // string; a plain literal would end at the first zero.
    const TReadCase cases[] = {
        {"empty file", "", {}, std::nullopt},
        {"no final line break", "127.0.0.1 localhost", {"127.0.0.1 localhost"}, feUtf8NoMark},
        {"final CR LF adds no line", "127.0.0.1 localhost\r\n", {"127.0.0.1 localhost"}, feUtf8NoMark},
        {"empty line kept", "#a\r\n\r\n#b", {"#a", "", "#b"}, feUtf8NoMark},
        // The resolver ends lines at LF only: any other break is a character of its line.
        {"only LF, CR and CR LF end lines", "#a\n#b\r#c\v#d\f#e\r\n", {"#a", "#b", "#c\v#d\f#e"}, feUtf8NoMark},
        {"NEL, LS and PS are text in UTF-8", "#a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d\n",
         {"#a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d"}, feUtf8NoMark},
        {"UTF-8 without mark keeps its characters", "# caf" + e9 + "\n", {"# caf" + e9}, feUtf8NoMark},
        {"other single bytes kept as Latin-1", "# caf\xE9\n", {"# caf" + e9}, feLatin1},
        {"UTF-8 with mark", "\xEF\xBB\xBF# caf" + e9 + "\r\n", {"# caf" + e9}, feUtf8},
        {"UTF-16LE", "\xFF\xFE#\0a\0\r\0\n\0#\0b\0"s, {"#a", "#b"}, feUtf16LE},
        {"only the UTF-16LE mark", "\xFF\xFE", {}, feUtf16LE},
        {"U+2026 and U+2028 are text in UTF-16LE",
         "\xFF\xFE#\0\x26\x20x\0\x28\x20#\0y\0"s,
         {"#\xE2\x80\xA6x\xE2\x80\xA8#y"},
         feUtf16LE},
        {"UTF-16BE", "\xFE\xFF\0#\0a"s, {"#a"}, feUtf16BE},
        {"UTF-32LE is written back as UTF-8", "\xFF\xFE\0\0#\0\0\0a\0\0\0"s, {"#a"}, feUtf8},
        {"zero byte in single-byte text", "#a\n#\0b\n#c"s, {}, std::nullopt, trrNotText},
        {"zero character ends the reading",
         "\xFF\xFE#\0a\0\n\0#\0\0\0#\0c\0"s,
         {"#a", "#"},
         feUtf16LE,
         trrStoppedAtZeroCharacter},
    };
    // One folder serves every case; each case rewrites the same file.
    hoststest::THostsFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THostsItemList list;
        THostsFileDefaultReader reader(&list);
        // The file is written with the case's bytes just before loading, and the load returns true
        // exactly when the result is trrCompleted.
        EXPECT_EQ(reader.LoadFromFile(folder.Folder.Write("case", c.Bytes)), c.Result == trrCompleted);
        EXPECT_EQ(reader.GetLoadResult(), c.Result);
        EXPECT_EQ(Lines(list), c.Lines);
        EXPECT_EQ(reader.GetEncoding(), c.Encoding);
    }
}

// The break that ends the first line is the one reported; a vertical tab is not a break, so
// "#a\v#b\r\n" reports CR LF, and a text without a break reports an empty one.
TEST(HostsFileReader, TheFirstLineBreakIsTheOneToWriteBack) {
    const struct {
        std::string Bytes;
        std::string LineBreak;
    } cases[] = {
        {"#a\r\n#b\n", "\r\n"}, {"#a\n#b\r\n", "\n"},  {"#a\r#b\r\n", "\r"},
        {"#a", ""},              {"#a\v#b\r\n", "\r\n"}, {"\xFF\xFE#\0a\0\r\0\n\0#\0"s, "\r\n"},
        {"\xFF\xFE#\0\r\0"s, "\r"},
    };
    hoststest::THostsFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        THostsItemList list;
        THostsFileDefaultReader reader(&list);
        ASSERT_TRUE(reader.LoadFromFile(folder.Folder.Write("case", c.Bytes)));
        EXPECT_EQ(reader.GetLineBreak(), c.LineBreak);
        // Reading the same bytes from a stream must give the same break, so stream loads detect
        // the UTF-16 mark too.
        std::istringstream stream(c.Bytes);
        ASSERT_TRUE(reader.LoadFromStream(stream));
        EXPECT_EQ(reader.GetLineBreak(), c.LineBreak);
    }
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    ASSERT_TRUE(reader.LoadFromString("#a\r\n#b"));
    EXPECT_EQ(reader.GetLineBreak(), "\r\n");
    // A list of strings has no breaks to report, so the break set by the previous load is cleared.
    ASSERT_TRUE(reader.LoadFromStrings({"#a"}));
    EXPECT_EQ(reader.GetLineBreak(), "");
}

TEST(HostsFileReader, MissingFileAndStreamsAndStrings) {
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    // A file that cannot be opened fails with trrCannotOpen.
    EXPECT_FALSE(reader.LoadFromFile("/nonexistent/hosts"));
    EXPECT_EQ(reader.GetLoadResult(), trrCannotOpen);

    std::istringstream stream("\xEF\xBB\xBF#a\r\n0.0.0.0 b\r\n");
    EXPECT_TRUE(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.GetEncoding(), feUtf8);

    // An empty string and an empty list both fail, and both add nothing to the list.
    EXPECT_FALSE(reader.LoadFromString(""));
    EXPECT_TRUE(reader.LoadFromString("#c\r\n\n#d\r#e\n"));
    EXPECT_FALSE(reader.LoadFromStrings({}));
    // Loads append to the same list: the stream's two lines come first, and in "#c\r\n\n#d\r#e\n"
    // a lone CR ends "#d".
    EXPECT_EQ(Lines(list), (Texts{"#a", "0.0.0.0 b", "#c", "", "#d", "#e"}));

    THostsFileDefaultReader withoutTarget;
    // A reader built without a target list fails every load.
    EXPECT_FALSE(withoutTarget.LoadFromString("#a"));
}

TEST(HostsFileReader, LinesCarryTheirNumberTheFileCountAndTheirText) {
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    // Lines take the file count as their tag, and their numbers restart at 1 with each load; the
    // count goes up after each load that read lines, from 5 to 6 here.
    reader.SetFileCount(5).SetSaveOriginalLine(true);
    ASSERT_TRUE(reader.LoadFromStrings({"0.0.0.0   a", "#b"}));
    // A failed load of an empty string does not raise the count, so the third load is tagged 6,
    // not 7.
    ASSERT_FALSE(reader.LoadFromString(""));  // nothing loaded, nothing counted
    ASSERT_TRUE(reader.LoadFromStrings({"0.0.0.0 c"}));
    std::vector<std::tuple<int, int, std::string>> seen;
    for (const THostsLine* line : list) {
        // With SetSaveOriginalLine on, the original text is kept with its repeated spaces.
        seen.emplace_back(line->GetTag(), line->GetLineNumber(), std::string(line->GetOriginalLine()));
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, std::string>>{
                        {5, 1, "0.0.0.0   a"}, {5, 2, "#b"}, {6, 1, "0.0.0.0 c"}}));
}

TEST(HostsFileReader, EventsSkipPlaceAndStop) {
    Texts input;
    for (int i = 1; i <= 12; ++i)
        input.push_back(i % 3 == 0 ? "#note " + std::to_string(i) : "0.0.0.0 h" + std::to_string(i));

    THostsItemList skipped;
    THostsFileDefaultReader skipping(&skipped);
    // Skipping the four comment lines leaves eight items, and the load still counts as complete.
    skipping.OnBeforeParseNewItem(
        [](const std::string& line, bool& skip, bool&) { skip = line.starts_with('#'); });
    EXPECT_TRUE(skipping.LoadFromStrings(input));
    EXPECT_EQ(skipped.CountItems(), 8);

    THostsItemList stopped;
    THostsFileDefaultReader stopping(&stopped);
    int seen = 0;
    // For the tenth line, ++seen < 10 is false: that line is not added, so nine items stay and the
    // load fails with trrStoppedByCallback.
    stopping.OnBeforeParseNewItem([&seen](const std::string&, bool&, bool& go) { go = ++seen < 10; });
    EXPECT_FALSE(stopping.LoadFromStrings(input));
    EXPECT_EQ(stopping.GetLoadResult(), trrStoppedByCallback);
    EXPECT_EQ(stopped.CountItems(), 9);

    THostsItemList afterStop;
    THostsFileDefaultReader afterStopping(&afterStop);
    afterStopping.OnAfterAddNewItem([](THostsLine* line, bool& go) { go = line->GetLineNumber() < 2; });
    EXPECT_FALSE(afterStopping.LoadFromStrings(input));
    EXPECT_EQ(afterStop.CountItems(), 2);

    // Comments go first, entries last, one line is refused and one dropped by its placement.
    THostsItemList placed;
    THostsFileDefaultReader placing(&placed);
    THostsLine* lastComment = nullptr;
    placing.OnBeforeAddNewItem(
        [&lastComment](THostsLine* line, THostsLinePlacement& placement, bool& accept, THostsLine*& target) {
            if (line->GetLineNumber() == 1) accept = false;
            if (line->GetLineNumber() == 2) placement = THostsLinePlacement::hlpDrop;
            if (line->IsComment()) {
                placement =
                    lastComment ? THostsLinePlacement::hlpInsertAfter : THostsLinePlacement::hlpInsertBefore;
                target = lastComment;
            }
        });
    // Only lines that were added become lastComment, so a refused or dropped line is never used as
    // a target.
    placing.OnAfterAddNewItem([&lastComment](THostsLine* line, bool&) {
        if (line->IsComment()) lastComment = line;
    });
    EXPECT_TRUE(placing.LoadFromStrings({"0.0.0.0 a", "0.0.0.0 b", "0.0.0.0 c", "#1", "0.0.0.0 d", "#2"}));
    EXPECT_EQ(Lines(placed), (Texts{"#1", "#2", "0.0.0.0 c", "0.0.0.0 d"}));
}

// The five flags after Name feed the reader's five setters, in the order they are called.
struct TImportCase {
    const char* Name;
    bool ImportMode;
    bool Localhost = true;
    bool Comments = true;
    bool Hijacks = true;
    bool DisableHijacks = false;
    Texts Input;
    Texts Expected;
};

TEST(HostsFileImportReader, KeepsLocalhostOnTopAndFiltersImports) {
    const TImportCase cases[] = {
        {"localhost entries move before the first entry",
         false,
         true,
         true,
         true,
         false,
         {"#top", "0.0.0.0 a", "::1 localhost", "127.0.0.1 localhost", "0.0.0.0 b", "127.0.0.1 localhost x"},
         {"#top", "127.0.0.1 localhost", "::1 localhost", "0.0.0.0 a", "0.0.0.0 b", "127.0.0.1 localhost x"}},
        {"IPv6 localhost goes after an IPv4 one",
         false,
         true,
         true,
         true,
         false,
         {"127.0.0.1 localhost", "0.0.0.0 a", "::1 localhost"},
         {"127.0.0.1 localhost", "::1 localhost", "0.0.0.0 a"}},
        {"outside import mode everything stays",
         false,
         false,
         false,
         false,
         false,
         {"", "foo bar", "1.2.3.4 x", "#c"},
         {"", "#foo bar", "1.2.3.4 x", "#c"}},
        {"localhost names are dropped",
         true,
         false,
         true,
         true,
         false,
         {"127.0.0.1 localhost myhost", "127.0.0.1 localhost", "0.0.0.0 a"},
         {"127.0.0.1 myhost", "0.0.0.0 a"}},
        {"blank and broken lines never come in; comments on request",
         true,
         true,
         false,
         true,
         false,
         {"#c", "", "foo bar", "0.0.0.0 a", "#0.0.0.0 d"},
         {"0.0.0.0 a", "#0.0.0.0 d"}},
        {"comments come in", true, true, true, true, false, {"#c", "", "foo bar"}, {"#c"}},
        {"possible hijacks dropped",
         true,
         true,
         true,
         false,
         false,
         {"1.2.3.4 x", "0.0.0.0 y"},
         {"0.0.0.0 y"}},
        {"possible hijacks disabled",
         true,
         true,
         true,
         true,
         true,
         {"1.2.3.4 x", "0.0.0.0 y"},
         {"#1.2.3.4 x", "0.0.0.0 y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THostsItemList list;
        THostsFileImportReader reader(&list);
        reader.SetImportMode(c.ImportMode)
            .SetImportLocalhost(c.Localhost)
            .SetImportComments(c.Comments)
            .SetImportPossibleHijacks(c.Hijacks)
            .SetDisablePossibleHijacks(c.DisableHijacks);
        // Every case reads its input in full; only the lines added to the list differ.
        EXPECT_TRUE(reader.LoadFromStrings(c.Input));
        EXPECT_EQ(Lines(list), c.Expected);
    }
}

// A line an event refuses is freed; remembering it as the first entry would later place
// lines next to freed memory.
TEST(HostsFileImportReader, RefusedLinesAreNoPlacementTargets) {
    THostsItemList list;
    THostsFileImportReader reader(&list);
    reader.OnBeforeAddNewItem([](THostsLine* line, THostsLinePlacement&, bool& accept, THostsLine*&) {
        accept = line->GetLineNumber() != 1 && line->GetLineNumber() != 3;
    });
    EXPECT_TRUE(reader.LoadFromStrings({"0.0.0.0 refused", "0.0.0.0 b", "127.0.0.1 localhost refused",
                                        "::1 localhost", "127.0.0.1 localhost"}));
    EXPECT_EQ(Lines(list), (Texts{"127.0.0.1 localhost", "::1 localhost", "0.0.0.0 b"}));
}

TEST(HostsFileImportReader, RemembersAcrossLoadsUntilTheTargetChanges) {
    THostsItemList first;
    THostsFileImportReader reader(&first);
    ASSERT_TRUE(reader.LoadFromStrings({"0.0.0.0 a"}));
    ASSERT_TRUE(reader.LoadFromStrings({"127.0.0.1 localhost"}));
    EXPECT_EQ(Lines(first), (Texts{"127.0.0.1 localhost", "0.0.0.0 a"}));

    THostsItemList second;
    reader.SetTarget(&second);
    first.ClearAll();
    ASSERT_TRUE(reader.LoadFromStrings({"#x", "0.0.0.0 b", "::1 localhost"}));
    EXPECT_EQ(Lines(second), (Texts{"#x", "::1 localhost", "0.0.0.0 b"}));
}

}  // namespace
}  // namespace lodestar
