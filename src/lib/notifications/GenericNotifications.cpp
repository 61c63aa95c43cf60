/*
 * Keeps, per notification identifier, an ordered list of subscriptions, each held through a shared
 * pointer and stamped with a serial unique across the registry. RegisterEvent creates an
 * identifier's entry on first use, and UnregisterEvents drops it when its last subscription goes.
 * TriggerEvent walks a copy of the list and checks each serial against the live list before
 * calling.
 */
#include "lib/notifications/GenericNotifications.h"

#include <algorithm>
#include <utility>

namespace lodestar {

const TGenericNotification* TGenericNotificationsList::Find(std::uint32_t AID) const {
    // Linear search; each identifier appears at most once in FList, since RegisterEvent adds an
    // entry only when this finds none.
    auto found = std::find_if(FList.begin(), FList.end(), [&](const TGenericNotification& n) { return n.FID == AID; });
    return found == FList.end() ? nullptr : &*found;
}

TGenericNotification* TGenericNotificationsList::FindEntry(std::uint32_t AID) {
    // Reuses the const lookup; the entry lives in the non-const FList, so dropping const here is
    // sound.
    return const_cast<TGenericNotification*>(std::as_const(*this).Find(AID));
}

void TGenericNotificationsList::RegisterEvent(std::uint32_t AID, TSimpleNotification ANotification) {
    TGenericNotification* entry = FindEntry(AID);
    // The returned reference stays valid only until FList grows again.
    if (!entry) entry = &FList.emplace_back(AID);
    // Owner and method name decide a duplicate; the Event function is not compared, so a second
    // registration with another function is dropped.
    for (const auto& event : entry->FEvents)
        if (event.Notification->Owner == ANotification.Owner && event.Notification->Method == ANotification.Method)
            return;
    // Pre-increment: the first serial is 1 and serials are never reused, so a removed and re-added
    // subscription does not pass for the old one.
    entry->FEvents.push_back({++FNextSerial, std::make_shared<const TSimpleNotification>(std::move(ANotification))});
}

bool TGenericNotificationsList::IsRegistered(std::uint32_t AID, std::uint64_t ASerial) {
    const TGenericNotification* entry = Find(AID);
    return entry && std::any_of(entry->FEvents.begin(), entry->FEvents.end(),
                                [&](const TGenericNotification::TEntry& event) { return event.Serial == ASerial; });
}

void TGenericNotificationsList::TriggerEvent(std::uint32_t AID, const void* ATriggerOwner) {
    const TGenericNotification* entry = Find(AID);
    if (!entry) return;
    // A snapshot: handlers may change the list while it is walked.
    const std::vector<TGenericNotification::TEntry> snapshot = entry->FEvents;
    for (const auto& event : snapshot) {
        if (ATriggerOwner && event.Notification->Owner == ATriggerOwner) continue;
        // Looks the identifier up again each time instead of using entry, since a handler may have
        // erased or moved it in FList.
        if (!IsRegistered(AID, event.Serial)) continue;
        if (event.Notification->Event) event.Notification->Event(ATriggerOwner);
    }
}

void TGenericNotificationsList::UnregisterEvents(std::uint32_t AID, const void* AOwner) {
    TGenericNotification* entry = FindEntry(AID);
    if (!entry) return;
    std::erase_if(entry->FEvents, [&](const TGenericNotification::TEntry& event) { return event.Notification->Owner == AOwner; });
    if (entry->FEvents.empty())
        std::erase_if(FList, [&](const TGenericNotification& n) { return n.FID == AID; });
}

}  // namespace lodestar
