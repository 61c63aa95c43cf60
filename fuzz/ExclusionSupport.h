#pragma once
// What the exclusion list targets share: a list's rules as comparable values and the XML round
// trip every loaded list must survive.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "exclusion/ExclusionList.h"

namespace lodestar::fuzz {

inline std::vector<std::pair<int, std::string>> Rules(const IExclusionList& list) {
    std::vector<std::pair<int, std::string>> rules;
    for (const IExclusionItemPtr& item : list.GetEnumerator()) rules.emplace_back(item->GetItemFormat(), item->AsString());
    return rules;
}

// The XML form of `list` loads as the same rules, and they save the same text.
inline void RequireXmlRoundTrip(const IExclusionList& list) {
    std::ostringstream saved;
    Require(list.SaveToStream(saved), "the list saves");
    TExclusionList again;
    std::istringstream input(saved.str());
    Require(again.LoadFromStream(input), "the saved list loads");
    if (Rules(again) != Rules(list)) {
        for (std::size_t i = 0; i < list.GetEnumerator().size(); ++i) {
            const std::string reread = i < again.GetEnumerator().size() ? again.GetItems(static_cast<int>(i))->AsString() : "";
            if (reread != list.GetItems(static_cast<int>(i))->AsString()) {
                Fail("a saved rule reads back as written", list.GetItems(static_cast<int>(i))->AsString(), reread);
            }
        }
        Fail("the saved list reads back with its rules in their formats");
    }
    std::ostringstream savedAgain;
    again.SaveToStream(savedAgain);
    RequireEqual(savedAgain.str(), saved.str(), "the reloaded list saves the same text");
}

}  // namespace lodestar::fuzz
