#include "exclusion/ExclusionMatcher.h"

#include <algorithm>

#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// The texts of the "*text*" rules.
std::vector<std::string> ContainedTexts(const IExclusionList& AList) {
    std::vector<std::string> texts;
    for (const IExclusionItemPtr& item : AList.GetEnumerator()) {
        if (item->GetItemType() == etWildcardBeginEnd) texts.push_back(item->GetExclusion());
    }
    return texts;
}

// Whether a pattern means the same inside "(?:...)|(?:...)" as on its own: no numbered or
// named references, no groups that number or name themselves differently, no verbs that
// cut other alternatives short, no quoting that could swallow the closing parenthesis.
bool CanShareAlternation(std::string_view APattern) {
    for (std::size_t i = 0; i + 1 < APattern.size(); ++i) {
        const char c = APattern[i];
        const char next = APattern[i + 1];
        if (c == '\\') {
            if ((next >= '0' && next <= '9') || next == 'g' || next == 'k' || next == 'Q' || next == 'E')
                return false;
            ++i;  // the escaped character
        } else if (c == '(' && (next == '*' || next == '?')) {
            if (next == '*') return false;
            const std::string_view rest = APattern.substr(i + 2);
            const bool plain = rest.starts_with(':') || rest.starts_with('=') || rest.starts_with('!') ||
                               rest.starts_with("<=") || rest.starts_with("<!");
            if (!plain) return false;
        }
    }
    return true;
}

}  // namespace

std::uint32_t TExclusionMatcher::TAffixTrie::Child(std::uint32_t ANode, char AChar) const {
    for (const auto& [c, child] : FNodes[ANode].FChildren) {
        if (c == AChar) return child;
    }
    return 0;  // the root is never a child
}

void TExclusionMatcher::TAffixTrie::Add(std::string_view AText) {
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = FFromEnd ? AText[AText.size() - 1 - i] : AText[i];
        std::uint32_t next = Child(node, c);
        if (next == 0) {
            next = static_cast<std::uint32_t>(FNodes.size());
            FNodes[node].FChildren.emplace_back(c, next);
            FNodes.emplace_back();
        }
        node = next;
    }
    FNodes[node].FTerminal = true;
}

bool TExclusionMatcher::TAffixTrie::HasAffixOf(std::string_view AName) const {
    std::uint32_t node = 0;
    if (FNodes[node].FTerminal) return true;  // an empty text is an affix of every name
    for (std::size_t i = 0; i < AName.size(); ++i) {
        node = Child(node, FFromEnd ? AName[AName.size() - 1 - i] : AName[i]);
        if (node == 0) return false;
        if (FNodes[node].FTerminal) return true;
    }
    return false;
}

TExclusionMatcher::TExclusionMatcher(const IExclusionList& AList) : FParts(ContainedTexts(AList)) {
    std::vector<IExclusionItemPtr> expressions;
    for (const IExclusionItemPtr& item : AList.GetEnumerator()) {
        const std::string text = AsciiLower(item->GetExclusion());
        if (text.empty()) continue;
        // A text with a leading dot also names the domain itself (see TExclusionItem::Matches).
        const bool dotted = text.front() == '.';
        switch (item->GetItemType()) {
            case etWildcardNone:
                FExact.insert(text);
                break;
            case etWildcardBegin:
                if (dotted) FExact.insert(text.substr(1));
                FSuffixes.Add(text);
                break;
            case etWildcardEnd:
                FPrefixes.Add(text);
                break;
            case etWildcardBeginEnd:
                if (dotted) FPrefixes.Add(text.substr(1));
                break;
            case etPcre:
                expressions.push_back(item);
                break;
        }
    }
    CombineExpressions(expressions);
}

void TExclusionMatcher::CombineExpressions(const std::vector<IExclusionItemPtr>& AExpressions) {
    std::string alternation;
    for (const IExclusionItemPtr& item : AExpressions) {
        if (!CanShareAlternation(item->GetExclusion())) {
            FSeparateExpressions.push_back(item);
            continue;
        }
        alternation += alternation.empty() ? "(?:" : "|(?:";
        alternation += item->GetExclusion();
        alternation += ')';
        FCombinedExpressions.push_back(item);
    }
    if (FCombinedExpressions.size() > 1) FCombined = TExclusionRegex::Compile(alternation);
    if (!FCombined) {
        FSeparateExpressions.insert(FSeparateExpressions.end(), FCombinedExpressions.begin(),
                                    FCombinedExpressions.end());
        FCombinedExpressions.clear();
    }
}

bool TExclusionMatcher::MatchesExpression(std::string_view AHost) const {
    const auto matches = [&](const IExclusionItemPtr& item) { return item->Matches(AHost); };
    if (FCombined) {
        // The combined expression settles "no match" for most names at once. A match, or a limit
        // it hit, is settled rule by rule: a runaway rule that hits its limit alone counts as no
        // match, and inside the alternation it could have run out of steps sooner or later than
        // alone, so only the rules alone give the answer every other path gives.
        if (FCombined->Test(AHost) != TExclusionRegex::rrNoMatch &&
            std::any_of(FCombinedExpressions.begin(), FCombinedExpressions.end(), matches))
            return true;
    }
    return std::any_of(FSeparateExpressions.begin(), FSeparateExpressions.end(), matches);
}

bool TExclusionMatcher::Matches(std::string_view AHost) const {
    if (AHost.empty()) return false;
    // Host names of the model are lower case already; only other callers pay for a copy.
    const bool lower = std::none_of(AHost.begin(), AHost.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const std::string lowered = lower ? std::string() : AsciiLower(AHost);
    const std::string_view host = lower ? AHost : std::string_view(lowered);
    return FExact.contains(host) || FSuffixes.HasAffixOf(host) || FPrefixes.HasAffixOf(host) ||
           FParts.FoundIn(host) || MatchesExpression(AHost);
}

}  // namespace lodestar
