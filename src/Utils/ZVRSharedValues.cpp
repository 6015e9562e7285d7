/*
 * Creates the shared record lazily on first access; reset drops it so the next access starts
 * empty.
 */
#include "Utils/ZVRSharedValues.h"

namespace {
std::unique_ptr<ZVRSharedValues> g_values;
}

ZVRSharedValues &ZVRSharedValues::shared() {
    if (!g_values)
        g_values = std::make_unique<ZVRSharedValues>();
    return *g_values;
}

void ZVRSharedValues::reset() {
    g_values.reset();
}
