#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// A delegate held without owning it. A delegate that is also a QObject is watched, so one that
// is gone is never called; any other must outlive the object that calls it.
template <class T> class DelegateRef {
public:
    DelegateRef() = default;
    DelegateRef(T *delegate) { *this = delegate; }
    DelegateRef &operator=(T *delegate) {
        m_raw = delegate;
        m_guard = delegate ? dynamic_cast<QObject *>(delegate) : nullptr;
        m_watched = !m_guard.isNull();
        return *this;
    }
    T *get() const { return (m_watched && m_guard.isNull()) ? nullptr : m_raw; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_raw = nullptr;
    QPointer<QObject> m_guard;
    bool m_watched = false;
};

} // namespace platform
