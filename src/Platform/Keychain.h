#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Where the keychain keeps its secrets. Every answer comes later, on the main thread.
class KeychainBackend {
public:
    enum class Result { Ok, NotFound, Unavailable };
    using ReadDone = std::function<void(Result, const QString &value)>;
    using Done = std::function<void(Result)>;

    virtual ~KeychainBackend() = default;
    virtual QString name() const = 0;
    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};

// The desktop's secret service through QtKeychain. Never uses QtKeychain's insecure fallback
// (a plain settings file).
class QtKeychainBackend : public KeychainBackend {
public:
    explicit QtKeychainBackend(const QString &service);
    QString name() const override { return QStringLiteral("QtKeychain"); }
    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;

private:
    QString m_service;
};

// Secrets in memory only (tests). `setAvailable(false)` makes it answer like a desktop without
// a secret service.
class MemoryKeychainBackend : public QObject, public KeychainBackend {
    Q_OBJECT
public:
    QString name() const override { return QStringLiteral("memory"); }
    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;
    void setAvailable(bool available) { m_available = available; }
    QHash<QString, QString> contents() const { return m_items; }

private:
    QHash<QString, QString> m_items;
    bool m_available = true;
};

// The platform keychain: the re-login password and social-network authorisations.
//
// Asynchronous, without nested event loops: every operation takes a callback that runs later
// on the main thread (never inside the call), and not at all when its `context` object has
// been destroyed meanwhile. Operations run one after another in the order they were asked, so
// a read after a write sees the written value.
//
// When the desktop has no usable keychain (no secret service, locked, refused), a written
// secret is kept in memory for this session only and the log says so (without the secret).
// Secrets never go to a plain file, the settings store or the log.
class Keychain : public QObject {
    Q_OBJECT
public:
    static inline const QString ServiceName = QStringLiteral("Zevrin Reader");

    static Keychain &shared();
    // Test hook: a fresh keychain over an empty in-memory backend.
    static void resetForTests();
    // Test hook: a fresh keychain over QtKeychain (as the program uses).
    static void resetToDesktop();
    // The program quits: the keychain and its pending requests go (a later shared() makes a new
    // one).
    static void release();

    void setBackend(std::unique_ptr<KeychainBackend> backend);
    KeychainBackend *backend() const { return m_backend.get(); }

    // nullopt when there is no such entry (or no keychain had it).
    using ReadCallback = std::function<void(std::optional<QString>)>;
    void readText(const QString &key, QObject *context, ReadCallback done);
    // `done(true)` once the secret is kept (in the keychain or, without one, for the session).
    void writeText(const QString &key, const QString &value, QObject *context = nullptr,
                   std::function<void(bool)> done = {});
    void remove(const QString &key, QObject *context = nullptr, std::function<void()> done = {});

    // True once a secret had to be kept in memory because no keychain was available.
    bool isSessionOnly() const { return m_sessionOnly; }

private:
    using Step = std::function<void(std::function<void()> next)>;
    void enqueue(Step step);
    void runNext();
    void deliver(QPointer<QObject> context, bool hadContext, std::function<void()> call);

    std::unique_ptr<KeychainBackend> m_backend;
    QHash<QString, QString> m_session; // secrets kept for this session only
    bool m_sessionOnly = false;
    std::deque<Step> m_queue;
    bool m_running = false;
};

} // namespace platform
