#pragma once
// Large buffers that are written once from start to end (a whole hosts file's text) pay for
// every fresh page they touch; on virtual machines a page fault costs more than filling the page.
// Huge pages make that one fault per 2 MiB instead of one per 4 KiB.

#include <cstddef>

namespace lodestar {

// Asks the system to back the whole 2 MiB pages inside [data, data + size) with huge pages when
// they are first touched. Only a hint: smaller buffers and systems without them are left alone.
void AdviseHugePages(void* data, std::size_t size);

}  // namespace lodestar
