// The merge engine against the model's import road: the same bytes and counts for real lists,
// generated lists and a hostile one, under every option that changes what is written.

#include "core/HostsMerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "exclusion/ExclusionMatcher.h"
#include "lib/base/MurmurHash2.h"
#include "support/HostsMergeReference.h"
#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

// Every shape a downloaded list may hold; CR LF line ends.
const std::vector<std::string> kHostileLines = {
    "# A hostile list: every shape the reader must survive",
    "0.0.0.0 Ads.Example.COM",
    "0.0.0.0\tTab.example\t\tsecond.example   # trailing note",
    "127.0.0.1 localhost",
    "127.0.0.1 localhost.localdomain local-alias.example",
    "::1 localhost ip6-localhost ip6-loopback",
    "fe00::0 ip6-localnet",
    "ff02::1 ip6-allnodes",
    "1.2.3.4 hijacked.example",
    "#1.2.3.4 disabled-hijack.example",
    "#0.0.0.0 disabled.example ads.example.com",
    "#0.0.0.0",
    "#0.0.0.0 #a disabled address alone",
    "0 zero-short.example",
    "0.0.0.0 ads.example.com dup-on-line.example dup-on-line.example",
    "0.0.0.0 bad_name!.example good.example",
    "0.0.0.0 b\xC3\xBC" "cher.example",
    "0.0.0.0 -leading.example",
    "0.0.0.0",
    "0.0.0.0 # only a note",
    "not-an-address here",
    "domain-only.example",
    "Domain-Two.Example # with a note",
    "localhost",
    "caf\xC3\xA9.example",
    "  \t  ",
    "::ffff:1.2.3.4 mapped.example",
    "FE80::1 linklocal.example",
    "fe80::1 linklocal2.example ads.example.com",
    "127.0.0.1 ads.example.com",
    "10.0.0.1 private.example",
    "0.0.0.0 a.example # comment with # twice",
    "#",
    "#comment-without-space",
    "# comment with \xE2\x80\x94 a dash",
    "0.0.0.0 x\x01y.example",
    "0.0.0.0 localhost",
    "255.255.255.255 broadcasthost",
    "0.0.0.0 \xC3\xBCnicode.example\xE2\x80\xA8next.example",
    "0.0.0.0 nbsp\xC2\xA0name.example",
    "0.0.0.0 n1.example n2.example n3.example n4.example n5.example n6.example n7.example n8.example "
    "n9.example n10.example n11.example n12.example",
    "0.0.0.0 n13.example",
    "# a comment between",
    "0.0.0.0 n14.example",
    ":: ipv6-unspecified.example",
    "0.0.0.0 Ads.Example.com",
    "0.0.0.0 trailing-dot.example.",
    "0.0.0.0 " + std::string(70, 'l') + ".example",
    "\xEF\xBB\xBF" "0.0.0.0 inner-mark.example",
};

// Ends every line, the last one included, with CR LF.
std::string CrLfJoined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Lists drawn from one pool of names so that they overlap, in the mixture of real lists.
std::vector<std::string> GeneratedList(std::mt19937& random, std::size_t count) {
    static const char* const kAddresses[] = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "127.0.0.1", "0", "::", "::1",
                                             "1.2.3.4", "192.168.1.1"};
    // Names come from a pool of 3000, so lists of thousands of lines repeat names within and
    // across lists and the merge meets duplicates.
    std::uniform_int_distribution<int> pool(0, 2999), percent(0, 99), address(0, 8);
    const auto name = [&] {
        // Half the names end in ".example" and half in ".test". About one in twenty starts with
        // "H", so names that differ only in letter case occur.
        std::string text = "host" + std::to_string(pool(random)) + (percent(random) < 50 ? ".example" : ".test");
        if (percent(random) < 5) text[0] = 'H';
        return text;
    };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        // kind is a percentage: 0-1 gives a note, 2-3 a bare domain line, 4-5 a disabled entry,
        // 6-8 three names joined by spaces and a tab, and 9-99 one name with an address. For
        // example, kind 7 could give "::1 host12.test host5.example\thost9.test".
        const int kind = percent(random);
        if (kind < 2) {
            lines.push_back("# note " + std::to_string(i));
        } else if (kind < 4) {
            lines.push_back(name());
        } else if (kind < 6) {
            lines.push_back("#0.0.0.0 " + name());
        } else if (kind < 9) {
            lines.push_back(std::string(kAddresses[address(random)]) + " " + name() + " " + name() + "\t" + name());
        } else {
            lines.push_back(std::string(kAddresses[address(random)]) + " " + name());
        }
    }
    return lines;
}

// Exclusions selects whether the merge applies the rules from Rules().
struct TOptionCase {
    const char* Name;
    THostsMergeOptions Options;
    bool Exclusions;
};

