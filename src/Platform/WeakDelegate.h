#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// A non-owning reference to a delegate (or any receiver an object reports to). When the delegate
// object is also a QObject (screens and most owners are), the reference goes null as soon as that
// object is destroyed, so a late callback goes nowhere. A delegate that is not a QObject must be
// cleared by its owner before it goes.
template <typename T> class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T *d) { set(d); }
    WeakDelegate &operator=(T *d) {
        set(d);
        return *this;
    }
    void set(T *d) {
        m_raw = d;
        m_guard = d ? dynamic_cast<QObject *>(d) : nullptr;
        m_tracked = !m_guard.isNull();
    }
    T *get() const {
        if (!m_raw)
            return nullptr;
        if (m_tracked && m_guard.isNull())
            return nullptr;
        return m_raw;
    }
    // Whether the delegate that was set is a QObject (and so is watched).
    bool isWatched() const { return m_tracked; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_raw = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};

} // namespace platform
