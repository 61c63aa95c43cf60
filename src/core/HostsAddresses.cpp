/*
 * Runs address steps over a merged hosts item list: swapping one address for another on the lines
 * from a tag on, adding missing localhost entries, and spotting lines a replacement keeps.
 * ReplaceIPs compares address objects from the list's IP manager, while LocalhostEntry parses each
 * candidate's address text again and compares flags and bytes. EnsureLocalhostEntries uses
 * LocalhostEntry before adding anything, and puts the IPv6 entry right after the IPv4 one it found
 * or added.
 */
#include "core/HostsAddresses.h"

#include <algorithm>
#include <memory>

#include "lib/base/TextUtils.h"

namespace lodestar {

bool ReplaceIPs(THostsItemList& AList, std::string_view AOld, std::string_view ANew, std::int32_t AFromTag) {
    if (!IsValidHostsIP(AOld) || !IsValidHostsIP(ANew)) return false;
    // Both texts become address objects of the list's manager, so one IsEqual per line decides a
    // match and every changed line shares newIP.
    const std::shared_ptr<IHostsIP> oldIP = AList.GetIPManager()->AddIP(AOld, false);
    const std::shared_ptr<IHostsIP> newIP = AList.GetIPManager()->AddIP(ANew, false);
    for (THostsLine* line : AList) {
        if (line->GetTag() < AFromTag || !line->IsEntry() || line->HasLocalhost()) continue;
        if (line->GetIPAddr()->IsEqual(oldIP.get())) line->SetIP(newIP);
    }
    return true;
}

namespace {

// The first active entry at the loopback address (compared as parsed) that names "localhost".
THostsLine* LocalhostEntry(THostsItemList& list, const TParsedHostsIP& loopback) {
    for (THostsLine* line : list) {
        // Only the few lines with a localhost name are worth parsing their address again.
        if (!line->IsEntry() || line->IsComment() || !line->HasLocalhost()) continue;
        const auto parsed = ParseHostsIP(line->GetIPAddr()->GetIP());
        if (!parsed || parsed->Flags != loopback.Flags || parsed->Bytes != loopback.Bytes) continue;
        for (const THostName* name : line->HostNames())
            if (EqualsIgnoringAsciiCase(name->GetHost(), "localhost")) return line;
    }
    return nullptr;
}

}  // namespace

int EnsureLocalhostEntries(THostsItemList& AList, bool AIPv6) {
    int added = 0;
    // The IPv4 line, found or added, is kept as the place the IPv6 entry goes after.
    THostsLine* ipv4Line = LocalhostEntry(AList, *ParseHostsIP("127.0.0.1"));
    if (!ipv4Line) {
        // AddLocalhost gives back a name; its owner is the new line.
        ipv4Line = AList.AddLocalhost(ipv4)->GetOwner();
        ++added;
    }
    if (AIPv6 && !LocalhostEntry(AList, *ParseHostsIP("::1"))) {
        auto line = std::make_unique<THostsLine>(&AList);
        line->SetLine("::1", "localhost", "");
        AList.InsertItemAfter(std::move(line), ipv4Line);
        ++added;
    }
    return added;
}

bool IsSystemLine(const THostsLine& ALine, std::string_view AMachineName) {
    if (!ALine.IsEntry() || ALine.IsComment()) return false;
    if (ALine.HasLocalhost()) return true;
    // Names are kept in lower case; a machine's name may come in any.
    return std::any_of(ALine.HostNames().begin(), ALine.HostNames().end(), [&](const THostName* name) {
        // Names are kept in lower case, so the "ip6-" prefix needs no case folding.
        return name->GetHost().starts_with("ip6-") ||
               (!AMachineName.empty() && EqualsIgnoringAsciiCase(name->GetHost(), AMachineName));
    });
}

}  // namespace lodestar
