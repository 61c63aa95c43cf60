#include "lib/text/Punycode.h"

#include <gtest/gtest.h>

#include <string>

namespace lodestar {
namespace {

TEST(Punycode, EncodesTheSampleStringsOfRfc3492) {
    struct Case {
        const char* sample;
        std::u32string input;
        const char* expected;
    } cases[] = {
        {"(A) Arabic (Egyptian)",
         U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A"
         U"\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},
        {"(B) Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
         "ihqwcrb4cv8a8dqg056pqjye"},
        {"(C) Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
         "ihqwctvzc91f659drss3x8bo0yb"},
        {"(D) Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
        {"(L) 3<nen>B<gumi><kinpachi><sensei>", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F",
         "3B-ww4c5e180e575a65lsy2b"},
        {"(S) -> $1.00 <-", U"-> $1.00 <-", "-> $1.00 <--"},
        {"a label of plain ASCII", U"abc", "abc-"},
        {"nothing", U"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(PunycodeEncode(c.input), c.expected);
    }
}

TEST(Punycode, RefusesAnInputThatOverflows) {
    // Each insertion of U+10FFFF after 5000 basic code points moves delta past 32 bits.
    const std::u32string input = std::u32string(5000, U'a') + U'\U0010FFFF';
    EXPECT_EQ(PunycodeEncode(input), std::nullopt);
    const std::string label = std::string(5000, 'a') + "\xF4\x8F\xBF\xBF";
    EXPECT_EQ(HostNameToASCII(label + ".example"), label + ".example");
}

TEST(Punycode, HostNameToASCIIEncodesEachInternationalLabel) {
    struct Case {
        const char* host;
        const char* expected;
    } cases[] = {
        {"münchen", "xn--mnchen-3ya"},
        {"münchen.example", "xn--mnchen-3ya.example"},
        {"www.bücher.münchen.de", "www.xn--bcher-kva.xn--mnchen-3ya.de"},
        {"ü.", "xn--tda."},
        {"plain.example", "plain.example"},
        {"..", ".."},
        {"", ""},
        {"\xFF"
         "bad.münchen",
         "\xFF"
         "bad.xn--mnchen-3ya"},         // malformed UTF-8 stays as it is
        {"MÜNCHEN", "xn--MNCHEN-psa"},  // no case folding
    };
    for (const auto& c : cases) EXPECT_EQ(HostNameToASCII(c.host), c.expected) << c.host;
}

}  // namespace
}  // namespace lodestar
