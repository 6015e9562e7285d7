// One failure, one message: what a call that does not reach the web service says (its alert,
// or the offline message when the service's host is gone too), and when the offline message is
// said at all (never over an alert, a page that says it itself, or itself). Real calls to the
// loopback service over HTTP and real probes of its port, unless a row fakes the network.

#include "Logic/Store/ZVRCatalogModel.h"
#include "Platform/Clock.h"
#include "Platform/Reachability.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Toast.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRNetworkMessages.h"
#include "Utils/ZVRSharedValues.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QTest>

using platform::Reachability;
using platform::ui::AlertCenter;
using platform::ui::Toast;
using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {
const QString kCatalogPath = QStringLiteral("/SearchService.svc/GetCatalog");
const QString kFailure = QStringLiteral("请求服务器失败");

int offlineMessagesSaid() {
    return int(Toast::history().count(ZVRNetworkMessages::OfflineMessage));
}

int failureAlertsShown() {
    int n = 0;
    for (const auto &record : AlertCenter::shared().history())
        n += record.message == kFailure ? 1 : 0;
    return n;
}
} // namespace

class TestNetworkMessages : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // The service's address, as the program and its network watches know it.
        QVERIFY(zvrtest::startAsWebService(*m_server, true));
    }
    void cleanup() {
        ZVRNetworkMessages::setScreenNoticeCheck({});
        platform::Clock::setCurrent(nullptr);
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // The category tree asked while the service fails in one way or another. "network": real
    // probes, or the tests' fake reachable or down; "reported": the network state the program
    // last heard of (a report of a change is on its way when it differs from the probe's).
    void aFailedCallSaysOneThing_data() {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("offline");
        QTest::newRow("service stopped: the offline message, no alert")
            << "real"
            << "stopped" << 0 << false << true;
        QTest::newRow("service stopped, its report on the way: neither here")
            << "real"
            << "stopped" << 2 << false << false;
        QTest::newRow("the host answers, not as the service: the alert")
            << "real"
            << "answers HTML" << 2 << true << false;
        QTest::newRow("the connection dropped, the host there: the alert")
            << "real"
            << "drops" << 0 << true << false;
        QTest::newRow("faked reachable: the alert at once") << "reachable"
                                                            << "stopped" << 2 << true << false;
        QTest::newRow("faked down: the offline message at once") << "down"
                                                                 << "stopped" << 0 << false << true;
    }

    void aFailedCallSaysOneThing() {
        QFETCH(QString, network);
        QFETCH(QString, service);
        QFETCH(int, reported);
        QFETCH(bool, alert);
        QFETCH(bool, offline);
        if (network == QLatin1String("real"))
            Reachability::clearFakeStatus();
        else
            Reachability::setFakeStatus(network == QLatin1String("reachable")
                                            ? Reachability::ReachableViaWiFi
                                            : Reachability::NotReachable);
        ZVRSharedValues::shared().currentNetworkStatus = reported;
        if (service == QLatin1String("stopped"))
            m_server->stop();
        else if (service == QLatin1String("answers HTML"))
            m_server->inject(kCatalogPath, Fault::status(500));
        else
            m_server->inject(kCatalogPath, Fault::dropConnection(), 2); // the network retries once

        ZVRCatalogModel model;
        model.queryCatalog();
        QTRY_VERIFY(!model.isLoading());
        QTRY_VERIFY(!ZVRNetworkMessages::isAsking());
        QCOMPARE(failureAlertsShown(), alert ? 1 : 0);
        QCOMPARE(offlineMessagesSaid(), offline ? 1 : 0);
    }

    // Several calls that fail together ask the network once and say it once.
    void callsFailingTogetherSayItOnce() {
        Reachability::clearFakeStatus();
        m_server->inject(kCatalogPath, Fault::status(502), LoopbackServer::Always);
        ZVRCatalogModel first, second, third;
        for (auto *model : {&first, &second, &third})
            model->queryCatalog();
        QTRY_VERIFY(!first.isLoading() && !second.isLoading() && !third.isLoading());
        QTRY_VERIFY(!ZVRNetworkMessages::isAsking());
        QCOMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(failureAlertsShown(), 1);

        // The service goes: the next failures say the offline state, and only once.
        QVERIFY(AlertCenter::shared().answer(0));
        m_server->stop();
        for (auto *model : {&first, &second, &third})
            model->queryCatalog();
        QTRY_VERIFY(!first.isLoading() && !second.isLoading() && !third.isLoading());
        QTRY_VERIFY(!ZVRNetworkMessages::isAsking());
        QCOMPARE(failureAlertsShown(), 1);
        QCOMPARE(offlineMessagesSaid(), 1);
    }

    // When the offline message is said: "alert" an alert on screen, "notice" the screen in front
    // shows its own notice, "before" ms since it was said last (-1: never).
    void theOfflineMessageIsSaidAlone_data() {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("said");
        const int shown = ZVRCheckNetwork::networkStatusMessageSeconds() * 1000;
        QTest::newRow("nothing else on screen") << false << false << -1 << true;
        QTest::newRow("never over an alert") << true << false << -1 << false;
        QTest::newRow("not over a page that says it") << false << true << -1 << false;
        QTest::newRow("not twice while it shows") << false << false << shown - 1 << false;
        QTest::newRow("again once it has gone") << false << false << shown << true;
    }

    void theOfflineMessageIsSaidAlone() {
        QFETCH(bool, alert);
        QFETCH(bool, notice);
        QFETCH(int, before);
        QFETCH(bool, said);
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        if (before >= 0) {
            QVERIFY(ZVRNetworkMessages::sayOffline());
            clock.advance(before);
        }
        const int earlier = offlineMessagesSaid();
        if (alert)
            ZVRAlertUtil::showAlertView(QStringLiteral("提示"), QStringLiteral("登录成功"), nullptr,
                                        {}, QStringLiteral("确认"), QString());
        ZVRNetworkMessages::setScreenNoticeCheck([notice] { return notice; });
        QCOMPARE(ZVRNetworkMessages::sayOffline(), said);
        QCOMPARE(offlineMessagesSaid() - earlier, said ? 1 : 0);
        platform::Clock::setCurrent(nullptr);
    }
};

QTEST_MAIN(TestNetworkMessages)
#include "tst_networkmessages.moc"
