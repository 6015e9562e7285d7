/*
 * Keeps secrets through a replaceable backend and runs every request in turn. `readText`,
 * `writeText` and `remove` each wrap their work in a Step that `enqueue` appends. `runNext` starts
 * a step only after the previous one has called its `next`, so backend calls never overlap.
 * Replies pass through `deliver`, which drops them once the caller's context is gone. A QPointer
 * to the keychain guards against one that was released meanwhile. Writes that fail fall back to an
 * in-memory session map, and reads consult that map before the backend.
 */
#include "Platform/Keychain.h"

#include "Platform/Log.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

namespace platform {

namespace {
std::unique_ptr<Keychain> g_keychain;

KeychainBackend::Result resultOf(const QKeychain::Job *job) {
    switch (job->error()) {
    case QKeychain::NoError:
        return KeychainBackend::Result::Ok;
    case QKeychain::EntryNotFound: // also what a locked keyring answers
        return KeychainBackend::Result::NotFound;
    default:
        // Every other job error counts as no usable keychain, which makes `writeText` keep the
        // secret for the session.
        return KeychainBackend::Result::Unavailable;
    }
}

template <class F> void queued(QObject *context, F f) {
    // A queued invocation runs on a later pass of the context's event loop, never inside the
    // caller's call.
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}
} // namespace

// --- QtKeychain -------------------------------------------------------------------------------

QtKeychainBackend::QtKeychainBackend(const QString &service) : m_service(service) {}

void QtKeychainBackend::read(const QString &key, ReadDone done) {
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The job itself is the connection context, so the handler goes with the auto-deleted job. The
    // text is taken only on success.
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *j) {
        const auto r = resultOf(j);
        if (r == KeychainBackend::Result::Unavailable)
            ZVRLOG(QStringLiteral("keychain read failed: %1").arg(j->errorString()));
        done(r, r == KeychainBackend::Result::Ok
                    ? static_cast<QKeychain::ReadPasswordJob *>(j)->textData()
                    : QString());
    });
    job->start();
}

void QtKeychainBackend::write(const QString &key, const QString &value, Done done) {
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *j) {
        const auto r = resultOf(j);
        // The log line carries only the error text, never the key or the value.
        if (r != KeychainBackend::Result::Ok)
            ZVRLOG(QStringLiteral("keychain write failed: %1").arg(j->errorString()));
        done(r);
    });
    job->start();
}

void QtKeychainBackend::remove(const QString &key, Done done) {
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done](QKeychain::Job *j) { done(resultOf(j)); });
    job->start();
}

// --- memory -----------------------------------------------------------------------------------

void MemoryKeychainBackend::read(const QString &key, ReadDone done) {
    // Answers are posted to the event loop, so this backend also replies later, as QtKeychain
    // does.
    queued(this, [this, key, done] {
        if (!m_available)
            done(Result::Unavailable, QString());
        else if (m_items.contains(key))
            done(Result::Ok, m_items.value(key));
        else
            done(Result::NotFound, QString());
    });
}

void MemoryKeychainBackend::write(const QString &key, const QString &value, Done done) {
    queued(this, [this, key, value, done] {
        if (!m_available) {
            done(Result::Unavailable);
            return;
        }
        m_items.insert(key, value);
        done(Result::Ok);
    });
}

void MemoryKeychainBackend::remove(const QString &key, Done done) {
    queued(this, [this, key, done] {
        if (!m_available) {
            done(Result::Unavailable);
            return;
        }
        // Removing a key that is absent reports NotFound.
        done(m_items.remove(key) ? Result::Ok : Result::NotFound);
    });
}

// --- keychain ---------------------------------------------------------------------------------

Keychain &Keychain::shared() {
    // The keychain is made on demand, so after `release()` the next call builds a fresh one over
    // QtKeychain.
    if (!g_keychain) {
        g_keychain = std::make_unique<Keychain>();
        g_keychain->setBackend(std::make_unique<QtKeychainBackend>(ServiceName));
    }
    return *g_keychain;
}

