#include "lib/base/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace lodestar {

namespace {

constexpr std::uintptr_t kHugePageSize = 2 * 1024 * 1024;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
    if (last <= first) return;
    // Refused where transparent huge pages are off; the buffer then works as it is.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace lodestar
