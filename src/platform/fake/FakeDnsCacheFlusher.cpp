/*
 * Each flush appends its AElevate flag to the call log and returns the last result set, both under
 * one lock.
 */
#include "platform/fake/FakeDnsCacheFlusher.h"

namespace lodestar {

void TFakeDnsCacheFlusher::SetResult(TDnsCacheFlushResult AResult) {
    std::lock_guard lock(FLock);
    FResult = std::move(AResult);
}

std::vector<bool> TFakeDnsCacheFlusher::Calls() const {
    std::lock_guard lock(FLock);
    return FCalls;
}

TDnsCacheFlushResult TFakeDnsCacheFlusher::FlushDnsCaches(bool AElevate) {
    std::lock_guard lock(FLock);
    FCalls.push_back(AElevate);
    return FResult;
}

}  // namespace lodestar
