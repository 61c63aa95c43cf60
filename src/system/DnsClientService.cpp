/*
 * Short queries and changes on the caching service, each opening its own TVellServiceManager, plus
 * cache flushing and a guard against disabling the resolver the system's lookups depend on.
 * DisableDnsClientService runs that guard before it stops anything.
 */
#include "system/DnsClientService.h"

#include <thread>

#include "system/ResolvConf.h"
#include "system/SystemFiles.h"

namespace lodestar {
namespace {

// The manager with the caching service open, or false.
bool OpenDnsCache(TVellServiceManager& AManager) {
    return AManager.OpenServiceManager("") && AManager.OpenService(kDnsCacheServiceName);
}

}  // namespace

bool IsDNSCacheServiceRunning(const std::shared_ptr<IServiceControl>& AControl) {
    TVellServiceManager manager(AControl);
    TServiceStatus status = ssUnknown;
    // Pause pending counts as running, matching DNSClientServiceStateOf.
    return OpenDnsCache(manager) && manager.GetServiceStatus(status) &&
           (status == ssRunning || status == ssPausePending);
}

bool FlushDNSCache(const std::shared_ptr<IDnsCacheFlusher>& AFlusher, bool AElevate, bool AWait) {
    // A null flusher gives false, even when the caller would not wait.
    if (!AFlusher) return false;
    if (AWait) return AFlusher->FlushDnsCaches(AElevate).Succeeded();
    // The flusher's calls end within their time-outs; the thread holds the flusher until then.
    std::thread([AFlusher, AElevate] { AFlusher->FlushDnsCaches(AElevate); }).detach();
    // The background flush's outcome is discarded; true means only that it was started.
    return true;
}

bool DnsClientServiceHasFullAccess(const std::shared_ptr<IServiceControl>& AControl) {
    TVellServiceManager manager(AControl);
    return OpenDnsCache(manager) && manager.HasFullAccess();
}

bool IsDnsClientServiceAutoStart(const std::shared_ptr<IServiceControl>& AControl) {
    TVellServiceManager manager(AControl);
    // A service that cannot be opened counts as not starting by itself.
    if (!OpenDnsCache(manager)) return false;
    const TVellServiceStartType startType = manager.GetServiceStartType();
    return startType == sstAuto || startType == sstAutoDelayed;
}

std::string DisableDnsClientServiceRefusal(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot) {
    std::string error;
    // Only systemd-resolved can be refused; any other service name gives no refusal.
    if (AControl->FindDnsCacheService(error) != "systemd-resolved") return {};
    const auto resolvConf = ReadSystemFile(ASystemRoot, "/etc/resolv.conf");
    // A missing resolv.conf under ASystemRoot also gives no refusal.
    if (!resolvConf || !NamesResolvedStub(ResolvConfNameServers(*resolvConf))) return {};
    return "systemd-resolved answers every name lookup on this system (/etc/resolv.conf names its stub "
           "127.0.0.53); disabling it would stop all name resolution.";
}

bool DisableDnsClientService(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot, int AWaitSeconds,
                             std::string& AError, TServiceSleep ASleep) {
    AError = DisableDnsClientServiceRefusal(AControl, ASystemRoot);
    if (!AError.empty()) return false;
    TVellServiceManager manager(AControl, std::move(ASleep));
    if (!OpenDnsCache(manager)) {
        AError = manager.LastError();
        return false;
    }
    // Already disabled is an error here, whereas the worker's disable request treats it as done.
    if (manager.GetServiceStartType() == sstDisabled) {
        AError = "The service is already disabled.";
        return false;
    }
    // As in the worker, the stop's result is ignored and the disable is still attempted.
    manager.ServiceStop();
    manager.WaitForStatus(ssStopped, AWaitSeconds);
    if (manager.ChangeServiceStartType(sstDisabled)) return true;
    AError = manager.LastError();
    return false;
}

}  // namespace lodestar
