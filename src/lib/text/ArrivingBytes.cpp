#include "lib/text/ArrivingBytes.h"

#include <cstring>

#include "lib/base/HugePages.h"

namespace lodestar {

TArrivingBytes::TArrivingBytes(std::size_t ACapacity)
    : FData(static_cast<char*>(AllocateHugePages(ACapacity))), FCapacity(ACapacity) {}

TArrivingBytes::~TArrivingBytes() {
    FreeHugePages(FData, FCapacity);
}

bool TArrivingBytes::Append(std::string_view APiece) {
    if (APiece.size() > FCapacity - FWritten) return false;
    std::memcpy(FData + FWritten, APiece.data(), APiece.size());
    FWritten += APiece.size();
    {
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
    FChanged.wait(lock, [&] { return FFinished || ADone(); });
    return {std::string_view(FData, FArrived), FFinished, FWhole};
}

TArrivingBytes::TArrived TArrivingBytes::WaitForMoreThan(std::size_t ASize) const {
    return WaitUntil([&] { return FArrived > ASize; });
}

TArrivingBytes::TArrived TArrivingBytes::WaitForEnd() const {
    return WaitUntil([] { return false; });
}

}  // namespace lodestar
