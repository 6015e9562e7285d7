#include "Logic/Reading/ZVRSearchEngine.h"

namespace {
int g_live = 0;
}

ZVRSearchEngine::ZVRSearchEngine() {
    ++g_live;
}

ZVRSearchEngine::~ZVRSearchEngine() {
    --g_live;
}

int ZVRSearchEngine::liveCount() {
    return g_live;
}
