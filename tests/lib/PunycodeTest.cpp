#include "lib/text/Punycode.h"

#include <gtest/gtest.h>

#include <string>

namespace lodestar {
namespace {

TEST(Punycode, HostNameToASCIIEncodesEachInternationalLabel) {
    struct Case {
        const char* host;
        const char* expected;
    } cases[] = {
        // The sample strings of RFC 3492, lower-cased as the mapping does.
        {"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "xn--ihqwcrb4cv8a8dqg056pqjye"},
        {"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587", "xn--ihqwctvzc91f659drss3x8bo0yb"},
        {"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "xn--proprostnemluvesky-uyb24dma41a"},
        {"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "xn--3b-ww4c5e180e575a65lsy2b"},
        {"münchen", "xn--mnchen-3ya"},
        {"münchen.example", "xn--mnchen-3ya.example"},
        {"www.bücher.münchen.de", "www.xn--bcher-kva.xn--mnchen-3ya.de"},
        // Browsers lower-case every letter, not only ASCII: the upper-case name is the same domain.
        {"MÜNCHEN.example", "xn--mnchen-3ya.example"},
        {"Bücher.Example", "xn--bcher-kva.example"},
        {"plain.example", "plain.example"},
        {"PLAIN.example", "PLAIN.example"},  // plain ASCII stays exactly as written
        {"..", ".."},
        {"", ""},
        {"\xFF"
         "bad.münchen",
         "\xFF"
         "bad.xn--mnchen-3ya"},  // malformed UTF-8 stays as it is
    };
    for (const auto& c : cases) EXPECT_EQ(HostNameToASCII(c.host), c.expected) << c.host;
}

TEST(Punycode, ALabelThatCannotBeEncodedStays) {
    // A label longer than 63 characters is no domain label.
    const std::string label = std::string(5000, 'a') + "\xF4\x8F\xBF\xBF";
    EXPECT_EQ(HostNameToASCII(label + ".münchen"), label + ".xn--mnchen-3ya");
    const std::string zero("a\0\xC3\xBC", 4);
    EXPECT_EQ(HostNameToASCII(zero), zero);
}

}  // namespace
}  // namespace lodestar
