/*
 * Checks ComputeHash against known digests and checks that ComputeHashOfPieces, which pulls its
 * input through a callback, gives the same digest when fed one byte per call.
 */
#include "lib/crypto/Hashes.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

TEST(Hashes, KnownAnswers) {
    struct TCase {
        THashAlgorithm Algorithm;
        std::string_view Input;
        std::string_view Hex;
    };
    const TCase cases[] = {
        {THashAlgorithm::haMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {THashAlgorithm::haMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {THashAlgorithm::haSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {THashAlgorithm::haSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // The state words little-endian, and the reference order that reverses each word.
        {THashAlgorithm::haTiger, "", "24f0130c63ac933216166e76b1bb925ff373de2d49584e7a"},
        {THashAlgorithm::haTiger, "abc", "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951"},
        {THashAlgorithm::haTiger1, "", "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"},
        {THashAlgorithm::haTiger1, "abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
    };
    for (const TCase& c : cases) {
        const auto digest = ComputeHash(c.Algorithm, c.Input);
        ASSERT_TRUE(digest) << c.Hex;
        EXPECT_EQ(HexText(*digest), c.Hex);
        // The same bytes a byte at a time.
        std::string_view rest = c.Input;
        // Each call returns the next byte, then an empty view once rest is used up; the loop
        // relies on that empty view to end, and for empty input it is the very first answer.
        const auto pieces = ComputeHashOfPieces(c.Algorithm, [&rest] {
            const std::string_view piece = rest.substr(0, 1);
            rest.remove_prefix(piece.size());
            return piece;
        });
        ASSERT_TRUE(pieces) << c.Hex;
        EXPECT_EQ(HexText(*pieces), c.Hex);
    }
}

}  // namespace
}  // namespace lodestar
