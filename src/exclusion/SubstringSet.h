#pragma once
// A set of texts answering "does this name contain any of them" in one pass over the name,
// whatever the number of texts (an Aho-Corasick automaton). ASCII letter case is ignored.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

class TSubstringSet {
  public:
    explicit TSubstringSet(const std::vector<std::string>& AParts);

    bool FoundIn(std::string_view AText) const;

  private:
    // Few parts are quicker to look for one by one than through the automaton.
    static constexpr std::size_t kAutomatonThreshold = 8;

    void BuildAutomaton(const std::vector<std::string>& ALowerParts);

    std::vector<std::string> FParts;  // lower case, kept when there are few
    // The automaton: bytes fall into classes (one per byte the parts use, class 0 for all others),
    // and FNext[state * FClassCount + class] is the state after reading a byte of that class.
    std::array<std::uint8_t, 256> FClassOf{};
    std::size_t FClassCount = 1;
    std::vector<std::int32_t> FNext;
    std::vector<bool> FFinal;  // a part ends here or at one of the state's suffixes
};

}  // namespace lodestar