// Each option that changes what is written, in a few combinations.
const TOptionCase kOptionCases[] = {
    {"plain", {}, false},
    {"comments, packed, exclusions", {.ImportComments = true, .HostNamesPerLine = 9}, true},
    {"address, packed in threes, exclusions", {.Address = "127.0.0.1", .HostNamesPerLine = 3}, true},
    {"IPv6 address, comments, packed in ones", {.ImportComments = true, .Address = "::", .HostNamesPerLine = 1}, false},
    {"hijacks disabled", {.ImportPossibleHijacks = true}, false},
    {"hijacks active, comments, packed in fours, exclusions",
     {.ImportComments = true, .ImportPossibleHijacks = true, .DisableImportedHijacks = false, .HostNamesPerLine = 4},
     true},
};

// "*.test" takes about half of the generated names, and "host1*", "*77*" and the expression take
// more, so exclusions are frequent. For example, "host250.example" matches the expression, but
// "host2500.test" does not, because "0" follows the two digits instead of ".".
TExclusionList Rules() {
    TExclusionList rules;
    for (const char* rule : {"ads.example.com", "*.test", "host1*", "*77*", "*.localdomain", "good.example"})
        rules.AddExclusion(rule, eifWildcard);
    rules.AddExclusion("^host2[0-9]{2}\\.", eifPcre);
    return rules;
}

// For each option case, runs the reference model and the engine on the same inputs. The model gets
// the list, and the engine gets a callback over one matcher built once. The text and every count
// must agree, and each name read must be counted exactly once as a duplicate, an exclusion or a
// written name.
void ExpectSameAsModel(const std::vector<THostsMergeInput>& inputs, const std::vector<TOptionCase>& cases) {
    const TExclusionList rules = Rules();
    const TExclusionMatcher matcher(rules);
    for (const TOptionCase& option : cases) {
        SCOPED_TRACE(option.Name);
        const TReferenceMerge model = MergeByModel(inputs, option.Options, option.Exclusions ? &rules : nullptr);
        const THostsMergeResult engine =
            MergeHostsLists(inputs, option.Options,
                            option.Exclusions ? [&](std::string_view host) { return matcher.Matches(host); }
                                              : THostsMergeExclusion());
        ASSERT_TRUE(model.Read);
        // Failure carries the engine's message when an input could not be read.
        ASSERT_FALSE(engine.FailedInput) << engine.Failure;
        EXPECT_EQ(engine.Text(), model.Text);
        EXPECT_EQ(engine.NamesIn, model.NamesIn);
        EXPECT_EQ(engine.Duplicates, model.Duplicates);
        EXPECT_EQ(engine.Excluded, model.Excluded);
        EXPECT_EQ(engine.NamesOut, model.NamesOut);
        EXPECT_EQ(engine.NamesIn, engine.Duplicates + engine.Excluded + engine.NamesOut);
    }
}

void ExpectSameAsModel(const std::vector<std::string>& files) {
    std::vector<THostsMergeInput> inputs;
    // File paths with default filters, run under every option case.
    for (const std::string& file : files) inputs.push_back({file, {}});
    ExpectSameAsModel(inputs, {std::begin(kOptionCases), std::end(kOptionCases)});
}

TEST(HostsMerge, WritesTheModelsBytesForRealLists) {
    std::vector<std::string> files;
    // The directory order is unspecified, so the paths are sorted to keep the merge order, and so
    // the output, the same on every run.
    for (const auto& entry : std::filesystem::directory_iterator(LODESTAR_TESTDATA_DIR "/hostslists"))
        if (entry.path().extension() == ".hosts") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 9u);
    ExpectSameAsModel(files);
}

TEST(HostsMerge, WritesTheModelsBytesForGeneratedLists) {
    const TTempFolder folder;
    // A fixed seed makes the lists repeatable. LF and CR LF lists are mixed.
    std::mt19937 random(11);
    ExpectSameAsModel({folder.Write("one", Joined(GeneratedList(random, 3000))),
                       folder.Write("two", CrLfJoined(GeneratedList(random, 3000))),
                       folder.Write("three", Joined(GeneratedList(random, 3000)))});
}

// With an odd number of lists the longest one of a mebibyte or more is parsed in two parts, cut
// at a line's start: a marked CR LF list shows nothing lost, doubled or misread at the cut.
TEST(HostsMerge, WritesTheModelsBytesWhenALongListIsParsedInTwo) {
    const TTempFolder folder;
    std::mt19937 random(12);
    // 45000 CR LF lines behind a UTF-8 mark exceed one mebibyte, as the next line asserts. Three
    // inputs in total give the odd count that the case needs.
    const std::string longList = "\xEF\xBB\xBF" + CrLfJoined(GeneratedList(random, 45000));
    ASSERT_GT(longList.size(), std::size_t{1} << 20);
    ExpectSameAsModel({folder.Write("long", longList), folder.Write("one", Joined(GeneratedList(random, 2000))),
                       folder.Write("two", CrLfJoined(GeneratedList(random, 2000)))});
}

