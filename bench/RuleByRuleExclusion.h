#pragma once
// The straightforward way to apply an exclusion list: rule after rule over the whole hosts list
// (rules x names). It is the reference that the one-pass ProcessExclusionList is measured and
// checked against.

#include "core/HostsItemList.h"
#include "exclusion/ExclusionList.h"

namespace lodestar::bench {

inline int ProcessExclusionListRuleByRule(THostsItemList& hosts, const TExclusionList& list) {
    int removed = 0;
    for (int rule = 0; rule < list.Count() && hosts.CountItems() > 0; ++rule) {
        for (THostsLine* line : hosts) {
            if (!line->IsEntry()) continue;
            for (THostName* name : line->HostNames()) {
                if (!list.Match(rule, name->GetHost())) continue;
                hosts.DeleteHost(name);
                ++removed;
            }
        }
    }
    return removed;
}

}  // namespace lodestar::bench
