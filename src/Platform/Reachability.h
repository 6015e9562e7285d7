#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpSocket;

namespace platform {

// The reachability watch of one host: a TCP connect with its own time-out, repeated on a timer
// and on demand, and refreshed by the outcomes of real requests (`noteRequestOutcome`, which
// the HTTP client calls). Status 2 when the host accepts a connection, 0 when it does not, and
// 1 only when a loaded QNetworkInformation backend says the connection is metered.
//
// A started watch posts "NetworkReachabilityChangedNotification" on the default notification
// centre, with itself as the object, when its status changes. The first report after
// `startNotifier` always comes, and always later than the call (queued on the event loop).
// Main thread only.
//
// Tests switch on a fake status (`setFakeStatus`): every watch then reports that status
// without touching the network, and changing it reports the change at once.
class Reachability : public QObject {
    Q_OBJECT
public:
    enum Status { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    static inline const QString ChangedNotification =
        QStringLiteral("NetworkReachabilityChangedNotification");
    static constexpr int kDefaultIntervalMs = 15000;
    static constexpr int kDefaultTimeoutMs = 3000;

    Reachability(const QString &host, quint16 port, QObject *parent = nullptr);
    // `hostAndPort`: "host", "host:port", "[v6]:port" or a URL; the port defaults to 443
    // (80 for an http URL). Null when no host can be read from it.
    static std::unique_ptr<Reachability> reachabilityWithHostName(const QString &hostAndPort);
    // Reads host and port as `reachabilityWithHostName` does; false when there is no host.
    static bool parseHostAndPort(const QString &hostAndPort, QString *host, quint16 *port);
    ~Reachability() override;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    // Starts the timer and queues the first probe, and makes the HTTP client report the
    // outcomes of its requests here. Returns false when it was already running.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return m_notifying; }
    // Probes now (unless a probe is already under way); the outcome arrives later.
    void checkNow();
    // The last known status; 0 until the first probe is done.
    int currentReachabilityStatus() const { return m_status; }
    bool hasStatus() const { return m_known; }

    void setInterval(int ms);
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // A watch that only answers questions posts nothing (the live probe uses one).
    void setPostsNotifications(bool posts) { m_posts = posts; }

    // Called with the outcome of every real request: one that reached its host shows the
    // network works (every watch becomes reachable at once); one that could not reach it makes
    // every watch probe again now.
    static void noteRequestOutcome(const QUrl &url, bool reached);

    // The status to report for a host that accepts connections: 2, or 1 when a loaded
    // QNetworkInformation backend says the connection is metered.
    static int reachableStatus();

    // The live state for code that must answer now: the general watch's last status, which
    // request outcomes keep fresh; a new probe is started in the background for the next
    // question. Before the general watch has any status it probes once, blocking for at most
    // `kLiveTimeoutMs` (no event loop runs). 0 when no host is configured.
    static constexpr int kLiveTimeoutMs = 1500;
    static int liveStatus();
    static void setGeneralHost(const QString &host, quint16 port);
    static bool hasGeneralHost();
    // One blocking connect (no event loop runs); honours the fake status.
    static int probe(const QString &host, quint16 port, int timeoutMs);

    static void setFakeStatus(int status);
    static void clearFakeStatus();
    static std::optional<int> fakeStatus();
    // Test hook: drop the general watch and set the fake status given (nullopt: real probes).
    static void reset(std::optional<int> fake = std::nullopt);

signals:
    void reachabilityChanged(int status);

private:
    void setStatus(int status);
    // The two halves of setStatus: take the status (true when it changed), then tell of it.
    bool recordStatus(int status);
    void reportStatus(bool changed);
    void finishProbe(int status);

    QString m_host;
    quint16 m_port = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    QTimer m_timer;
    QTimer m_timeout;
    QPointer<QTcpSocket> m_socket;
    int m_status = NotReachable;
    bool m_known = false;
    bool m_notifying = false;
    bool m_reportedSinceStart = false;
    bool m_posts = true;
    bool m_fakePending = false;
    qint64 m_lastProbeMs = 0;
};

} // namespace platform