TEST(HostsMerge, WritesTheModelsBytesForAHostileList) {
    const TTempFolder folder;
    std::vector<std::string> utf16Lines = {"0.0.0.0 wide.example", "0.0.0.0 ads.example.com", "# wide note",
                                           "0.0.0.0 Tab.example"};
    // Beside the hostile lines, the inputs hold a UTF-16LE list with a mark, a lone \xE9 byte that
    // is not valid UTF-8, a marked file with a U+2028 line, and an empty file.
    ExpectSameAsModel({folder.Write("hostile", CrLfJoined(kHostileLines)),
                       folder.Write("utf16", Utf16LEWithMark(CrLfJoined(utf16Lines))),
                       folder.Write("latin1", "0.0.0.0 caf\xE9.example\n0.0.0.0 plain.example\n0.0.0.0 n1.example\n"),
                       folder.Write("marked", "\xEF\xBB\xBF" "0.0.0.0 marked.example\n\xE2\x80\xA8\n"),
                       folder.Write("empty", "")});
}

// The table of names is sized by an estimate of the distinct names that reads the top bits of
// their hash codes. Names whose codes all share those bits look like one name to it: the table
// must grow as it fills, and still keep every name once.
TEST(HostsMerge, WritesTheModelsBytesWhenTheNamesFoolTheTablesEstimate) {
    std::vector<std::string> names;
    // Keeps only names whose hash code, shifted right by 22, is zero, so few candidates qualify.
    // The loop runs until 600 are found.
    for (std::size_t i = 0; names.size() < 600; ++i) {
        std::string name = "crowd" + std::to_string(i) + ".example";
        if (MurmurHash2(name.data(), name.size()) >> 22 == 0) names.push_back(std::move(name));
    }
    std::vector<std::string> first, second;
    for (std::size_t i = 0; i < names.size(); ++i) {
        first.push_back("0.0.0.0 " + names[i]);
        // The second list holds two names in every three, 400 in all, in reverse order with
        // alternating addresses, so each of them is a duplicate of the first list.
        if (i % 3 != 0) second.push_back((i % 2 ? "127.0.0.1 " : "0.0.0.0 ") + names[names.size() - 1 - i]);
    }
    const TTempFolder folder;
    ExpectSameAsModel({folder.Write("first", Joined(first)), folder.Write("second", Joined(second))});
}

// The current hosts file as the update installer finds it: every shape a user's file may hold.
const std::vector<std::string> kCurrentLines = {
    "# my hosts file",
    "",
    "0.0.0.0 first.example",
    "10.0.0.5 nas.lan # mine",
    "127.0.0.1 localhost",
    "   ",
    "::1 localhost ip6-localhost ip6-loopback",
    "127.0.0.1 localhost # a second one",
    "1.2.3.4 hijacked.example",
    "#0.0.0.0 disabled.example",
    "#127.0.0.1 localhost",
    "not-an-address here",
    "0.0.0.0 bad_name!.example ok.example",
    "0.0.0.0 Host1.example dup.example ads.example.com",
    "127.0.1.1 testbox",
    "fe80::1 ll.example",
    "0.0.0.0 # only a note",
    "domain-only.example",
    "127.0.0.1 localhost.localdomain",
    "0.0.0.0 n1.example",
    "# the end",
};

// The installer's option sets: sources with filters of their own over the current file (merge)
// or over the system's lines (replace), addresses replaced only in the sources, the localhost
// entries ensured, domain lines left as they are.
const TOptionCase kInstallerCases[] = {
    {"merge", {.DomainLines = false, .EnsureLocalhost = true, .LocalhostIPv6 = true}, false},
    {"merge, replaced address, packed, exclusions",
     {.DomainLines = false, .Address = "127.0.0.2", .ReplacedAddress = "0.0.0.0", .HostNamesPerLine = 9,
      .EnsureLocalhost = true, .LocalhostIPv6 = true},
     true},
    {"merge without IPv6, replaced IPv6 address, packed in fours",
     {.DomainLines = false, .Address = "0.0.0.0", .ReplacedAddress = "0:0::0", .HostNamesPerLine = 4,
      .EnsureLocalhost = true},
     false},
};

