#pragma once
// Memory for the many small objects of a hosts file model (a line and a host name per entry,
// a million of each for large blocklists). General-purpose malloc adds a header and rounds
// every block to 16 bytes, which for these objects costs more than the objects themselves; the
// pool hands out blocks in steps of 8 bytes from large slabs and reuses freed blocks of the same
// size. Slabs are kept for the life of the process; once every block is back, they are handed
// out again from the first, in order. Blocks may be freed on any thread.
//
// Sanitizer builds pass every request straight to the global allocator, so that use-after-free
// of model objects is still caught.

#include <cstddef>

namespace lodestar {

void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;
// The bytes of the blocks handed out and not yet freed: what the model costs beyond the heap,
// since slabs come straight from the system.
std::size_t PoolBytesInUse();

}  // namespace lodestar
