#pragma once

#include <QObject>
#include <QPointer>

namespace platform::ui {

// A non-owning reference to a delegate. When the delegate object is also a QObject (screens
// are), the reference goes null as soon as that object is destroyed, so a late callback goes
// nowhere. A delegate that is not a QObject must clear itself in its destructor.
template <typename T> class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T *d) { *this = d; }
    WeakDelegate &operator=(T *d) {
        m_raw = d;
        m_guard = d ? dynamic_cast<QObject *>(d) : nullptr;
        m_tracked = !m_guard.isNull();
        return *this;
    }
    T *get() const {
        if (!m_raw)
            return nullptr;
        if (m_tracked && m_guard.isNull())
            return nullptr;
        return m_raw;
    }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_raw = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};

} // namespace platform::ui
