/*
 * Tests for THostsLine and THostName. They cover parsing one hosts-file line into address, names
 * and comment, writing it back, and the flags a line derives from its names. Other tests cover
 * adding, removing, detaching and replacing names or the address. A table parses each text under a
 * normal list, a fix-mode list or no list, and checks that the written form reads back unchanged.
 * Further tests cover hostname validation and creation, and how SetIP keeps the owning list's IP
 * manager counts in step.
 */
#include "core/HostsLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/HostsItemList.h"

namespace lodestar {
namespace {

// Gives a line's hostnames in order as strings, so they can be compared with the expected vectors.
std::vector<std::string> Names(const THostsLine& line) {
    std::vector<std::string> names;
    for (const THostName* name : line.HostNames()) names.emplace_back(name->GetHost());
    return names;
}

// Selects the owner a case is parsed under: a normal list, an hlmFix list, or a null owner.
enum class Owner { Normal, Fix, None };

// Expected results per text. comment, entry and errors are IsComment, IsEntry and HasErrors, ip is
// the address text or empty with no address, commentText is GetComment and written is ToString.
struct LineCase {
    std::string text;
    Owner owner;
    bool comment;
    bool entry;
    bool errors;
    std::string ip;
    std::vector<std::string> names;
    std::string commentText;
    std::string written;
};

TEST(HostsLine, ParsesAndWritesBack) {
    using N = std::vector<std::string>;
    // Cases to note: "#" directly before an address makes a disabled entry, while "# " or "#\t"
    // makes a plain comment whose text is all that follows the first "#". Blank runs, including
    // no-break and em spaces, split names and are written as one space. A blank trailing comment
    // is dropped, and repeated names are kept.
    const LineCase cases[] = {
        {"127.0.0.1 localhost", Owner::Normal, false, true, false, "127.0.0.1", N{"localhost"}, "",
         "127.0.0.1 localhost"},
        {"127.0.0.1 LOCALHOST", Owner::Normal, false, true, false, "127.0.0.1", N{"localhost"}, "",
         "127.0.0.1 localhost"},
        {"#127.0.0.1 localhost", Owner::Normal, true, true, false, "127.0.0.1", N{"localhost"}, "",
         "#127.0.0.1 localhost"},
        {"# 127.0.0.1 localhost", Owner::Normal, true, false, false, "", N{}, " 127.0.0.1 localhost",
         "# 127.0.0.1 localhost"},
        {"#\t127.0.0.1 localhost", Owner::Normal, true, false, false, "", N{}, "\t127.0.0.1 localhost",
         "#\t127.0.0.1 localhost"},
        {"#Some words here", Owner::Normal, true, false, false, "", N{}, "Some words here",
         "#Some words here"},
        {"#127.0.0.1 is here", Owner::Normal, true, true, false, "127.0.0.1", N{"is", "here"}, "",
         "#127.0.0.1 is here"},
        {"######", Owner::Normal, true, false, false, "", N{}, "#####", "######"},
        {"##note", Owner::Normal, true, false, false, "", N{}, "#note", "##note"},
        {"# plain comment", Owner::Normal, true, false, false, "", N{}, " plain comment", "# plain comment"},
        {"0.0.0.0   ads.example \t tracker.example", Owner::Normal, false, true, false, "0.0.0.0",
         N{"ads.example", "tracker.example"}, "", "0.0.0.0 ads.example tracker.example"},
        {"0.0.0.0 a.example#note", Owner::Normal, false, true, false, "0.0.0.0", N{"a.example"}, "note",
         "0.0.0.0 a.example #note"},
        {"#0.0.0.0 a.example # note", Owner::Normal, true, true, false, "0.0.0.0", N{"a.example"}, " note",
         "#0.0.0.0 a.example # note"},
        {"0.0.0.0 host #   ", Owner::Normal, false, true, false, "0.0.0.0", N{"host"}, "", "0.0.0.0 host"},
        {"0.0.0.0 a b a", Owner::Normal, false, true, false, "0.0.0.0", N{"a", "b", "a"}, "",
         "0.0.0.0 a b a"},
        {"0.0.0.0 host\u00A0", Owner::Normal, false, true, false, "0.0.0.0", N{"host"}, "", "0.0.0.0 host"},
        {"0.0.0.0 a\u2003b", Owner::Normal, false, true, false, "0.0.0.0", N{"a", "b"}, "", "0.0.0.0 a b"},
        {"0.0.0.0 m\u00FCnchen.example", Owner::Normal, false, true, true, "0.0.0.0",
         N{"m\u00FCnchen.example"}, "", "0.0.0.0 m\u00FCnchen.example"},
        {"  \t ", Owner::Normal, false, false, false, "", N{}, "", ""},
        // Broken lines keep their text: a comment in normal lists, as they were elsewhere.
        {"foo bar", Owner::Normal, true, false, true, "", N{}, "foo bar", "#foo bar"},
        {"foo bar", Owner::Fix, false, false, true, "", N{}, "foo bar", "foo bar"},
        {"foo bar", Owner::None, false, false, true, "", N{}, "foo bar", "foo bar"},
        {"0.0.0.0 \x01 b", Owner::Normal, true, false, true, "", N{}, "0.0.0.0 \x01 b", "#0.0.0.0 \x01 b"},
        {"0.0.0.0 \x01 b", Owner::Fix, false, false, true, "", N{}, "0.0.0.0 \x01 b", "0.0.0.0 \x01 b"},
        {"#0.0.0.0 \x01 b", Owner::Normal, true, false, false, "", N{}, "0.0.0.0 \x01 b", "#0.0.0.0 \x01 b"},
        // An address without names keeps its address and its comment.
        {"1.2.3.4", Owner::Normal, false, false, true, "1.2.3.4", N{}, "", "1.2.3.4"},
        {"#1.2.3.4", Owner::Normal, true, false, false, "1.2.3.4", N{}, "", "#1.2.3.4"},
        {"0.0.0.0#note", Owner::Normal, false, false, true, "0.0.0.0", N{}, "note", "0.0.0.0 #note"},
        {"#0.0.0.0 #note", Owner::Normal, true, false, false, "0.0.0.0", N{}, "note", "#0.0.0.0 #note"},
    };
    // A non-ASCII name is kept but marked as an error. A broken text becomes "#"-prefixed comment
    // text in a normal list and stays as given under a fix list or no list. A bare address without
    // "#" is an error rather than an entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<THostsItemList> list;
        // For Owner::None the optional stays empty, so both lines below get a null owner.
        if (c.owner != Owner::None) list.emplace(c.owner == Owner::Fix ? hlmFix : hlmNormal);
        THostsLine line(c.text, list ? &*list : nullptr);
        EXPECT_EQ(line.IsComment(), c.comment);
        EXPECT_EQ(line.IsEntry(), c.entry);
        EXPECT_EQ(line.HasErrors(), c.errors);
        EXPECT_EQ(line.GetIPAddr() ? line.GetIPAddr()->GetIP() : "", c.ip);
        EXPECT_EQ(Names(line), c.names);
        EXPECT_EQ(line.GetComment(), c.commentText);
        EXPECT_EQ(line.ToString(), c.written);
        // What is written reads back as the same line.
        THostsLine again(line.ToString(), list ? &*list : nullptr);
        EXPECT_EQ(again.ToString(), c.written);
    }
}

TEST(HostsLine, FlagsOfParsedLines) {
    THostsItemList list;
    THostsLine localhost("127.0.0.1 localhost", &list);
    EXPECT_TRUE(localhost.HasLocalhost());
    EXPECT_TRUE(localhost.HasValidHostnames());
    // One valid and one invalid name give both HasValidHostnames and HasErrors.
    THostsLine mixed("0.0.0.0 good bad/name", &list);
    EXPECT_TRUE(mixed.HasValidHostnames());
    EXPECT_TRUE(mixed.HasErrors());
    THostsLine empty("", &list);
    EXPECT_TRUE(empty.IsEmpty());
    THostsLine hijack("1.2.3.4 bank.example", &list);
    EXPECT_TRUE(hijack.IsPossibleHijack());
    EXPECT_TRUE(hijack.IsIPv4());
    EXPECT_TRUE(THostsLine("::1 localhost", &list).IsIPv6());
}

TEST(HostsLine, FixModeAndSavedLineKeepTheText) {
    THostsItemList fix(hlmFix);
    // A fix list keeps the original text trimmed of surrounding blanks, and a normal list keeps
    // none. The constructor given true keeps it untrimmed even in a normal list.
    EXPECT_EQ(THostsLine("  0.0.0.0 a  ", &fix).GetOriginalLine(), "0.0.0.0 a");
    THostsItemList normal;
    EXPECT_EQ(THostsLine("  0.0.0.0 a  ", &normal).GetOriginalLine(), "");
    EXPECT_EQ(THostsLine("  0.0.0.0 a  ", true, &normal).GetOriginalLine(), "  0.0.0.0 a  ");
}

TEST(HostName, Validation) {
    const std::string label63(63, 'a');
    const std::string label64(64, 'a');
    // A 63-character label passes and a 64-character one fails in any position, as do 256
    // characters in all. A trailing dot, an underscore and a single letter pass, while an edge
    // hyphen, an empty label, "/" or "*" fail. Only the non-ASCII name sets idn, and it is still
    // invalid.
    struct Case {
        std::string name;
        bool valid;
        bool idn;
    } cases[] = {
        {"a.example", true, false},
        {"a.example.", true, false},
        {"under_score.example", true, false},
        {"x", true, false},
        {label63 + ".example", true, false},
        {"-a.example", false, false},
        {".a", false, false},
        {"a/b", false, false},
        {"a..b", false, false},
        {"a-", false, false},
        {"a.example/", false, false},
        {label64 + ".example", false, false},
        {"a." + label64, false, false},
        {"a." + label64 + ".b", false, false},
        {std::string(256, 'a'), false, false},
        {"m\u00FCnchen.example", false, true},
        {"a*b", false, false},
    };
    for (const auto& c : cases) {
        // idn is reset per case so a case that sets it cannot carry into the next.
        bool idn = false;
        EXPECT_EQ(IsValidHostName(c.name, &idn), c.valid) << c.name;
        EXPECT_EQ(idn, c.idn) << c.name;
    }
}

TEST(HostName, CreateTrimsLowersAndHashes) {
    // Create trims the blanks and lowers case, and the name "localhost" sets the localhost flag.
    // The test frees both names it creates with Destroy.
    THostName* name = THostName::Create("  LocalHost\t", nullptr);
    EXPECT_EQ(name->GetHost(), "localhost");
    EXPECT_TRUE(name->GetIsLocalhost());
    EXPECT_TRUE(THostName::CheckIsLocalhost(name));
    EXPECT_EQ(name->GetHashCode(), -937002907);
    EXPECT_TRUE(name->GetFlags() == THostNameFlags{hnfIsLocalhost});
    THostName* other = THostName::Create("a", nullptr);
    EXPECT_FALSE(name->SameHost(other));
    // Compare orders by hash code: -1 when the first hash is smaller, 1 otherwise, and 0 for the
    // same name.
    EXPECT_EQ(THostName::Compare(name, other), name->GetHashCode() < other->GetHashCode() ? -1 : 1);
    EXPECT_EQ(THostName::Compare(other, other), 0);
    THostName::Destroy(name);
    THostName::Destroy(other);
    // Control characters and a blank make Create throw invalid_argument instead of returning a
    // name.
    EXPECT_THROW(THostName::Create("\x01\x02 ", nullptr), std::invalid_argument);
}

TEST(HostsLine, HostNameOperations) {
    THostsItemList list;
    THostsLine line("0.0.0.0 a b a", &list);
    // AddHostname refuses a name already on the line regardless of case, a blank name and a
    // control character. "C.example  " is trimmed, lowered and appended.
    EXPECT_FALSE(line.AddHostname("A"));
    EXPECT_FALSE(line.AddHostname("   "));
    EXPECT_FALSE(line.AddHostname("\x01"));
    EXPECT_TRUE(line.AddHostname("C.example  "));
    EXPECT_EQ(line.HostnamesString(), "a b a c.example");
    // The repeated "a" from parsing stays and counts, although AddHostname would refuse it.
    EXPECT_EQ(line.CountHostnames(), 4);
    EXPECT_EQ(line.GetHostnameByIndex(3)->GetHost(), "c.example");
    // Index 4 is one past the last name and -1 is negative, so both give nullptr.
    EXPECT_EQ(line.GetHostnameByIndex(4), nullptr);
    EXPECT_EQ(line.GetHostnameByIndex(-1), nullptr);
    EXPECT_EQ(line.FindHost("B"), line.GetHostnameByIndex(1));
    EXPECT_EQ(line.GetHostnameByIndex(1)->PreviousHostName(), line.GetFirstHostName());
    EXPECT_EQ(line.GetFirstHostName()->PreviousHostName(), nullptr);
    EXPECT_EQ(line.GetLastHostName()->NextHostName(), nullptr);
    int valid = 0;
    int invalid = 0;
    // All four names are valid, so invalid stays 0.
    EXPECT_TRUE(line.CountHostNames(valid, invalid));
    EXPECT_EQ(valid, 4);
    EXPECT_EQ(invalid, 0);
}

// Removing names leaves flags that describe the names that remain.
TEST(HostsLine, FlagsFollowRemovedNames) {
    THostsItemList list;
    THostsLine line("127.0.0.1 localhost good bad/name", &list);
    // The result counts the localhost names removed, here 1, and the flag clears with it.
    EXPECT_EQ(line.DeleteLocalhost(), 1);
    EXPECT_FALSE(line.HasLocalhost());
    EXPECT_TRUE(line.HasValidHostnames());
    // Without "good" only the invalid name remains, so the line has no valid names but still has
    // errors.
    line.DeleteHost(line.FindHost("good"));
    EXPECT_FALSE(line.HasValidHostnames());
    EXPECT_TRUE(line.HasErrors());

    THostName* detached = line.FindHost("bad/name");
    // Detaching unlinks the name without freeing it: its owner becomes null and the line has none
    // left, so the test destroys it itself.
    line.DetachHostname(detached);
    EXPECT_EQ(detached->GetOwner(), nullptr);
    EXPECT_EQ(line.CountHostnames(), 0);
    THostName* fresh = THostName::Create("ok.example", nullptr);
    // Attaching sets the owner and recomputes the flags from the new name alone.
    line.AttachHostname(fresh);
    EXPECT_EQ(fresh->GetOwner(), &line);
    EXPECT_TRUE(line.HasValidHostnames());
    EXPECT_FALSE(line.HasErrors());
    THostName::Destroy(detached);
    line.ClearHostnames();
    EXPECT_FALSE(line.HasValidHostnames());
}

TEST(HostsLine, SetIPCountsOnlyRealChanges) {
    THostsItemList list;
    THostsLine* line = list.AddItem("0.0.0.0 a");
    auto& manager = *list.GetIPManager();
    const std::shared_ptr<IHostsIP> zeroHolder = line->GetIPAddr();
    const IHostsIP* zero = zeroHolder.get();
    EXPECT_FALSE(line->SetIP("0.0.0.0"));
    EXPECT_FALSE(line->SetIP("0"));
    EXPECT_FALSE(line->SetIP("not an address"));
    EXPECT_EQ(manager.FindRecord(zero)->GetRefCount(), 1);
    // This line was the record's only user, so the old record goes and the new address gets a
    // record counted once.
    EXPECT_TRUE(line->SetIP("1.2.3.4"));
    EXPECT_EQ(manager.FindRecord(zero), nullptr);
    EXPECT_EQ(manager.FindRecord(line->GetIPAddr().get())->GetRefCount(), 1);

    auto other = std::make_shared<THostsIP>();
    other->SetIP("1.2.3.4", false);
    // An object with the same value changes nothing. A different value makes the line adopt that
    // very object, registered once in the manager.
    EXPECT_FALSE(line->SetIP(other));
    other->SetIP("::1", false);
    EXPECT_TRUE(line->SetIP(other));
    EXPECT_EQ(line->GetIPAddr(), other);
    EXPECT_EQ(manager.CountRecords(), 1u);
    EXPECT_EQ(manager.FindRecord(other.get())->GetRefCount(), 1);
}

TEST(HostsLine, UpdateHostnamesSkipsNamesOfOtherEntries) {
    THostsItemList list;
    list.AddItem("0.0.0.0 a");
    THostsLine* line = list.AddItem("0.0.0.0 b");
    // "a" is held by the other entry and is skipped, so only "c" is set, and the call returns
    // true.
    EXPECT_TRUE(line->UpdateHostnames(" A c "));
    EXPECT_EQ(line->HostnamesString(), "c");
    // With every name skipped nothing changes, so the call returns false and the names stay.
    EXPECT_FALSE(line->UpdateHostnames("a"));
    EXPECT_EQ(line->HostnamesString(), "c");
    EXPECT_TRUE(line->UpdateHostnames("d e d"));  // a repeated last name does not undo the change
    EXPECT_EQ(line->HostnamesString(), "d e");
    // A comment line takes no names.
    EXPECT_FALSE(list.AddItem("# comment")->UpdateHostnames("x"));
}

TEST(HostsLine, SetLineDisableEnable) {
    THostsItemList list;
    // The line has an owner but no text yet.
    THostsLine line(&list);
    // Names are lowered and the repeated "a" is dropped, and a blank comment is not written.
    line.SetLine("0.0.0.0", std::vector<std::string>{"A", "b", "a"}, "  ");
    EXPECT_EQ(line.ToString(), "0.0.0.0 a b");
    // A single string of names works too, and the comment " note" is written after "#".
    line.SetLine("::1", "localhost", " note");
    EXPECT_EQ(line.ToString(), "::1 localhost # note");
    // Disable prefixes "#" to the whole written line, and Enable makes it an entry again. A plain
    // comment line stays a comment after Enable.
    line.Disable();
    EXPECT_EQ(line.ToString(), "#::1 localhost # note");
    line.Enable();
    EXPECT_FALSE(line.IsComment());
    THostsLine comment("# text", &list);
    comment.Enable();
    EXPECT_TRUE(comment.IsComment());
    line.SetLine(list.GetIPManager()->AddIP("1.2.3.4", false), "x", "");
    EXPECT_EQ(line.ToString(), "1.2.3.4 x");
    list.GetIPManager()->RemoveIP(line.GetIPAddr().get());
}

}  // namespace
}  // namespace lodestar
