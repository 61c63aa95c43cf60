#include "lib/archive/HostsMember.h"

#include "lib/base/TextUtils.h"

namespace lodestar {

std::optional<std::size_t> FindHostsMember(const std::vector<TArchiveMember>& AMembers, std::string_view AName) {
    std::optional<std::size_t> hostsTxt;
    for (std::size_t index = 0; index < AMembers.size(); ++index) {
        const TArchiveMember& member = AMembers[index];
        if (!member.Regular) continue;
        if (!AName.empty()) {
            if (EqualsIgnoringAsciiCase(member.Name, AName)) return index;
        } else if (EqualsIgnoringAsciiCase(member.Name, "hosts")) {
            return index;
        } else if (EqualsIgnoringAsciiCase(member.Name, "hosts.txt")) {
            hostsTxt = index;
        }
    }
    return hostsTxt;
}

}  // namespace lodestar
