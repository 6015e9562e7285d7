#pragma once

#include <QObject>
#include <QPointer>

// A non-owning delegate reference. When the delegate is a QObject it is watched, so a delegate
// that is gone is never called; any other delegate must be cleared by its owner before it goes.
template <class T> class ZVRWeakDelegate {
public:
    void set(T *delegate) {
        m_raw = delegate;
        m_guard = dynamic_cast<QObject *>(delegate);
        m_watched = !m_guard.isNull();
    }
    T *get() const {
        if (m_watched && m_guard.isNull())
            return nullptr;
        return m_raw;
    }

private:
    T *m_raw = nullptr;
    QPointer<QObject> m_guard;
    bool m_watched = false;
};
