#pragma once

#include <string>
#include <vector>

#include "exclusion/ExclusionList.h"

namespace lodestar {

// The rules of a list in order, expressions marked "pcre:", to compare whole lists in one check.
inline std::vector<std::string> Forms(const IExclusionList& AList) {
    std::vector<std::string> forms;
    for (const IExclusionItemPtr& item : AList.GetEnumerator()) {
        forms.push_back((item->GetItemFormat() == eifPcre ? "pcre:" : "") + item->AsString());
    }
    return forms;
}

}  // namespace lodestar
