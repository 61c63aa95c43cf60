#pragma once
// The name servers that resolv.conf lists, and what they say about systemd-resolved.

#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

// The "nameserver" addresses in order; comments (# or ;) and other options are skipped.
std::vector<std::string> ResolvConfNameServers(std::string_view AText);

// Whether the list sends every lookup to systemd-resolved's local stub: stopping resolved then
// stops all name resolution.
bool NamesResolvedStub(const std::vector<std::string>& AServers);

}  // namespace lodestar
