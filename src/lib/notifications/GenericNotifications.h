#pragma once
// The in-process publish and subscribe registry through which one window tells the others that
// something changed. A subscription is its owner and the name of the owner's method, so that the
// same method is registered once and an owner can take all of its subscriptions back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lodestar {

// The identifiers in use.
inline constexpr std::uint32_t kNotifyDnsClientStateChanged = 1;  // the caching service was read or changed

// Called with the owner that triggered (may be null).
using TSimpleNotificationEvent = std::function<void(const void* ATriggerOwner)>;

struct TSimpleNotification {
    const void* Owner = nullptr;
    std::string Method;
    TSimpleNotificationEvent Event;
};

class TGenericNotification {
  public:
    explicit TGenericNotification(std::uint32_t AID) : FID(AID) {}
    std::uint32_t ID() const { return FID; }
    std::size_t Count() const { return FEvents.size(); }

  private:
    friend class TGenericNotificationsList;
    struct TEntry {
        std::uint64_t Serial;
        std::shared_ptr<const TSimpleNotification> Notification;
    };
    std::uint32_t FID;
    std::vector<TEntry> FEvents;  // in registration order
};

class IGenericNotificationsList {
  public:
    virtual ~IGenericNotificationsList() = default;
    // Appends the subscription unless one with the same owner and method is there.
    virtual void RegisterEvent(std::uint32_t AID, TSimpleNotification ANotification) = 0;
    // Calls, in registration order, every subscription of AID whose owner is not ATriggerOwner
    // (all when it is null). Handlers may register and unregister, themselves or others: a
    // subscription removed during the trigger is not called any more, one added is called next time.
    virtual void TriggerEvent(std::uint32_t AID, const void* ATriggerOwner) = 0;
    // Removes every subscription of AID owned by AOwner; an identifier left without any is dropped.
    virtual void UnregisterEvents(std::uint32_t AID, const void* AOwner) = 0;
};

class TGenericNotificationsList final : public IGenericNotificationsList {
  public:
    void RegisterEvent(std::uint32_t AID, TSimpleNotification ANotification) override;
    void TriggerEvent(std::uint32_t AID, const void* ATriggerOwner) override;
    void UnregisterEvents(std::uint32_t AID, const void* AOwner) override;

    // The entry of AID, or null.
    const TGenericNotification* Find(std::uint32_t AID) const;

  private:
    TGenericNotification* FindEntry(std::uint32_t AID);
    bool IsRegistered(std::uint32_t AID, std::uint64_t ASerial);

    std::vector<TGenericNotification> FList;
    std::uint64_t FNextSerial = 0;
};

}  // namespace lodestar