TEST(HostsMerge, WritesTheModelsBytesForTheInstallersOptions) {
    const TTempFolder folder;
    std::mt19937 random(17);
    const std::vector<std::string> utf16Lines = {"0.0.0.0 wide.example", "# wide note", ":: six.example"};
    // Each source carries its own import filters, except the hostile list, which uses the default
    // ones.
    const std::vector<THostsMergeInput> sources = {
        {.Path = folder.Write("one", Joined(GeneratedList(random, 2000))), .Filters = THostsImportFilters{true, true, true}},
        {.Path = folder.Write("two", CrLfJoined(GeneratedList(random, 2000))),
         .Filters = THostsImportFilters{false, true, false}},
        {.Path = folder.Write("hostile", CrLfJoined(kHostileLines))},
        {.Path = folder.Write("utf16", Utf16LEWithMark(CrLfJoined(utf16Lines))),
         .Filters = THostsImportFilters{true, false, false}},
    };
    // Four current files: the full one, two with localhost entries in different orders, and one
    // with no entries at all.
    const std::vector<std::vector<std::string>> currents = {
        kCurrentLines,
        {"127.0.0.1 localhost", "::1 localhost", "0.0.0.0 n1.example"},
        {"0.0.0.0 first.example", "::1 localhost", "127.0.0.1 localhost"},
        {"# nothing but a note"},
    };
    for (const auto& current : currents) {
        SCOPED_TRACE(current.front());
        // The current file comes first, as bytes in memory marked AsItStands, followed by all the
        // sources.
        std::vector<THostsMergeInput> inputs = {{.Bytes = CrLfJoined(current), .AsItStands = true}};
        inputs.insert(inputs.end(), sources.begin(), sources.end());
        ExpectSameAsModel(inputs, {std::begin(kInstallerCases), std::end(kInstallerCases)});
    }
    // A replacement without the system's lines.
    ExpectSameAsModel(sources, {std::begin(kInstallerCases), std::end(kInstallerCases)});
    // The current file alone, its localhost entry after a long note: the text is built in pieces,
    // and the entry ensured after that one falls into a later piece.
    std::vector<std::string> noted(40, "# a long note");
    // Forty notes and then the localhost entry, 41 CR LF lines in all.
    noted.push_back("127.0.0.1 localhost");
    ExpectSameAsModel({{.Bytes = CrLfJoined(noted), .AsItStands = true}},
                      {std::begin(kInstallerCases), std::end(kInstallerCases)});
}

TEST(HostsMerge, DomainLinesAndTheAddressOption) {
    const TTempFolder folder;
    const std::string list = folder.Write("list", "Ads.Example\n0 zero.example\n127.0.0.1 home.example\n"
                                                  "ads.example # again\n#0.0.0.0 off.example\n");
    const THostsMergeResult result = MergeHostsLists({{list, {}}}, {.Address = "0.0.0.0"});
    EXPECT_EQ(result.Text(),
              "0.0.0.0 ads.example\n0.0.0.0 zero.example\n0.0.0.0 home.example\n#0.0.0.0 off.example\n");
    EXPECT_EQ(result.NamesIn, 5u);
    EXPECT_EQ(result.Duplicates, 1u);
}

TEST(HostsMerge, AnInputThatIsNotReadWholeFailsTheMerge) {
    const TTempFolder folder;
    const std::string good = folder.Write("good", "0.0.0.0 a.example\n");
    // The length of 41 keeps the zero byte and the text after it.
    const std::string zero = folder.Write("zero", std::string("\xEF\xBB\xBF" "0.0.0.0 a.example\n0.0.0.0 b\0.example\n", 41));
    const struct {
        std::vector<THostsMergeInput> Inputs;
        std::size_t Failed;
        const char* Failure;
    } cases[] = {
        {{{good, {}}, {folder.File("missing"), {}}}, 1, "no such file"},
        {{{zero, {}}, {good, {}}}, 0, "not a text file (a zero character ends the text early)"},
        {{{good, {}}, {folder.Path().string(), {}}}, 1, "not a regular file"},
        {{{{}, std::string("\xE9\0", 2)}}, 0, "not a text file (it holds a zero byte)"},
        // A list of a megabyte alone is parsed in two parts: what the second one meets fails it.
        {{{{}, "\xEF\xBB\xBF" + LongList(50000) + std::string("0.0.0.0 b\0.example\n", 19)}},
         0,
         "not a text file (a zero character ends the text early)"},
        {{{.Bytes = LongList(50000) + std::string(300, 'x') + "\n", .MaxLineLength = 200}},
         0,
         "a line too long for a hosts list"},
    };
    for (const auto& each : cases) {
        const THostsMergeResult result = MergeHostsLists(each.Inputs, {});
        ASSERT_TRUE(result.FailedInput);
        EXPECT_EQ(*result.FailedInput, each.Failed);
        EXPECT_EQ(result.Failure, each.Failure);
        EXPECT_TRUE(result.Text().empty());
    }
    // Bytes given without a final line end still come out ending in LF.
    EXPECT_EQ(MergeHostsLists({{{}, "0.0.0.0 given.example"}}, {}).Text(), "0.0.0.0 given.example\n");
}

}  // namespace
}  // namespace lodestar
