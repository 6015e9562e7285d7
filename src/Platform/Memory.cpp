/*
 * Raises the glibc heap trim threshold; without glibc it does nothing.
 */
#include "Platform/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void Memory::keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreedBytes));
#endif
}

} // namespace platform
