// A whole hosts file as bytes, the way a downloaded list or an imported file reaches the model:
// the text reader detects its encoding, the default reader fills an item list (in the normal
// mode and in the scanner's fix mode), the writer writes it back in the encoding it was read in. That text must read again as the same lines and write
// the same bytes, also when the editor has moved the last line to the top (a first line must
// never turn into a byte order mark).

#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "core/HostsItemList.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

struct TLoaded {
    bool Completed = false;
    std::optional<TFileEncoding> Encoding;
};

TLoaded Load(std::string_view bytes, THostsItemList& list) {
    std::istringstream stream{std::string(bytes)};
    THostsFileDefaultReader reader(&list);
    const bool completed = reader.LoadFromStream(stream);
    return {completed, reader.GetEncoding()};
}

std::string Write(const THostsItemList& list, TFileEncoding encoding) {
    // Only the line break of the platform is asked for; nothing touches a file.
    static const TPlatform platform = [] {
        TPlatform only;
        only.HostsLocation = MakeLinuxHostsLocation("/nonexistent");
        return only;
    }();
    std::ostringstream stream;
    THostsFileWriter(platform, &list).SaveToStream(stream, encoding);
    return stream.str();
}

std::vector<std::string> Lines(const THostsItemList& list) {
    std::vector<std::string> lines;
    for (const THostsLine* line : list) lines.push_back(line->ToString());
    return lines;
}

// The written text of `list` reads back as the same lines, and those write the same bytes.
void RequireRoundTrip(const THostsItemList& list, TFileEncoding encoding, const char* what) {
    const std::string written = Write(list, encoding);
    THostsItemList again(list.GetMode());
    const TLoaded loaded = Load(written, again);
    fuzz::Require(loaded.Completed || list.CountItems() == 0, what);
    fuzz::Require(Lines(again) == Lines(list), what);
    fuzz::RequireEqual(Write(again, loaded.Encoding.value_or(encoding)), written, what);
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    // Fix mode writes broken lines as they stand instead of as comments.
    for (const THostsItemListMode mode : {hlmNormal, hlmFix}) {
        THostsItemList list(mode);
        const TLoaded loaded = Load(fuzz::AsText(data, size), list);
        // A list that was not read whole is never written back.
        if (!loaded.Completed || !loaded.Encoding) return 0;
        RequireRoundTrip(list, *loaded.Encoding, "the written file reads back as the same lines");
        if (list.CountItems() > 1) {
            list.Move(list.GetLastLine(), list.GetFirstLine(), false);
            RequireRoundTrip(list, *loaded.Encoding, "a line moved to the top reads back as the same lines");
        }
    }
    return 0;
}
