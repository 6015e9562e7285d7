/*
 * Decides which concrete layout engine create() hands out, and counts the engines alive. An
 * installed test factory wins over the default factory set at start. With neither, a placeholder
 * engine answers every layout with a failed measurement on a later event-loop turn, so callers
 * take the same late-failure path as a failed load. The base constructor and destructor keep the
 * count that liveCount reports.
 */
#include "Models/Layout/ZVRLayoutEngine.h"

#include "Platform/Log.h"

#include <QObject>
#include <QTimer>

namespace {
int g_liveEngines = 0;

// Function-local statics are built on first use, so installing a factory does not depend on the
// order in which files' statics are initialised.
ZVRLayoutEngine::Factory &factory() {
    static ZVRLayoutEngine::Factory f;
    return f;
}

ZVRLayoutEngine::Factory &defaultFactory() {
    static ZVRLayoutEngine::Factory f;
    return f;
}

// Stands in while no engine is installed: every layout fails, later, as a failed load would.
class UnavailableLayoutEngine : public QObject, public ZVRLayoutEngine {
public:
    explicit UnavailableLayoutEngine(const QSizeF &size) : m_size(size) {}
    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &, Done done) override {
        // The zero-delay timer delivers `done` later, never inside layout(). With `this` as
        // context, the call is dropped if the engine is deleted first.
        QTimer::singleShot(0, this, [done] {
            ZVRLayoutMath::Measurement failed;
            failed.error = QStringLiteral("no layout engine is installed");
            done(failed);
        });
    }

private:
    QSizeF m_size;
};
} // namespace

ZVRLayoutEngine::ZVRLayoutEngine() {
    ++g_liveEngines;
}

ZVRLayoutEngine::~ZVRLayoutEngine() {
    --g_liveEngines;
}

std::shared_ptr<ZVRLayoutEngine> ZVRLayoutEngine::create(const QSizeF &size) {
    if (factory())
        return factory()(size);
    if (defaultFactory())
        return defaultFactory()(size);
    ZVRLOG(QStringLiteral("no layout engine is installed"));
    // The deleter defers destruction to the event loop through deleteLater. The cast holds because
    // only this placeholder type is created with this deleter.
    return std::shared_ptr<ZVRLayoutEngine>(
        new UnavailableLayoutEngine(size),
        [](ZVRLayoutEngine *e) { static_cast<UnavailableLayoutEngine *>(e)->deleteLater(); });
}

void ZVRLayoutEngine::setFactory(Factory f) {
    factory() = std::move(f);
}

void ZVRLayoutEngine::setDefaultFactory(Factory f) {
    defaultFactory() = std::move(f);
}

int ZVRLayoutEngine::liveCount() {
    return g_liveEngines;
}
