#include "Utils/ZVRLayoutEngine.h"

#include "Utils/ZVRWebLayoutEngine.h"

namespace {
int g_live = 0;
ZVRLayoutEngine::Factory &factory() {
    static ZVRLayoutEngine::Factory f;
    return f;
}
} // namespace

ZVRLayoutEngine::ZVRLayoutEngine() {
    ++g_live;
}

ZVRLayoutEngine::~ZVRLayoutEngine() {
    --g_live;
}

std::shared_ptr<ZVRLayoutEngine> ZVRLayoutEngine::create(const QSizeF &size) {
    if (factory())
        return factory()(size);
    // The view goes with the event loop's next turn: an engine may be released from inside one
    // of its own page callbacks.
    return std::shared_ptr<ZVRLayoutEngine>(new ZVRWebLayoutEngine(size), [](ZVRLayoutEngine *e) {
        static_cast<ZVRWebLayoutEngine *>(e)->deleteLater();
    });
}

void ZVRLayoutEngine::setFactory(Factory f) {
    factory() = std::move(f);
}

int ZVRLayoutEngine::liveCount() {
    return g_live;
}
