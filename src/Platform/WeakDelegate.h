#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace platform {

// Lets an object that is not a QObject be watched by WeakDelegate: its token dies with it.
// Copies get a token of their own.
class Watchable {
public:
    Watchable() : m_alive(std::make_shared<char>(0)) {}
    Watchable(const Watchable &) : Watchable() {}
    Watchable &operator=(const Watchable &) { return *this; }
    virtual ~Watchable() = default;
    std::weak_ptr<void> livenessToken() const { return m_alive; }

private:
    std::shared_ptr<char> m_alive;
};

// A non-owning reference to a delegate (or any receiver an object reports to). When the delegate
// object is also a QObject (screens and most owners are), the reference goes null as soon as that
// object is destroyed, so a late callback goes nowhere. A delegate that is not a QObject is
// watched through its Watchable token when it has one; any other must be cleared by its owner
// before it goes.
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
        const Watchable *watchable = d && !m_tracked ? dynamic_cast<const Watchable *>(d) : nullptr;
        m_token = watchable ? watchable->livenessToken() : std::weak_ptr<void>();
        m_tokened = watchable != nullptr;
    }
    T *get() const {
        if (!m_raw)
            return nullptr;
        if (m_tracked && m_guard.isNull())
            return nullptr;
        if (m_tokened && m_token.expired())
            return nullptr;
        return m_raw;
    }
    // Whether the delegate that was set is a QObject (and so is watched through it).
    bool isQObject() const { return m_tracked; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_raw = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
    std::weak_ptr<void> m_token;
    bool m_tokened = false;
};

} // namespace platform
