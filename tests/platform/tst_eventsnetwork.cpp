/*
 * Exercises the notification bus, the shared values singleton and the reachability watches, with a
 * fresh TestEnvironment for each test. Events go by name to registered observers, synchronously,
 * with an optional sender and a userInfo map. The application delegate registers for reachability
 * changes at launch; the tests expect it to copy each report into
 * ZVRSharedValues::currentNetworkStatus and to show a toast when the network is lost. Watches
 * report either a fake status set through setFakeStatus or the result of real TCP probes of
 * loopback servers. Request outcomes reported to Reachability or the HTTP client make watches
 * change their status, and a user Info.plist selects the host that the live status probes.
 */
#include "Platform/Folders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Toast.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRSharedValues.h"
#include "ZVRAppDelegate.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWidget>

using platform::Notification;
using platform::Reachability;

namespace {

// Collects the notifications one observer receives.
class Listener : public QObject {
public:
    QList<Notification> seen;
    // seen keeps notifications in arrival order, so seen.first() is the first delivery.
    void onEvent(const Notification &n) { seen << n; }
};

// A port on loopback that nothing listens on.
quint16 closedPort() {
    // Listening on port 0 lets the system pick a free port, and closing frees it again. Connecting
    // to it then fails until a later listen claims that port, as reachabilityAgainstLoopback does.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Rewrites the user Info.plist as a dict with one key, so a key written by an earlier call is gone
// afterwards. QVERIFY here returns only from this helper, but the failure is still recorded for
// the test.
void writeUserConfig(const QString &key, const QString &value) {
    QFile f(platform::Folders::root() + "/Info.plist");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString("<plist version=\"1.0\"><dict><key>%1</key><string>%2</string></dict></plist>")
                .arg(key, value)
                .toUtf8());
}

} // namespace

class TestEventsNetwork : public QObject {
    Q_OBJECT
private slots:
    // A fresh environment per test keeps user files and defaults written by one test out of the
    // next.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // --- event bus ---

    void eventNamesAndPayloadKeys() {
        // Each event name equals its identifier spelled as it stands. Reachability's change
        // notification is the same string, which is how the delegate's observer hears reports
        // posted by watches.
        QCOMPARE(ZVREventManager::BookDownloadStatusDidChangedNotification,
                 QString("BookDownloadStatusDidChangedNotification"));
        QCOMPARE(ZVREventManager::BookShelfEnteryEditeStateEvent,
                 QString("BookShelfEnteryEditeStateEvent"));
        QCOMPARE(ZVREventManager::BookShelfExitEditeStateEvent,
                 QString("BookShelfExitEditeStateEvent"));
        QCOMPARE(ZVREventManager::NetworkReachabilityChangedNotification,
                 QString("NetworkReachabilityChangedNotification"));
        QCOMPARE(Reachability::ChangedNotification,
                 ZVREventManager::NetworkReachabilityChangedNotification);

        // The two-argument form carries id and status, and the three-argument form adds errorCode.
        // QVariantMap returns its keys sorted, which is the order these lists are compared in.
        const QVariantMap fromScreen = ZVREventManager::downloadStatusInfo(5000000000LL, 2);
        QCOMPARE(fromScreen.keys(), QStringList({"downloadStatus", "downloadingID"}));
        // A 64-bit id survives the payload unchanged.
        QCOMPARE(fromScreen["downloadingID"].toLongLong(), 5000000000LL);
        QCOMPARE(fromScreen["downloadStatus"].toInt(), 2);
        const QVariantMap fromManager = ZVREventManager::downloadStatusInfo(7, 7, 4);
        QCOMPARE(fromManager.keys(), QStringList({"downloadStatus", "downloadingID", "errorCode"}));
        QCOMPARE(fromManager["errorCode"].toInt(), 4);
    }

