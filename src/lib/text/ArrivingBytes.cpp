/*
 * Appends and reads share one mapping made whole at construction, so pointers into it never
 * change. The writer copies each piece without the lock and then publishes the new length as
 * FArrived under the mutex. Finish publishes the end flags the same way. Readers wait on the
 * condition variable and get a view that stops at the published length. The destructor zeroes only
 * the written bytes and unmaps the same rounded size that was mapped.
 */
#include "lib/text/ArrivingBytes.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "lib/base/HugePages.h"

namespace lodestar {

namespace {

// Whole pages, at least one: a mapping is never empty.
std::size_t MappedSize(std::size_t ACapacity) {
    // With 4096-byte pages, a capacity of 10000 rounds up to (10000 + 4095) / 4096 * 4096 = 12288,
    // and a capacity of 0 gives 0, which the max raises to 4096.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return std::max<std::size_t>((ACapacity + page - 1) / page * page, page);
}

}  // namespace

TArrivingBytes::TArrivingBytes(std::size_t ACapacity)
    : FData(static_cast<char*>(MapAtHugePage(MappedSize(ACapacity), false))),
      FCapacity(ACapacity) {}

TArrivingBytes::~TArrivingBytes() {
    // The bytes may be a deciphered backup's.
    ::explicit_bzero(FData, FWritten);
    ::munmap(FData, MappedSize(FCapacity));
}

bool TArrivingBytes::Append(std::string_view APiece) {
    // Written as a subtraction because FWritten never exceeds FCapacity, so it cannot wrap,
    // whereas FWritten + size could: with capacity 100, 90 written and a piece of 11, 11 > 10
    // refuses it.
    if (APiece.size() > FCapacity - FWritten) return false;
    std::memcpy(FData + FWritten, APiece.data(), APiece.size());
    FWritten += APiece.size();
    {
        // The copy above happens before the lock. Readers only look up to FArrived, so taking the
        // mutex to publish makes the copied bytes visible before any reader can reach them.
        const std::lock_guard lock(FMutex);
        FArrived = FWritten;
    }
    FChanged.notify_all();
    return true;
}

void TArrivingBytes::Finish(bool AWhole) {
    {
        const std::lock_guard lock(FMutex);
        FFinished = true;
        FWhole = AWhole;
    }
    FChanged.notify_all();
}

template <class TDone>
TArrivingBytes::TArrived TArrivingBytes::WaitUntil(TDone&& ADone) const {
    std::unique_lock lock(FMutex);
    // The predicate runs under the lock. Checking FFinished too wakes a reader that waits for more
    // than will ever come.
    FChanged.wait(lock, [&] { return FFinished || ADone(); });
    return {std::string_view(FData, FArrived), FFinished, FWhole};
}

TArrivingBytes::TArrived TArrivingBytes::WaitForMoreThan(std::size_t ASize) const {
    return WaitUntil([&] { return FArrived > ASize; });
}

TArrivingBytes::TArrived TArrivingBytes::WaitForEnd() const {
    // The predicate is never true, so only Finish ends this wait.
    return WaitUntil([] { return false; });
}

}  // namespace lodestar
