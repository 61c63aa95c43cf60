#include "lib/text/TextAsciiRuns.h"

#include <gtest/gtest.h>

#include <string>

namespace lodestar {
namespace {

// Every byte value at every place of a run longer than two words, from a start that is not word
// aligned, and once more with a zero byte ending the text.
TEST(TextAsciiRunsTest, StopsAtTheFirstByteOutsideTheRun) {
    for (const unsigned char lowest : {0x01, 0x0E}) {
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            const bool inRun = byte >= lowest && byte <= 0x7F;
            for (std::size_t place = 1; place < 20; ++place) {
                SCOPED_TRACE(::testing::Message()
                             << "lowest " << int{lowest} << ", byte " << value << ", place " << place);
                std::string bytes(20, 'a');
                bytes[place] = static_cast<char>(byte);
                EXPECT_EQ(SkipAsciiRun(bytes, 1, lowest), inRun ? bytes.size() : place);
                bytes += '\0';
                EXPECT_EQ(SkipAsciiRun(bytes, 1, lowest), inRun ? bytes.size() - 1 : place);
            }
        }
    }
    EXPECT_EQ(SkipAsciiRun("", 0, 0x01), 0u);
    EXPECT_EQ(SkipAsciiRun("ab", 2, 0x01), 2u);
}

}  // namespace
}  // namespace lodestar
