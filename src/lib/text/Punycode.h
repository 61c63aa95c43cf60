#pragma once
// The ASCII form of international host names, which is how a name with characters outside
// ASCII is written into a hosts file and asked of a resolver.

#include <string>
#include <string_view>

namespace lodestar {

// A UTF-8 host name mapped as browsers map it (UTS #46: full lower-casing and normalisation)
// and each label that holds a character outside ASCII written as "xn--" and its Punycode form
// (RFC 3492). A name the mapping refuses as a whole is taken label by label: a label it refuses
// (malformed UTF-8, a character no domain may hold, a label too long) stays as it is. A name of
// plain ASCII stays exactly as it is.
std::string HostNameToASCII(std::string_view host);

}  // namespace lodestar
