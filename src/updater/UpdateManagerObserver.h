/*
 * Bundles the optional callbacks one listener gives for the update cycle. The manager keeps such
 * observers in its list and reaches each handler through Trigger, so an unset handler or a
 * disabled observer is simply passed over. A window can switch its observer off and on without
 * taking it out of the list.
 */
#pragma once
// How windows follow the update cycle: each registers an observer with the handlers it cares for.

#include <cstdint>
#include <functional>
#include <memory>

#include "updater/UpdateManagerTypes.h"

namespace lodestar {

class TUpdateManager;
class TUpdateSource;

class TUpdateManagerObserver {
  public:
    using TNotify = std::function<void(TUpdateManager&)>;
    using TEnd = std::function<void(TUpdateManager&, bool AUserCanceled)>;
    using TSourceEvent = std::function<void(TUpdateManager&, TUpdateSource&)>;
    using TError = std::function<void(TUpdateManager&, const TReportUpdateFailure&)>;
    using TProgress = std::function<void(TUpdateManager&, std::int64_t AProgress, std::int64_t ATotal)>;
    using TAvailable = std::function<void(TUpdateManager&, TUpdatesAvailableAction)>;

    // The owner pointer is only stored and handed back by Owner; nothing here dereferences it.
    explicit TUpdateManagerObserver(void* AOwner = nullptr) : FOwner(AOwner) {}

    void* Owner() const { return FOwner; }
    bool Enabled() const { return FEnabled; }
    // While disabled, Trigger calls none of this observer's handlers, though the observer stays
    // registered.
    void SetEnabled(bool AValue) { FEnabled = AValue; }

    // Each group shares one signature, so any of its members may be set to the same kind of
    // callable.
    TNotify OnCheckBegin, OnCheckEnd, OnDownloadBegin, OnDownloadEnd, OnBegin;
    TSourceEvent OnCheckStarted, OnCheckDone, OnDownloadStarted, OnDownloadDone;
    TError OnCheckError, OnDownloadError;
    TProgress OnDownloadProgress;
    TAvailable OnNotifyUpdatesAvailable;
    TEnd OnEnd;

    // Each calls its handler when the observer is enabled and the handler set.
    template <typename THandler, typename... TArgs>
    void Trigger(const THandler& AHandler, TArgs&&... AArgs) const {
        if (FEnabled && AHandler) AHandler(std::forward<TArgs>(AArgs)...);
    }

  private:
    void* FOwner;
    bool FEnabled = true;
};

using TUpdateManagerObserverPtr = std::shared_ptr<TUpdateManagerObserver>;

}  // namespace lodestar
