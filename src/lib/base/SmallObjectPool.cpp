#include "lib/base/SmallObjectPool.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace lodestar {
namespace {

// gcc names AddressSanitizer with a macro; clang 14 only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPassThrough = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPassThrough = true;
#else
constexpr bool kPassThrough = false;
#endif
#else
constexpr bool kPassThrough = false;
#endif

constexpr std::size_t kGranule = 8;
constexpr std::size_t kLargestPooled = 512;
constexpr std::size_t kClassCount = kLargestPooled / kGranule;
constexpr std::size_t kSlabSize = 256 * 1024;

struct FreeBlock {
    FreeBlock* FNext;
};

class Pool {
  public:
    void* Allocate(std::size_t sizeClass) {
        std::lock_guard lock(FMutex);
        FreeBlock*& head = FFree[sizeClass];
        if (head) {
            FreeBlock* block = head;
            head = block->FNext;
            return block;
        }
        const std::size_t bytes = (sizeClass + 1) * kGranule;
        if (FSlabRemaining < bytes) NewSlab();
        void* block = FSlabCursor;
        FSlabCursor += bytes;
        FSlabRemaining -= bytes;
        return block;
    }

    void Free(void* block, std::size_t sizeClass) noexcept {
        std::lock_guard lock(FMutex);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->FNext = FFree[sizeClass];
        FFree[sizeClass] = freed;
    }

  private:
    void NewSlab() {
        // The unused tail of the old slab is small against the slab; it is simply left.
        FSlabs.push_back(std::make_unique_for_overwrite<std::byte[]>(kSlabSize));
        FSlabCursor = FSlabs.back().get();
        FSlabRemaining = kSlabSize;
    }

    std::mutex FMutex;
    std::array<FreeBlock*, kClassCount> FFree{};
    std::vector<std::unique_ptr<std::byte[]>> FSlabs;
    std::byte* FSlabCursor = nullptr;
    std::size_t FSlabRemaining = 0;
};

Pool& ThePool() {
    // Never destroyed: blocks may still be freed while other static objects are torn down.
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t SizeClass(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* PoolAllocate(std::size_t size) {
    if (kPassThrough || size == 0 || size > kLargestPooled) return ::operator new(size);
    return ThePool().Allocate(SizeClass(size));
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (kPassThrough || size == 0 || size > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    ThePool().Free(block, SizeClass(size));
}

}  // namespace lodestar
