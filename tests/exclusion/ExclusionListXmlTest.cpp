/*
 * Checks TExclusionList::LoadFromStream and SaveToStream on the XML form. The form needs an
 * ExclusionList root with a Rules element directly under it, holding Rule elements whose type
 * attribute picks wildcard or PCRE. Each table case loads one document into an empty list, then
 * compares the return value and the Forms of the rules. Two more tests show that loading appends
 * to the rules already held and that a saved list loads back to the same rules.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionListForms.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

// FLoads is the expected return value of LoadFromStream. FRules is the expected Forms of the list
// afterwards.
struct TXmlCase {
    std::string FName;
    std::string FDocument;
    bool FLoads;
    std::vector<std::string> FRules;
};

TEST(ExclusionListXml, LoadsDocuments) {
    // The type attribute ignores letter case, and a missing or blank type means wildcard. Rule
    // element names also ignore case, while ExclusionList and Rules must match exactly. Unknown
    // types, invalid rules, empty Rule elements and other elements are skipped. An expression is
    // compiled before trimming, so " (*UTF)x" fails while " y " becomes "y". Rules written with
    // entity references give nothing.
    const TXmlCase cases[] = {
        {"all kinds",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ExclusionList version=\"3.0\"><Rules>"
         "<Rule>ads.example</Rule><Rule type=\"WLDC\">*.ads.example</Rule><Rule type=\" \">ads.*</Rule>"
         "<Rule type=\"PCRE\">^ad[0-9]</Rule><Rule "
         "type=\"pcre\"><![CDATA[^x<y]]></Rule></Rules></ExclusionList>",
         true,
         {"ads.example", "*.ads.example", "ads.*", "pcre:^ad[0-9]", "pcre:^x<y"}},
        {"skips what is not a rule",
         "<ExclusionList><Rules><Rule type=\"other\">a.example</Rule><Rule>a*b</Rule><Rule "
         "type=\"pcre\">(</Rule>"
         "<Rule/><Comment>b.example</Comment><!-- c.example --><RULE>d.example</RULE><rule>e.example</rule>"
         "</Rules></ExclusionList>",
         true,
         {"d.example", "e.example"}},
        {"expression must compile before it is trimmed",
         "<ExclusionList><Rules><Rule type=\"pcre\"> (*UTF)x</Rule><Rule type=\"pcre\"> y </Rule></Rules>"
         "</ExclusionList>",
         true,
         {"pcre:y"}},
        {"rules without rule elements", "<ExclusionList version=\"9\"><Rules/></ExclusionList>", true, {}},
        {"UTF-16 with byte-order mark",
         Utf16LEWithMark("<?xml version=\"1.0\" encoding=\"utf-16\"?><ExclusionList><Rules><Rule>u.example"
                         "</Rule></Rules></ExclusionList>"),
         true,
         {"u.example"}},
        {"wrong root", "<Exclusions><Rules><Rule>a.example</Rule></Rules></Exclusions>", false, {}},
        {"root in other letter case",
         "<exclusionlist><Rules><Rule>a.example</Rule></Rules></exclusionlist>",
         false,
         {}},
        {"missing Rules", "<ExclusionList><Rule>a.example</Rule></ExclusionList>", false, {}},
        {"Rules in other letter case",
         "<ExclusionList><rules><Rule>a.example</Rule></rules></ExclusionList>",
         false,
         {}},
        {"Rules not directly under the root",
         "<ExclusionList><Group><Rules><Rule>a.example</Rule></Rules></Group></ExclusionList>",
         false,
         {}},
        {"empty", "", false, {}},
        {"not XML", "ads.example\n*.ads.example\n", false, {}},
        {"broken XML", "<ExclusionList><Rules><Rule>a.example</Rule></Rules>", false, {}},
        {"entities are not expanded",
         "<!DOCTYPE ExclusionList [<!ENTITY rule \"x.example\"><!ENTITY ext SYSTEM "
         "\"file:///etc/hostname\">]>"
         "<ExclusionList><Rules><Rule>&rule;</Rule><Rule>&ext;</Rule><Rule>&amp;</Rule><Rule>y.example</Rule>"
         "</Rules></ExclusionList>",
         true,
         {"y.example"}},
    };
    // A new empty list and a new stream for each case.
    for (const TXmlCase& c : cases) {
        TExclusionList list;
        std::istringstream stream(c.FDocument);
        EXPECT_EQ(list.LoadFromStream(stream), c.FLoads) << c.FName;
        EXPECT_EQ(Forms(list), c.FRules) << c.FName;
    }
}

TEST(ExclusionListXml, LoadingAppendsToTheRulesAlreadyThere) {
    TExclusionList list;
    list.AddExclusion("first.example", eifWildcard);
    std::istringstream stream("<ExclusionList><Rules><Rule>second.example</Rule></Rules></ExclusionList>");
    ASSERT_TRUE(list.LoadFromStream(stream));
    // The earlier rule stays first and the loaded one follows it.
    EXPECT_EQ(Forms(list), (std::vector<std::string>{"first.example", "second.example"}));
}

TEST(ExclusionListXml, SavesWhatItLoads) {
    TExclusionList list;
    for (const char* rule : {"ads.example", "*.ads.example", "ads.*", "*track*"})
        list.AddExclusion(rule, eifWildcard);
    // The expression holds all five XML special characters, so the round trip checks that they are
    // escaped and restored.
    list.AddExclusion("^a<b&c>\"d'\\.", eifPcre);
    std::ostringstream saved;
    ASSERT_TRUE(list.SaveToStream(saved));
    const std::string xml = saved.str();
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << xml;
    EXPECT_NE(xml.find("<ExclusionList version=\"3.0\">"), std::string::npos) << xml;
    // Wildcard rules are saved without a type attribute, and expressions with type="pcre".
    EXPECT_NE(xml.find("<Rule>*.ads.example</Rule>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Rule type=\"pcre\">"), std::string::npos) << xml;

    TExclusionList loaded;
    std::istringstream stream(xml);
    ASSERT_TRUE(loaded.LoadFromStream(stream));
    EXPECT_EQ(Forms(loaded), Forms(list));
}

}  // namespace
}  // namespace lodestar
