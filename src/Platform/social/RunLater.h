#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace platform {

// Runs `f` on the next turn of `owner`'s event loop (never once `owner` is gone) unless
// `context`, when given, is gone by then. The social clients answer their callers this way, so
// an answer never arrives inside the call that asked.
inline void runLater(QObject *owner, QObject *context, std::function<void()> f) {
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QTimer::singleShot(0, owner, [guard, hadContext, f = std::move(f)] {
        if (!hadContext || guard)
            f();
    });
}

} // namespace platform
