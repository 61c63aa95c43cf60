#pragma once
// Punycode (RFC 3492) and the ASCII form of international host names, which is how a name
// with characters outside ASCII is written into a hosts file and asked of a resolver.

#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

// The Punycode form of a sequence of code points, without any prefix; nothing when the
// encoding overflows (the RFC's 32-bit arithmetic).
std::optional<std::string> PunycodeEncode(std::u32string_view input);

// A UTF-8 host name with each dot-separated label that holds a character outside ASCII
// replaced by "xn--" and its Punycode form. ASCII labels, and labels that cannot be encoded
// (malformed UTF-8, overflow), stay as they are. Letters are not case-folded.
std::string HostNameToASCII(std::string_view host);

}  // namespace lodestar
