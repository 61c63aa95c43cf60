#include "lib/base/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace lodestar {

namespace {

constexpr std::uintptr_t kHugePageSize = 2 * 1024 * 1024;
// Below this a block of the heap loses little to small pages.
constexpr std::size_t kLeastHugeAllocation = kHugePageSize / 2;

std::size_t RoundedUp(std::size_t size) {
    return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
    if (last <= first) return;
    // Refused where transparent huge pages are off; the buffer then works as it is.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* MapAtHugePage(std::size_t size, bool reserve) {
    // A mapping a huge page longer than asked holds an aligned block; the rest is given back.
    const std::size_t mappedSize = size + kHugePageSize;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserve ? 0 : MAP_NORESERVE);
    void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (aligned > begin) munmap(mapped, aligned - begin);
    const std::uintptr_t end = begin + mappedSize;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    AdviseHugePages(reinterpret_cast<void*>(aligned), size);
    return reinterpret_cast<void*>(aligned);
}

void* AllocateHugePages(std::size_t size) {
    if (size < kLeastHugeAllocation) return ::operator new(size);
    return MapAtHugePage(RoundedUp(size));
}

void FreeHugePages(void* data, std::size_t size) {
    if (!data) return;
    if (size < kLeastHugeAllocation) {
        ::operator delete(data);
        return;
    }
    munmap(data, RoundedUp(size));
}

}  // namespace lodestar