void Keychain::resetForTests() {
    // Replacing the pointer destroys the previous keychain. Its pending steps then find their
    // QPointer null and stop.
    g_keychain = std::make_unique<Keychain>();
    g_keychain->setBackend(std::make_unique<MemoryKeychainBackend>());
}

void Keychain::release() {
    g_keychain.reset();
}

void Keychain::resetToDesktop() {
    g_keychain.reset();
    shared();
}

void Keychain::setBackend(std::unique_ptr<KeychainBackend> backend) {
    m_backend = std::move(backend);
}

void Keychain::enqueue(Step step) {
    m_queue.push_back(std::move(step));
    // Work starts only when idle; otherwise the running step's `next()` reaches this step in queue
    // order.
    if (!m_running)
        runNext();
}

void Keychain::runNext() {
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    Step step = std::move(m_queue.front());
    m_queue.pop_front();
    // `next()` checks the QPointer, so a backend answer arriving after `release()` does not touch
    // a destroyed keychain.
    QPointer<Keychain> self(this);
    step([self] {
        if (self)
            self->runNext();
    });
}

void Keychain::deliver(QPointer<QObject> context, bool hadContext, std::function<void()> call) {
    // A callback is dropped when it is empty, or when a context was given and has since been
    // destroyed. A null context means the callback always runs.
    if (!call || (hadContext && !context))
        return;
    call();
}

void Keychain::readText(const QString &key, QObject *context, ReadCallback done) {
    QPointer<QObject> guard(context);
    // Both a missing and a destroyed context leave the guard null, so `hadContext` is needed to
    // tell them apart.
    const bool hadContext = context != nullptr;
    QPointer<Keychain> self(this);
    enqueue([=, this](std::function<void()> next) {
        auto answer = [=](std::optional<QString> value) {
            if (self)
                self->deliver(guard, hadContext, [done, value] {
                    if (done)
                        done(value);
                });
            // `next` runs whether or not the reply was delivered, so the queue moves on either
            // way.
            next();
        };
        // A session-only secret answers first. It is still posted through the event loop, so the
        // callback never runs inside `readText`.
        if (m_session.contains(key)) {
            const QString value = m_session.value(key);
            queued(this, [answer, value] { answer(value); });
            return;
        }
        m_backend->read(key, [answer](KeychainBackend::Result r, const QString &value) {
            // NotFound and Unavailable both come back as no value.
            answer(r == KeychainBackend::Result::Ok ? std::optional<QString>(value) : std::nullopt);
        });
    });
}

void Keychain::writeText(const QString &key, const QString &value, QObject *context,
                         std::function<void(bool)> done) {
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QPointer<Keychain> self(this);
    enqueue([=, this](std::function<void()> next) {
        m_backend->write(key, value, [=](KeychainBackend::Result r) {
            if (self) {
                if (r == KeychainBackend::Result::Ok) {
                    // A secret stored in the keychain drops any session copy, so later reads go to
                    // the backend.
                    self->m_session.remove(key);
                } else {
                    // The message is logged only on the first fallback and names the backend, not
                    // the key or the value.
                    if (!self->m_sessionOnly)
                        ZVRLOG(QStringLiteral("No keychain is available (%1): secrets are kept "
                                              "in memory for this session only.")
                                   .arg(self->m_backend->name()));
                    self->m_sessionOnly = true;
                    self->m_session.insert(key, value);
                }
                // The caller hears true in both branches, since the secret is kept either way.
                self->deliver(guard, hadContext, [done] {
                    if (done)
                        done(true);
                });
            }
            next();
        });
    });
}

void Keychain::remove(const QString &key, QObject *context, std::function<void()> done) {
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QPointer<Keychain> self(this);
    enqueue([=, this](std::function<void()> next) {
        // The session copy goes before the backend call, so a read queued after this remove cannot
        // see it, even when the backend fails.
        m_session.remove(key);
        // The backend's result is ignored: `done` runs whether or not an entry existed.
        m_backend->remove(key, [=](KeychainBackend::Result) {
            if (self)
                self->deliver(guard, hadContext, [done] {
                    if (done)
                        done();
                });
            next();
        });
    });
}

} // namespace platform
