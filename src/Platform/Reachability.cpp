/*
 * Runs the reachability watches. Each watch probes its host with a non-blocking TCP connect,
 * bounded by a single-shot time-out, either on its timer or on demand. Every live watch is listed
 * in g_live, so one probe's outcome can reach all watches of the same host, and HTTP request
 * outcomes can reach all of them. Every change is first recorded on all affected watches and only
 * then reported. Process-wide state also holds the fake status, which replaces all probing, and
 * the general watch behind liveStatus, built lazily for the configured general host.
 */
#include "Platform/Reachability.h"

#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <vector>

namespace platform {

namespace {
// Each watch is added in its constructor and removed in its destructor; the outcome loops rely on
// every entry being alive.
std::vector<Reachability *> g_live;
// While set, checkNow, probe and liveStatus report this value without touching the network.
std::optional<int> g_fake;
std::unique_ptr<Reachability> g_general;
QString g_generalHost;
quint16 g_generalPort = 0;
// The backend load is tried at most once, and only from the main thread.
bool g_networkInformationTried = false;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

bool onMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

Reachability::Reachability(const QString &host, quint16 port, QObject *parent)
    : QObject(parent), m_host(host), m_port(port) {
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Reachability::checkNow);
    m_timeout.setSingleShot(true);
    // A probe that neither connects nor fails within m_timeoutMs counts as not reachable.
    connect(&m_timeout, &QTimer::timeout, this, [this] { finishProbe(NotReachable); });
    g_live.push_back(this);
}

Reachability::~Reachability() {
    // Removed first so no later outcome loop reaches this watch; the socket is disconnected before
    // the abort so none of its signals come back here.
    std::erase(g_live, this);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool Reachability::parseHostAndPort(const QString &hostAndPort, QString *host, quint16 *port) {
    const QString text = hostAndPort.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("tcp://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const int defaultPort = url.scheme() == QLatin1String("http") ? 80 : 443;
    *host = url.host();
    *port = static_cast<quint16>(url.port(defaultPort));
    return true;
}

std::unique_ptr<Reachability> Reachability::reachabilityWithHostName(const QString &hostAndPort) {
    QString host;
    quint16 port = 0;
    if (!parseHostAndPort(hostAndPort, &host, &port))
        return nullptr;
    return std::make_unique<Reachability>(host, port);
}

void Reachability::setInterval(int ms) {
    m_timer.setInterval(ms);
}

bool Reachability::startNotifier() {
    if (m_notifying)
        return false;
    m_notifying = true;
    // Cleared so that the first report after starting comes even when the status is unchanged.
    m_reportedSinceStart = false;
    // Outcomes of the program's own requests keep every watch fresh.
    HttpClient::shared().setOutcomeObserver(&Reachability::noteRequestOutcome);
    m_timer.start();
    // The first report always comes after this call returns.
    QTimer::singleShot(0, this, &Reachability::checkNow);
    return true;
}

void Reachability::stopNotifier() {
    m_notifying = false;
    m_timer.stop();
}

void Reachability::checkNow() {
    if (g_fake) {
        // At most one queued fake report per watch; it reads g_fake again when it runs, so
        // clearing the fake in between drops it.
        if (!m_fakePending) {
            m_fakePending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_fakePending = false;
                    if (g_fake)
                        finishProbe(*g_fake);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // m_socket is a QPointer, so it also reads null if the socket was deleted elsewhere.
    if (m_socket)
        return; // a probe is under way
    if (m_host.isEmpty()) {
        // An empty host still answers later, never within the call.
        QMetaObject::invokeMethod(
            this, [this] { finishProbe(NotReachable); }, Qt::QueuedConnection);
        return;
    }
    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    socket->setProxy(QNetworkProxy::NoProxy);
    // Each handler compares the socket it captured with m_socket, so a late signal from a replaced
    // socket cannot end a newer probe.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (m_socket == socket)
            finishProbe(reachableStatus());
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        if (m_socket == socket)
            finishProbe(NotReachable);
    });
    m_timeout.start(m_timeoutMs);
    socket->connectToHost(m_host, m_port);
}

void Reachability::finishProbe(int status) {
    m_timeout.stop();
    if (QTcpSocket *socket = m_socket) {
        // Cleared before the abort, so any error the abort raises fails the m_socket check.
        // Deletion is deferred because this may run inside the socket's own signal.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // Every watch of the same host learns the outcome before any tells, as with a request that
    // got through: an observer of this one that asks another (the live status) hears the same,
    // whichever of their probes ends first.
    std::vector<std::pair<QPointer<Reachability>, bool>> learnt;
    const qint64 now = nowMs();
    for (Reachability *watch : g_live) {
        // Watches of the same host and port share the outcome; this watch is always included.
        if (watch != this && (watch->m_host != m_host || watch->m_port != m_port))
            continue;
        watch->m_lastProbeMs = now;
        // Held through QPointer because a report on one watch may lead an observer to delete
        // another.
        learnt.emplace_back(watch, watch->recordStatus(status));
    }
    for (const auto &[watch, changed] : learnt)
        if (watch)
            watch->reportStatus(changed);
}

void Reachability::setStatus(int status) {
    reportStatus(recordStatus(status));
}

bool Reachability::recordStatus(int status) {
    // The first result always counts as a change, even when it equals the default 0.
    const bool changed = !m_known || status != m_status;
    m_known = true;
    m_status = status;
    return changed;
}

void Reachability::reportStatus(bool changed) {
    const int status = m_status;
    // A stopped watch stores the status silently; after a start, the first report always goes out
    // and later ones only on change.
    if (!m_notifying || (!changed && m_reportedSinceStart))
        return;
    m_reportedSinceStart = true;
    emit reachabilityChanged(status);
    if (m_posts)
        NotificationCenter::defaultCenter().post(ChangedNotification,
                                                 QVariant::fromValue<QObject *>(this));
}

void Reachability::noteRequestOutcome(const QUrl &url, bool reached) {
    Q_UNUSED(url);
    // Under a fake status, real request outcomes change nothing.
    if (g_fake)
        return;
    // Queued: the caller is in the middle of finishing a request, and observers of the change
    // may stop or start requests themselves.
    if (reached && QCoreApplication::instance()) {
        // Every watch learns it before any tells: an observer of one that asks another (the
        // live status) hears the same.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                // Checked again because the fake may have been switched on between queuing and
                // running.
                if (g_fake)
                    return;
                std::vector<std::pair<QPointer<Reachability>, bool>> learnt;
                const int status = reachableStatus();
                // Every watch, whatever its host: one request that got through counts for all of
                // them.
                for (Reachability *watch : g_live) {
                    watch->m_lastProbeMs = nowMs();
                    learnt.emplace_back(watch, watch->recordStatus(status));
                }
                for (const auto &[watch, changed] : learnt)
                    if (watch)
                        watch->reportStatus(changed);
            },
            Qt::QueuedConnection);
        return;
    }
    // A success with no application object has nothing to queue on and is dropped.
    if (reached)
        return;
    // A failed request queues a fresh probe on each watch; the guard skips any watch deleted in
    // the meantime.
    for (Reachability *watch : g_live) {
        QPointer<Reachability> guard(watch);
        QMetaObject::invokeMethod(
            watch,
            [guard] {
                if (guard && !g_fake)
                    guard->checkNow();
            },
            Qt::QueuedConnection);
    }
}

int Reachability::reachableStatus() {
    // Other threads use only a backend already loaded.
    if (!g_networkInformationTried && onMainThread()) {
        g_networkInformationTried = true;
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered);
    }
    const QNetworkInformation *info = QNetworkInformation::instance();
    // With no backend, or one without metered support, a reachable host always reads as 2.
    if (info && info->supports(QNetworkInformation::Feature::Metered) && info->isMetered())
        return ReachableViaWWAN;
    return ReachableViaWiFi;
}

int Reachability::probe(const QString &host, quint16 port, int timeoutMs) {
    if (g_fake)
        return *g_fake;
    if (host.isEmpty())
        return NotReachable;
    // Blocks the calling thread for up to timeoutMs; no event loop runs.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(host, port);
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected ? reachableStatus() : NotReachable;
}

void Reachability::setGeneralHost(const QString &host, quint16 port) {
    // The same host and port keep the general watch and its status. A change drops the watch, so
    // the next liveStatus builds a new one.
    if (host == g_generalHost && port == g_generalPort)
        return;
    g_generalHost = host;
    g_generalPort = port;
    g_general.reset();
}

bool Reachability::hasGeneralHost() {
    return !g_generalHost.isEmpty();
}

int Reachability::liveStatus() {
    if (g_fake)
        return *g_fake;
    if (g_generalHost.isEmpty())
        return NotReachable;
    if (!g_general) {
        static bool cleanupRegistered = false;
        // The cleanup routine is registered only once, however often the general watch is rebuilt.
        if (!cleanupRegistered) {
            cleanupRegistered = true;
            // Its timers must go while the application object still exists.
            qAddPostRoutine([] { g_general.reset(); });
        }
        g_general = std::make_unique<Reachability>(g_generalHost, g_generalPort);
        g_general->setPostsNotifications(false);
        g_general->setTimeout(kLiveTimeoutMs);
    }
    Reachability &w = *g_general;
    // Only the first question blocks, for at most kLiveTimeoutMs; afterwards the timer and request
    // outcomes keep the status fresh.
    if (!w.hasStatus()) {
        const int status = probe(w.m_host, w.m_port, kLiveTimeoutMs);
        w.m_lastProbeMs = nowMs();
        w.setStatus(status);
        w.startNotifier(); // kept fresh in the background from now on
        return status;
    }
    // A stale status is still returned; it only queues a probe for the next question. With a last
    // probe 2500 ms ago, the stored status is returned and a new probe starts.
    if (nowMs() - w.m_lastProbeMs > 2000)
        w.checkNow();
    return w.m_status;
}

void Reachability::setFakeStatus(int status) {
    g_fake = status;
    // A copy, because setStatus emits signals and observers may create or destroy watches.
    const std::vector<Reachability *> watches = g_live;
    for (Reachability *w : watches) {
        // Watches never started and never probed stay unknown; only started or already answered
        // watches take the fake status now.
        if (w->m_notifying || w->m_known)
            w->setStatus(status);
    }
}

void Reachability::clearFakeStatus() {
    // Nothing is probed again here: watches keep the fake status until their next real probe.
    g_fake.reset();
}

std::optional<int> Reachability::fakeStatus() {
    return g_fake;
}

void Reachability::reset(std::optional<int> fake) {
    // Only the general watch goes; other watches keep their statuses.
    g_general.reset();
    g_generalHost.clear();
    g_generalPort = 0;
    g_fake = fake;
}

} // namespace platform
