/*
 * Decides from the kind of hosts change whether DNS caches are flushed, then runs the flush either
 * at once or as a dispatched task. Both entry points go through WantedFlusher, so they decide
 * alike, and both do nothing when the platform offers no flusher.
 */
#include "settings/HostsChangeFlush.h"

#include "platform/DnsFlushWorker.h"

namespace lodestar {
namespace {

// The flusher when this change wants a flush, else null.
std::shared_ptr<IDnsCacheFlusher> WantedFlusher(ILodestarFactory& AFactory, THostsChange AChange, bool AOption) {
    if (!DnsFlushWanted(AChange, AFactory.GetSettings().Global(), AOption)) return nullptr;
    // Null when the platform has no flusher, which callers treat the same as no flush wanted.
    return AFactory.Platform().DnsCacheFlusher;
}

}  // namespace

bool DnsFlushWanted(THostsChange AChange, const TGlobalSettings& ASettings, bool AOption) {
    switch (AChange) {
        case THostsChange::hcRestored:
            return ASettings.FlushDNSAfterRestoreBackup();
        case THostsChange::hcUpdated:
        case THostsChange::hcImported:
            // Only these two kinds use AOption, so its default of true matters only here.
            return AOption;
        case THostsChange::hcSwitched:
        case THostsChange::hcSaved:
            return true;
    }
    // Reached only for a value outside the listed kinds, and such a change is flushed.
    return true;
}

std::optional<TDnsCacheFlushResult> FlushAfterHostsChange(ILodestarFactory& AFactory, THostsChange AChange,
                                                          bool AOption) {
    const auto flusher = WantedFlusher(AFactory, AChange, AOption);
    if (!flusher) return std::nullopt;
    return flusher->FlushDnsCaches(false);
}

std::unique_ptr<TTask> StartFlushAfterHostsChange(ILodestarFactory& AFactory, THostsChange AChange,
                                                  std::shared_ptr<ITaskDispatcher> ADispatcher, bool AOption) {
    auto flusher = WantedFlusher(AFactory, AChange, AOption);
    if (!flusher) return nullptr;
    return StartDnsFlush(std::move(flusher), std::move(ADispatcher));
}

}  // namespace lodestar
