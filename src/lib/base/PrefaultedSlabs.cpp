#include "lib/base/PrefaultedSlabs.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "lib/base/HugePages.h"

namespace lodestar {
namespace {

constexpr std::size_t kPageSize = 4096;

// Aligned to a huge page so that all of the slab can have them: a million-line model then pays
// one page fault per 2 MiB instead of one per 4 KiB.
std::byte* MapSlab(std::size_t size) {
    return static_cast<std::byte*>(MapAtHugePage(size));
}

void FaultIn(std::byte* slab, std::size_t size) {
    if (madvise(slab, size, MADV_POPULATE_WRITE) == 0) return;
    // Kernels before 5.14 lack the advice: a write to every page does the same.
    for (std::size_t offset = 0; offset < size; offset += kPageSize)
        reinterpret_cast<volatile std::byte*>(slab)[offset] = std::byte{0};
}

// One slab at most is on its way or waiting: the taker asks only when the thread is idle, and
// the thread hands over only into an empty place. A waiting slab keeps its size in its first bytes.
std::atomic<std::byte*> gReady{nullptr};
std::atomic<std::size_t> gWanted{0};
std::atomic<bool> gBusy{false};
bool gThreadStarted = false;  // only TakeSlab's callers touch it, one at a time

void PrefaultLoop() {
    for (;;) {
        gWanted.wait(0, std::memory_order_acquire);
        const std::size_t size = gWanted.exchange(0, std::memory_order_acquire);
        if (size == 0) continue;
        std::byte* slab = nullptr;
        try {
            slab = MapSlab(size);
        } catch (const std::bad_alloc&) {
            gBusy.store(false, std::memory_order_release);  // the taker maps its own, and fails there
            continue;
        }
        FaultIn(slab, size);
        std::memcpy(slab, &size, sizeof size);
        std::byte* empty = nullptr;
        if (!gReady.compare_exchange_strong(empty, slab, std::memory_order_release)) munmap(slab, size);
        gBusy.store(false, std::memory_order_release);
    }
}

void AskForSlab(std::size_t size) {
    if (gBusy.exchange(true, std::memory_order_acq_rel)) return;
    if (!gThreadStarted) {
        gThreadStarted = true;
        try {
            std::thread(PrefaultLoop).detach();
        } catch (const std::system_error&) {
            return;  // no thread: every slab is mapped where it is needed, and gBusy stays set
        }
    }
    gWanted.store(size, std::memory_order_release);
    gWanted.notify_one();
}

}  // namespace

TSlab TakeSlab(std::size_t size, std::size_t nextSize) {
    TSlab slab{gReady.exchange(nullptr, std::memory_order_acquire), 0};
    if (slab.Data) {
        std::memcpy(&slab.Size, slab.Data, sizeof slab.Size);
    } else {
        slab = {MapSlab(size), size};
    }
    AskForSlab(nextSize);
    return slab;
}

}  // namespace lodestar
