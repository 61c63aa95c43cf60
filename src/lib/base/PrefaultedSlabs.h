#pragma once
// Fresh memory for the small-object pool, in slabs aligned to huge pages. On a virtual machine
// the first touch of fresh memory costs about as much as the work done with it (the kernel
// zeroes every page, and the host has to back it): a thread of its own faults in the next slab
// while the pool fills the current one, so that a program building a large model on one core
// pays for its memory on the other.

#include <cstddef>

namespace lodestar {

struct TSlab {
    std::byte* Data;
    std::size_t Size;
};

// A slab faulted in ahead when one is ready, else a fresh one of `size` bytes; then asks for
// the next, of `nextSize` bytes. Never waits for the other thread, which a forked child lacks.
// Slabs are never given back. Throws std::bad_alloc when no memory is left.
TSlab TakeSlab(std::size_t size, std::size_t nextSize);

}  // namespace lodestar
