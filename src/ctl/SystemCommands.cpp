// Commands about the system around the hosts file: flushing the caches in front of it.

#include "ctl/CtlCommand.h"
#include "ctl/LodestarCtl.h"

namespace lodestar {
namespace {

int FlushDns(const TCtlCommand& command, const TCtlContext& context) {
    if (!context.Words.empty()) return CtlUsageError(command, "unexpected argument \"" + context.Words.front() + "\"", context.Err);
    if (!context.Platform.DnsCacheFlusher) {
        context.Err << "lodestarctl flush-dns: this system offers no DNS cache flush\n";
        return cecInputOutput;
    }
    // Scripts cannot answer an authorisation prompt: a flush that needs one is refused.
    const TDnsCacheFlushResult result = context.Platform.DnsCacheFlusher->FlushDnsCaches(false);
    for (const std::string& line : result.Lines()) context.Out << line << '\n';
    return result.Succeeded() ? cecSuccess : cecInputOutput;
}

}  // namespace

std::vector<TCtlCommand> SystemCommands() {
    static const TCtlCommand flushDns{
        "flush-dns", "flush-dns", "flush every DNS cache that runs (systemd-resolved, nscd, dnsmasq)", "",
        [](const TCtlContext& context) { return FlushDns(flushDns, context); }};
    return {flushDns};
}

}  // namespace lodestar
