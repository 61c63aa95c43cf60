// One hosts line as the editor or a reader hands it to the model. The written form of the parsed
// line must parse back to the same line and the same written form; well-formed UTF-8 stays
// well-formed; an address taken as valid is one, with nothing hidden behind a zero byte.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/HostsItemList.h"
#include "core/HostsLine.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

std::vector<std::string> Names(const THostsLine& line) {
    std::vector<std::string> names;
    for (const THostName* name : line.HostNames()) names.emplace_back(name->GetHost());
    return names;
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    if (size == 0) return 0;
    // The first byte chooses the owner, whose mode decides how broken names are treated.
    const int owner = data[0] % 4;
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    // The readers split lines at CR and LF, so no line holds one.
    if (text.find_first_of("\r\n") != std::string_view::npos) return 0;

    std::optional<THostsItemList> list;
    if (owner < 3) list.emplace(static_cast<THostsItemListMode>(owner));
    THostsItemList* const ownerList = list ? &*list : nullptr;

    const THostsLine line(text, ownerList);
    const std::string written = line.ToString();
    const THostsLine again(written, ownerList);
    fuzz::RequireEqual(written, again.ToString(), "the written line reads back as written");
    fuzz::Require(again.IsComment() == line.IsComment() && again.IsEntry() == line.IsEntry(),
                  "the written line keeps its kind");
    fuzz::Require(Names(again) == Names(line), "the written line keeps its host names");
    fuzz::Require(written.find_first_of("\r\n") == std::string::npos, "a line is written as one line");
    if (IsValidUtf8(text)) {
        fuzz::Require(IsValidUtf8(written), "well-formed UTF-8 is written well-formed");
    }
    if (line.HasValidIP()) {
        const std::string& ip = line.GetIPAddr()->GetIP();
        // inet_pton stops at a zero byte; the text after it must not ride along.
        fuzz::Require(ip.find('\0') == std::string::npos && IsValidHostsIP(ip), "an address taken as valid is valid");
    }
    return 0;
}