    // form selects which fire call runs, withSender says whether the local QObject should come
    // back as the sender, and userInfo is the map both observers must receive. The error form must
    // deliver the message under the key error.
    void fireOperationsCarrySenderAndUserInfo_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("withSender");
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::newRow("name only") << 0 << false << QVariantMap();
        QTest::newRow("sender") << 1 << true << QVariantMap();
        // An explicit null sender reads back as nullptr, the same as the name-only form.
        QTest::newRow("null sender") << 2 << false << QVariantMap();
        QTest::newRow("more data") << 3 << true << ZVREventManager::downloadStatusInfo(3, 4, 0);
        QTest::newRow("error") << 4 << true << QVariantMap{{"error", QString("disk full")}};
    }
    void fireOperationsCarrySenderAndUserInfo() {
        QFETCH(int, form);
        QFETCH(bool, withSender);
        QFETCH(QVariantMap, userInfo);
        Listener a, b;
        QObject sender;
        const QString name = ZVREventManager::BookDownloadStatusDidChangedNotification;
        // One member-function observer and one lambda observer share the name, and each must be
        // called exactly once.
        ZVREventManager::Register(&a, &Listener::onEvent, name);
        ZVREventManager::Register(
            &b, [&](const Notification &n) { b.seen << n; }, name);
        switch (form) {
        case 0:
            ZVREventManager::FireEvent(name);
            break;
        case 1:
            ZVREventManager::FireEvent(&sender, name);
            break;
        case 2:
            ZVREventManager::FireEvent(nullptr, name);
            break;
        case 3:
            ZVREventManager::FireEvent(&sender, name, userInfo);
            break;
        case 4:
            ZVREventManager::FireErrorEvent(&sender, name, QString("disk full"));
            break;
        }
        // Synchronous: both observers ran before the fire returned.
        QCOMPARE(a.seen.size(), 1);
        QCOMPARE(b.seen.size(), 1);
        const Notification &n = a.seen.first();
        QCOMPARE(n.name, name);
        // ZVREventManager::sender reads the sender back out of the notification; it is nullptr for
        // forms 0 and 2.
        QCOMPARE(ZVREventManager::sender(n), withSender ? &sender : nullptr);
        QCOMPARE(n.userInfo, userInfo);
    }

    // Unregister with a name removes only that registration; without a name it removes all of the
    // observer's registrations. a counts 2 after the first pair of fires and b counts 1. After a
    // is removed, its count stays at 2 while b reaches 2.
    void unregisteringAndUnobservedEvents() {
        Listener a, b;
        ZVREventManager::Register(&a, &Listener::onEvent,
                                  ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVREventManager::Register(&a, &Listener::onEvent,
                                  ZVREventManager::BookShelfExitEditeStateEvent);
        ZVREventManager::Register(&b, &Listener::onEvent,
                                  ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVREventManager::Register(&b, &Listener::onEvent,
                                  ZVREventManager::BookShelfExitEditeStateEvent);

        ZVREventManager::Unregister(&b, ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVREventManager::FireEvent(ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVREventManager::FireEvent(ZVREventManager::BookShelfExitEditeStateEvent);
        QCOMPARE(a.seen.size(), 2);
        QCOMPARE(b.seen.size(), 1); // only the exit event

        ZVREventManager::Unregister(&a);
        ZVREventManager::FireEvent(ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVREventManager::FireEvent(ZVREventManager::BookShelfExitEditeStateEvent);
        QCOMPARE(a.seen.size(), 2);
        QCOMPARE(b.seen.size(), 2);

        ZVREventManager::FireEvent("NobodyListens"); // nothing happens
        {
            // An observer destroyed while still registered is dropped from the center. The later
            // fire calls nothing, and the center counts 0 observers for the name.
            Listener gone;
            ZVREventManager::Register(&gone, &Listener::onEvent, "Short");
        }
        ZVREventManager::FireEvent("Short"); // a destroyed observer is not called
        QCOMPARE(platform::NotificationCenter::defaultCenter().observerCount("Short"), 0);
    }

    // --- shared values ---

    void sharedValuesStartEmptyAndShareTheTopicList() {
        // shared() returns one instance. It starts with zero numbers, null names and a non-null,
        // empty topic list held by shared_ptr.
        auto &v = ZVRSharedValues::shared();
        QCOMPARE(v.noteFirstIndex, 0);
        QVERIFY(v.array && v.array->isEmpty());
        QVERIFY(v.name0.isNull() && v.name1.isNull());
        QCOMPARE(v.sid1, 0);
        QCOMPARE(v.sid2, 0);
        QCOMPARE(v.currentNetworkStatus, 0);

        // Copying the shared_ptr shares the list itself. A writer has to clear and refill that
        // same list, not assign a new one, for holders of a copy to see the change.
        const std::shared_ptr<QVariantList> held = v.array; // a reader keeps the list
        v.array->clear();
        v.array->append(QVariantMap{{"id", 3}, {"name", "topic"}});
        QCOMPARE(held->size(), 1); // the writer refilled the same list
        v.noteFirstIndex = 120;
        QCOMPARE(ZVRSharedValues::shared().noteFirstIndex, 120);
        // reset brings the starting values back; noteFirstIndex returning to 0 shows it.
        ZVRSharedValues::reset();
        QCOMPARE(ZVRSharedValues::shared().noteFirstIndex, 0);
    }

    // --- network status ---

    void networkStatusChangesReachObserversAndTheSharedValue() {
        // The application delegate registers its handler at launch; it, not this test, keeps
        // the shared value. A plain observer counts the watch's reports.
        ZVRAppDelegate app;
        // Launching the delegate registers its reachability handler, which keeps the shared status
        // and the toast. The local Listener only counts reports.
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        Listener delegate;
        ZVREventManager::Register(&delegate, &Listener::onEvent,
                                  ZVREventManager::NetworkReachabilityChangedNotification);

        // While a fake status is set, watches report it without probing. WiFi reads as 2, WWAN as
        // 1 and NotReachable as 0, as the checks below show.
        Reachability::setFakeStatus(Reachability::ReachableViaWiFi);
        Reachability watch("well-known.example", 443);
        QVERIFY(watch.startNotifier());
        // A second startNotifier on a running watch returns false.
        QVERIFY(!watch.startNotifier());
        // Before the first report the shared value is 0 while the live probe already says 2.
        QCOMPARE(delegate.seen.size(), 0);
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 0);
        QCOMPARE(ZVRCheckNetwork::curNetworkStatus(), 2u);

        // The first report arrives later through the event loop, hence QTRY; its sender is the
        // watch itself.
        QTRY_COMPARE(delegate.seen.size(), 1);
        QCOMPARE(ZVREventManager::sender(delegate.seen[0]), &watch);
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 2);

        QVERIFY(platform::ui::Toast::history().isEmpty());
        Reachability::setFakeStatus(Reachability::NotReachable);
        // Later fake changes reach a running watch synchronously, so the count and the toast are
        // already there without waiting.
        QCOMPARE(delegate.seen.size(), 2);
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 0);
        QCOMPARE(platform::ui::Toast::history(), QStringList{ZVRAppDelegate::OfflineMessage});
        Reachability::setFakeStatus(Reachability::NotReachable); // no change, no report
        // checkNow and a short wait show that a probe finding the same status sends nothing.
        watch.checkNow();
        QTest::qWait(20);
        QCOMPARE(delegate.seen.size(), 2);
        Reachability::setFakeStatus(Reachability::ReachableViaWWAN);
        QCOMPARE(delegate.seen.size(), 3);
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 1);

        // Between reports the shared value keeps the last state.
        watch.stopNotifier();
        Reachability::setFakeStatus(Reachability::ReachableViaWiFi);
        QCOMPARE(delegate.seen.size(), 3);
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 1);
        QCOMPARE(ZVRCheckNetwork::curNetworkStatus(), 2u);
    }

    // clearFakeStatus makes watches probe for real. reachableStatus is what a working connection
    // reports on this machine, 1 or 2. A watch on a closed port still sends a first report of 0. A
    // failed request outcome makes the watch probe again. A successful one from the HTTP client
    // marks it reachable even though its port is closed again.
    void reachabilityAgainstLoopback() {
        Reachability::clearFakeStatus();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const int reachable = Reachability::reachableStatus();
        QVERIFY(reachable == 1 || reachable == 2);

        Reachability open("127.0.0.1", server.serverPort());
        QSignalSpy openSpy(&open, &Reachability::reachabilityChanged);
        open.startNotifier();
        QTRY_COMPARE(openSpy.size(), 1);
        QCOMPARE(openSpy[0][0].toInt(), reachable);
        QCOMPARE(open.currentReachabilityStatus(), reachable);

        const quint16 port = closedPort();
        Reachability closed("127.0.0.1", port);
        QSignalSpy closedSpy(&closed, &Reachability::reachabilityChanged);
        closed.startNotifier();
        QTRY_COMPARE(closedSpy.size(), 1); // the first report comes even when it is 0
        QCOMPARE(closedSpy[0][0].toInt(), 0);

        // The host comes up: a probe on demand sees it.
        QTcpServer later;
        QVERIFY(later.listen(QHostAddress::LocalHost, port));
        closed.checkNow();
        QTRY_COMPARE(closedSpy.size(), 2);
        QCOMPARE(closed.currentReachabilityStatus(), reachable);

        // It goes down again; a request that could not get through makes the watch look again.
        later.close();
        // The URL names port 1, not the watched port, yet the watch still looks again, so outcomes
        // are not matched to a watch by port.
        Reachability::noteRequestOutcome(QUrl("http://127.0.0.1:1/"), false);
        QTRY_COMPARE(closedSpy.size(), 3);
        QCOMPARE(closed.currentReachabilityStatus(), 0);
        // A request of the HTTP client that got through shows the network works.
        platform::HttpClient::shared().reportOutcome(QUrl("http://127.0.0.1:1/"),
                                                     platform::HttpError::None);
        QTRY_COMPARE(closedSpy.size(), 4);
        QCOMPARE(closed.currentReachabilityStatus(), reachable);

        // probe checks once, without a watch, and returns the same status values.
        QCOMPARE(Reachability::probe("127.0.0.1", server.serverPort(), 1000), reachable);
        QCOMPARE(Reachability::probe("127.0.0.1", closedPort(), 1000), 0);
    }

    // A request that got through reaches every watch before any of them tells: whoever hears
    // the first report and asks another watch hears the same, whatever order they were made in.
    void everyWatchKnowsBeforeAnyTells() {
        Reachability::clearFakeStatus();
        const quint16 port = closedPort();
        Reachability first("127.0.0.1", port);
        Reachability second("127.0.0.1", port);
        QSignalSpy firstSpy(&first, &Reachability::reachabilityChanged);
        QSignalSpy secondSpy(&second, &Reachability::reachabilityChanged);
        first.startNotifier();
        second.startNotifier();
        QTRY_COMPARE(firstSpy.size(), 1);
        QTRY_COMPARE(secondSpy.size(), 1);
        QCOMPARE(first.currentReachabilityStatus(), 0);
        QCOMPARE(second.currentReachabilityStatus(), 0);
        // Starting at -1 proves the lambda ran. It records second's status at the moment first
        // reports, which must already be reachable even if second has not reported yet.
        int heardBySecond = -1;
        connect(&first, &Reachability::reachabilityChanged, this,
                [&] { heardBySecond = second.currentReachabilityStatus(); });
        Reachability::noteRequestOutcome(QUrl("http://127.0.0.1:1/"), true);
        QTRY_COMPARE(firstSpy.size(), 2);
        QCOMPARE(heardBySecond, Reachability::reachableStatus());
        QTRY_COMPARE(secondSpy.size(), 2);
    }

    // A probe that fails tells every watch of its host before any of them reports: the
    // delegate's handler, which asks the live status when its watch reports, hears the same.
    void aFailedProbeTellsEveryWatchOfItsHostFirst() {
        Reachability::clearFakeStatus();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        Reachability first("127.0.0.1", port);
        Reachability second("127.0.0.1", port);
        Reachability elsewhere("127.0.0.1", closedPort());
        QSignalSpy firstSpy(&first, &Reachability::reachabilityChanged);
        QSignalSpy secondSpy(&second, &Reachability::reachabilityChanged);
        for (auto *watch : {&first, &second, &elsewhere})
            watch->startNotifier();
        // Waiting for every first report before taking the spy counts means only later reports are
        // counted.
        QTRY_VERIFY(first.hasStatus() && second.hasStatus() && elsewhere.hasStatus());
        QTRY_COMPARE(first.currentReachabilityStatus(), Reachability::reachableStatus());
        QTRY_COMPARE(second.currentReachabilityStatus(), Reachability::reachableStatus());
        QTRY_COMPARE(elsewhere.currentReachabilityStatus(), 0);
        const auto firstBefore = firstSpy.size(), secondBefore = secondSpy.size();

        server.close();
        int heardBySecond = -1;
        connect(&first, &Reachability::reachabilityChanged, this,
                [&] { heardBySecond = second.currentReachabilityStatus(); });
        first.checkNow();
        QTRY_COMPARE(firstSpy.size(), firstBefore + 1);
        QCOMPARE(heardBySecond, 0);
        // Checked without QTRY: second's report must already have been sent by the time first's
        // arrived.
        QCOMPARE(secondSpy.size(), secondBefore + 1); // told too, without a probe of its own
        QCOMPARE(elsewhere.currentReachabilityStatus(), 0);
    }

    // With only ServerHost set, reachabilityHost is its host:port with scheme and path dropped; a
    // ReachabilityHost key names the host directly. curNetworkStatus and isServiceAvailable probe
    // that host when called, and they leave the shared value as it was.
    void liveStatusUsesTheConfiguredHost() {
        Reachability::clearFakeStatus();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = closedPort();
        writeUserConfig("ServerHost", QString("http://127.0.0.1:%1/api").arg(port));
        QCOMPARE(ZVRCheckNetwork::reachabilityHost(), QString("127.0.0.1:%1").arg(port));
        QCOMPARE(ZVRCheckNetwork::curNetworkStatus(), 0u);
        QVERIFY(!ZVRCheckNetwork::isServiceAvailable());
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 0); // never written by the probe

        Reachability::reset();
        writeUserConfig("ReachabilityHost", QString("127.0.0.1:%1").arg(server.serverPort()));
        QCOMPARE(ZVRCheckNetwork::curNetworkStatus(),
                 static_cast<unsigned>(Reachability::reachableStatus()));
        writeUserConfig("ServerHost", QString("http://127.0.0.1:%1").arg(server.serverPort()));
        QVERIFY(ZVRCheckNetwork::isServiceAvailable());
    }

    // The message appears as one HUD on the given view, with a label as its custom view and
    // opacity 0.65. It stays 5 seconds unless the first preferred language is exactly zh-Hans,
    // which gives 3; a regional form such as zh-Hans-CN gets 5.
    void networkStatusMessage() {
        QWidget view;
        view.resize(320, 568);
        platform::UserDefaults::standard().setObject("AppleLanguages",
                                                     QStringList{"en", "zh-Hans"});
        QCOMPARE(ZVRCheckNetwork::networkStatusMessageSeconds(), 5);
        const QString text =
            "The connection to the server is unstable; the program now runs offline.";
        ZVRCheckNetwork::showNetworkStatusMessage(text, &view);
        const auto huds = platform::ui::ProgressHUD::allHUDsForView(&view);
        QCOMPARE(huds.size(), 1);
        QCOMPARE(huds[0]->mode(), platform::ui::ProgressHUD::Mode::CustomView);
        QCOMPARE(huds[0]->opacity(), 0.65);
        // White 13-point text, at most 200 points wide, wrapped to the lines it needs.
        auto *label = qobject_cast<platform::ui::Label *>(huds[0]->customView());
        QVERIFY(label);
        QCOMPARE(label->font().pixelSize(), 13); // points are pixels here
        QVERIFY(label->width() <= 200);
        // At 13 pixels and at most 200 wide the sentence needs two or more lines. Joining them
        // with spaces gives the text back, so wrapping drops no words.
        QVERIFY(label->displayedLines().size() >= 2);
        QCOMPARE(label->displayedLines().join(" ").simplified(), text);
        platform::UserDefaults::standard().setObject("AppleLanguages",
                                                     QStringList{"zh-Hans", "en"});
        QCOMPARE(ZVRCheckNetwork::networkStatusMessageSeconds(), 3);
        platform::UserDefaults::standard().setObject("AppleLanguages", QStringList{"zh-Hans-CN"});
        QCOMPARE(ZVRCheckNetwork::networkStatusMessageSeconds(), 5);
    }

    // Bare names default to port 443 and http URLs to 80, while an explicit port wins. A bracketed
    // IPv6 address loses its brackets, and empty text fails, leaving an empty host and port 0.
    void hostNamesAreRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("bare") << "www.example.com"
                              << "www.example.com" << 443;
        QTest::newRow("with port") << "127.0.0.1:8080"
                                   << "127.0.0.1" << 8080;
        QTest::newRow("http url") << "http://books.example.org/api"
                                  << "books.example.org" << 80;
        QTest::newRow("https url") << "https://books.example.org:8443"
                                   << "books.example.org" << 8443;
        QTest::newRow("v6") << "[::1]:9000"
                            << "::1" << 9000;
        QTest::newRow("empty") << ""
                               << "" << 0;
    }
    void hostNamesAreRead() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h;
        quint16 p = 0;
        // parseHostAndPort returns true only when it found a host, and reachabilityWithHostName
        // creates a watch only for text that parses.
        QCOMPARE(Reachability::parseHostAndPort(text, &h, &p), !host.isEmpty());
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
        QCOMPARE(Reachability::reachabilityWithHostName(text) != nullptr, !host.isEmpty());
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestEventsNetwork)
#include "tst_eventsnetwork.moc"
