/*
 * Checks two hash entry points against fixed expected values: HashUtf16LE, which takes UTF-8 text
 * and is compared as a signed 32-bit number, and MurmurHash2, which takes a byte pointer and a
 * length and is compared as unsigned.
 */
#include "lib/base/MurmurHash2.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lodestar {
namespace {

// Known answers from an independent implementation over the UTF-16LE bytes.
TEST(MurmurHash2, KnownAnswers) {
    struct Case {
        const char* utf8;
        std::int32_t hash;
    } cases[] = {
        {"", 0},
        {"a", -2034779660},
        {"ab", 1887117597},
        {"abc", 492283270},
        {"localhost", -937002907},
        {"ads.example.com", -1376979706},
        {"m\u00FCnchen.example", 83769792},
        {"\U0001F600x", 1254691520},
    };
    // Streaming the input text names any failing case.
    for (const auto& c : cases) EXPECT_EQ(HashUtf16LE(c.utf8), c.hash) << c.utf8;
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(MurmurHash2(fox, std::strlen(fox)), 556214736u);
}

}  // namespace
}  // namespace lodestar
