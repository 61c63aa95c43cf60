#pragma once
// An exclusion list compiled for a pass over many host names: one call answers whether any
// rule of the list names a host name, with the same answer as trying the rules one by one
// (IExclusionList::Match), but in time that hardly grows with the number of wildcard rules.
// Plain rules sit in a hash set, "*text" and "text*" rules are found by looking up the name's
// suffixes and prefixes of the lengths the rules have, "*text*" rules by one multi-pattern
// search, and regular expressions are the rules' own compiled ones.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "exclusion/ExclusionList.h"
#include "exclusion/SubstringSet.h"

namespace lodestar {

class TExclusionMatcher {
  public:
    // A snapshot: later changes of AList do not reach the matcher.
    explicit TExclusionMatcher(const IExclusionList& AList);

    bool Matches(std::string_view AHost) const;

  private:
    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view AText) const { return std::hash<std::string_view>{}(AText); }
    };
    using TTextSet = std::unordered_set<std::string, TTextHash, std::equal_to<>>;

    // Texts looked up by the name's ends, with the distinct lengths to try in ascending order.
    struct TAffixSet {
        TTextSet FTexts;
        std::vector<std::size_t> FLengths;
        void Add(std::string AText);
        bool HasPrefixOf(std::string_view AName) const;
        bool HasSuffixOf(std::string_view AName) const;
    };

    TTextSet FExact;       // lower case
    TAffixSet FSuffixes;   // lower case
    TAffixSet FPrefixes;   // lower case
    TSubstringSet FParts;  // the texts of "*text*" rules
    std::vector<IExclusionItemPtr> FExpressions;
};

}  // namespace lodestar
