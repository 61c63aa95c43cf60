#pragma once
// Large buffers that are written once from start to end (a whole hosts file's text) pay for
// every fresh page they touch; on virtual machines a page fault costs more than filling the page.
// Huge pages make that one fault per 2 MiB instead of one per 4 KiB.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace lodestar {

// Asks the system to back the whole 2 MiB pages inside [data, data + size) with huge pages when
// they are first touched. Only a hint: smaller buffers and systems without them are left alone.
void AdviseHugePages(void* data, std::size_t size);

// Room for `count` items in a vector or string, advised to huge pages before the first touch.
template <class TContainer>
void ReserveWithHugePages(TContainer& items, std::size_t count) {
    items.reserve(count);
    AdviseHugePages(items.data(), items.capacity() * sizeof(*items.data()));
}

// `size` bytes (a multiple of the page size) mapped anew at the start of a huge page, its whole
// huge pages advised as AdviseHugePages does. Given back with munmap. Throws std::bad_alloc.
// Without `reserve` only address space is taken: memory is charged as pages are written, for
// room of which an unknown part will be used.
void* MapAtHugePage(std::size_t size, bool reserve = true);

// Memory that starts on a huge page when it is large, so that huge pages can back all of it and
// not only the whole 2 MiB pages inside (a heap block's first and last megabytes would fault in
// small pages). Small sizes come from the heap. Throws std::bad_alloc.
void* AllocateHugePages(std::size_t size);
void FreeHugePages(void* data, std::size_t size);

// An allocator for large arrays. An item made without a value is left as it is, as `new T[n]`
// leaves it: a buffer about to be read into is not cleared first.
template <class T>
struct THugePageAllocator {
    using value_type = T;

    THugePageAllocator() = default;
    template <class U>
    explicit THugePageAllocator(const THugePageAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(AllocateHugePages(count * sizeof(T))); }
    void deallocate(T* data, std::size_t count) { FreeHugePages(data, count * sizeof(T)); }

    template <class U>
    void construct(U* item) {
        ::new (static_cast<void*>(item)) U;
    }
    template <class U, class... TArgs>
    void construct(U* item, TArgs&&... args) {
        ::new (static_cast<void*>(item)) U(std::forward<TArgs>(args)...);
    }

    template <class U>
    bool operator==(const THugePageAllocator<U>&) const {
        return true;
    }
};

template <class T>
using THugeVector = std::vector<T, THugePageAllocator<T>>;

}  // namespace lodestar
