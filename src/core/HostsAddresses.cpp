#include "core/HostsAddresses.h"

#include <memory>

namespace lodestar {

bool ReplaceIPs(THostsItemList& AList, std::string_view AOld, std::string_view ANew, std::int32_t AFromTag) {
    if (!IsValidHostsIP(AOld) || !IsValidHostsIP(ANew)) return false;
    const std::shared_ptr<IHostsIP> oldIP = AList.GetIPManager()->AddIP(AOld, false);
    const std::shared_ptr<IHostsIP> newIP = AList.GetIPManager()->AddIP(ANew, false);
    for (THostsLine* line : AList) {
        if (line->GetTag() < AFromTag || !line->IsEntry() || line->HasLocalhost()) continue;
        if (line->GetIPAddr()->IsEqual(oldIP.get())) line->SetIP(newIP);
    }
    return true;
}

int EnsureLocalhostEntries(THostsItemList& AList, bool AIPv6) {
    const THostsLocalhostInfo info = AList.ContainsLocalhost();
    int added = 0;
    THostsLine* ipv4Line = nullptr;
    if (!info.ContainsIPv4) {
        ipv4Line = AList.AddLocalhost(ipv4)->GetOwner();
        ++added;
    }
    if (AIPv6 && !info.ContainsIPv6) {
        auto line = std::make_unique<THostsLine>(&AList);
        line->SetLine("::1", "localhost", "");
        if (!ipv4Line) {
            for (THostsLine* candidate : AList) {
                if (candidate->IsEntry() && !candidate->IsComment() && candidate->IsIPv4() &&
                    candidate->HasLocalhost()) {
                    ipv4Line = candidate;
                    break;
                }
            }
        }
        if (ipv4Line) {
            AList.InsertItemAfter(std::move(line), ipv4Line);
        } else {
            AList.InsertItemBefore(std::move(line), AList.GetFirstLine());
        }
        ++added;
    }
    return added;
}

}  // namespace lodestar
