#pragma once
// Address steps that the importer and the update installer run over a merged list: giving the
// entries of the blocking address another one, making sure local names still resolve, and
// telling the lines a replacement keeps.

#include <cstdint>
#include <string_view>

#include "core/HostsItemList.h"

namespace lodestar {

// Every entry (active or disabled) whose address equals AOld as parsed (so "::" is "0:0::0") and
// that names no localhost gets ANew, on the lines stamped AFromTag or later (a merge touches only
// what the imported files or sources brought). False, changing nothing, unless both texts are
// addresses; true otherwise, even when no line changed.
bool ReplaceIPs(THostsItemList& AList, std::string_view AOld, std::string_view ANew, std::int32_t AFromTag);

// A system that resolves "localhost" only through the hosts file must find it there: without an
// active entry at 127.0.0.1 naming "localhost" (another loopback address or name does not count),
// "127.0.0.1 localhost" goes first; with AIPv6 and without such an entry at ::1, "::1 localhost"
// follows the IPv4 localhost entry. Returns how many entries were added.
int EnsureLocalhostEntries(THostsItemList& AList, bool AIPv6);

// A line of the system's own that a replacement keeps: an active entry naming localhost, an
// "ip6-" name or this machine's name (AMachineName, any case; empty for none).
bool IsSystemLine(const THostsLine& ALine, std::string_view AMachineName);

}  // namespace lodestar
