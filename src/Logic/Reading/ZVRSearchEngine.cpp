/*
 * Counts live engines: the constructor and destructor adjust one process-wide counter, which
 * `liveCount` reads.
 */
#include "Logic/Reading/ZVRSearchEngine.h"

namespace {
int g_liveSearchEngines = 0;
}

ZVRSearchEngine::ZVRSearchEngine() {
    ++g_liveSearchEngines;
}

ZVRSearchEngine::~ZVRSearchEngine() {
    --g_liveSearchEngines;
}

int ZVRSearchEngine::liveCount() {
    return g_liveSearchEngines;
}
