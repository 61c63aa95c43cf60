#include "lib/base/SmallObjectPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "lib/base/PrefaultedSlabs.h"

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
constexpr std::size_t kFirstSlabSize = 256 * 1024;
constexpr std::size_t kLargestSlabSize = 4 * 1024 * 1024;

// Model objects come and go a million at a time, nearly always on one thread: this lock costs one
// atomic exchange when nobody else holds it (a mutex costs two calls and two), and a thread that
// finds it held yields to the holder, whose work under it is a few instructions.
class TSpinLock {
  public:
    void lock() noexcept {
        while (FLocked.exchange(true, std::memory_order_acquire)) {
            while (FLocked.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() noexcept { FLocked.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> FLocked{false};
};

struct FreeBlock {
    FreeBlock* FNext;
};

class Pool {
  public:
    void* Allocate(std::size_t sizeClass) {
        std::lock_guard lock(FLock);
        FBytesInUse += (sizeClass + 1) * kGranule;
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
        std::lock_guard lock(FLock);
        FBytesInUse -= (sizeClass + 1) * kGranule;
        if (FBytesInUse == 0) return StartOver();
        auto* freed = static_cast<FreeBlock*>(block);
        freed->FNext = FFree[sizeClass];
        FFree[sizeClass] = freed;
    }

    std::size_t BytesInUse() {
        std::lock_guard lock(FLock);
        return FBytesInUse;
    }

  private:
    void NewSlab() {
        // The unused tail of the old slab is small against the slab; it is simply left. Slabs
        // grow, so that a small hosts file keeps a small pool.
        if (FSlabsUsed == FSlabs.size()) {
            FSlabs.push_back(TakeSlab(FNextSlabSize, std::min(FNextSlabSize * 2, kLargestSlabSize)));
            FNextSlabSize = std::min(FNextSlabSize * 2, kLargestSlabSize);
        }
        const TSlab& slab = FSlabs[FSlabsUsed++];
        FSlabCursor = slab.Data;
        FSlabRemaining = slab.Size;
    }

    // Every block is back: the next model is laid out from the first slab on, in the order it is
    // built, as in a fresh process. Free lists that served a model or two hand out blocks
    // scattered over all the slabs, and a list walked through such blocks misses the cache at
    // every line (a replace import of 200 000 names took twice its time by the fifth run).
    void StartOver() noexcept {
        FFree.fill(nullptr);
        FSlabsUsed = 0;
        FSlabCursor = nullptr;
        FSlabRemaining = 0;
    }

    TSpinLock FLock;
    std::vector<TSlab> FSlabs;  // in the order they were taken; kept, and their pages with them
    std::size_t FSlabsUsed = 0;
    std::array<FreeBlock*, kClassCount> FFree{};
    std::size_t FNextSlabSize = kFirstSlabSize;
    std::byte* FSlabCursor = nullptr;
    std::size_t FSlabRemaining = 0;
    std::size_t FBytesInUse = 0;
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

std::size_t PoolBytesInUse() {
    return kPassThrough ? 0 : ThePool().BytesInUse();
}

}  // namespace lodestar
