#pragma once

#include <cstddef>

namespace platform {

// Allocator settings of the program, set once at start. The shelf and the reader build many
// small records and drop them again on every reload; by default the C library hands the freed
// top of the heap back to the system at once, and the next reload pays a page fault for each
// page it takes again. Keeping up to `kKeptFreedBytes` of freed memory for reuse removes that
// cost for the sizes the program works with, at the price of a resident size that shrinks more
// slowly after a large reload.
struct Memory {
    static constexpr std::size_t kKeptFreedBytes = 64 * 1024 * 1024;
    static void keepFreedMemoryForReuse();
};

} // namespace platform
