#pragma once
// An exclusion list compiled for a pass over many host names: one call answers whether any
// rule of the list names a host name, with the same answer as trying the rules one by one
// (IExclusionList::Match), but in time that hardly grows with the number of wildcard rules.
// Plain rules sit in a hash set, "*text" and "text*" rules are found by looking up the name's
// suffixes and prefixes of the lengths the rules have, "*text*" rules by one multi-pattern
// search, and regular expressions are the rules' own compiled ones.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionRegex.h"
#include "exclusion/SubstringSet.h"

namespace lodestar {

class TExclusionMatcher {
  public:
    // A snapshot: later changes of AList do not reach the matcher.
    explicit TExclusionMatcher(const IExclusionList& AList);

    bool Matches(std::string_view AHost) const;

  private:
    void CombineExpressions(const std::vector<IExclusionItemPtr>& AExpressions);
    bool MatchesExpression(std::string_view AHost) const;

    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view AText) const { return std::hash<std::string_view>{}(AText); }
    };
    using TTextSet = std::unordered_set<std::string, TTextHash, std::equal_to<>>;

    // Texts looked up by the name's ends: a trie walked from one end of the name, so that all
    // texts are tried in one walk whatever their lengths.
    class TAffixTrie {
      public:
        explicit TAffixTrie(bool AFromEnd) : FFromEnd(AFromEnd), FNodes(1) {}
        void Add(std::string_view AText);
        bool HasAffixOf(std::string_view AName) const;

      private:
        struct TNode {
            std::vector<std::pair<char, std::uint32_t>> FChildren;
            bool FTerminal = false;
        };
        std::uint32_t Child(std::uint32_t ANode, char AChar) const;

        bool FFromEnd;
        std::vector<TNode> FNodes;
    };

    TTextSet FExact;              // lower case
    TAffixTrie FSuffixes{true};   // lower case
    TAffixTrie FPrefixes{false};  // lower case
    TSubstringSet FParts;         // the texts of "*text*" rules
    // Expressions that can share one alternation are matched in one go; the others, and all of
    // them when the shared match hits a limit, one by one.
    std::shared_ptr<const TExclusionRegex> FCombined;
    std::vector<IExclusionItemPtr> FCombinedExpressions;
    std::vector<IExclusionItemPtr> FSeparateExpressions;
};

}  // namespace lodestar
