#pragma once
// The caching service and the cache as the rest of the program sees them: is it running, may we
// change it, does it start by itself, disable it, flush the caches.

#include <memory>
#include <string>

#include "platform/Platform.h"
#include "system/VellServiceManager.h"

namespace lodestar {

// Running or pause pending; false when the service cannot be read.
bool IsDNSCacheServiceRunning(const std::shared_ptr<IServiceControl>& AControl);

// Flushes every cache that runs. Only with AElevate may the user be asked to authorise it. With
// AWait the answer is whether every running cache was flushed; without, the flush goes on in the
// background and the answer is true.
bool FlushDNSCache(const std::shared_ptr<IDnsCacheFlusher>& AFlusher, bool AElevate, bool AWait);

bool DnsClientServiceHasFullAccess(const std::shared_ptr<IServiceControl>& AControl);
bool IsDnsClientServiceAutoStart(const std::shared_ptr<IServiceControl>& AControl);

// Why the caching service must not be disabled, or empty: disabling systemd-resolved while
// resolv.conf sends every lookup to its stub would end all name resolution.
std::string DisableDnsClientServiceRefusal(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot);

// Stops the service (waiting up to AWaitSeconds) and sets it disabled; false (with AError) when it
// cannot be opened, is already disabled, must not be disabled, or the change fails.
bool DisableDnsClientService(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot, int AWaitSeconds,
                             std::string& AError, TServiceSleep ASleep = RealServiceSleep());

}  // namespace lodestar
