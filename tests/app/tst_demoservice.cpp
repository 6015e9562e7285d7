// A first start without a configured web service: the loopback demo service is started, the
// program is pointed at it, and it ends with the program. A configured "ServerHost" is used as
// it is.

#include "Platform/Folders.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "ZVRDemoService.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>

namespace {
bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The service's version query as the program posts it; the HTTP status, 0 when nothing answered.
int statusOf(const QString &url) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray("{}")));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

class TestDemoService : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() {
        ZVRPlistUtil::setUnconfiguredServerHost(QString());
        m_env.reset();
    }

    void unconfiguredStartUsesTheDemoServiceUntilItStops() {
        QVERIFY(!ZVRPlistUtil::isServerHostConfigured());
        qint64 pid = 0;
        {
            ZVRDemoService demo;
            QVERIFY(demo.startUnlessConfigured(QStringLiteral(ZVR_TESTSERVER_PATH)));
            QVERIFY(demo.isRunning());
            pid = demo.processId();
            const QUrl base(demo.baseUrl());
            QCOMPARE(base.scheme(), QStringLiteral("http"));
            QCOMPARE(base.host(), QStringLiteral("127.0.0.1"));
            QVERIFY(base.port() > 0);
            // The program talks to it: the configuration names it, and it answers.
            QCOMPARE(ZVRPlistUtil::getWebServiceHost(), demo.baseUrl());
            QCOMPARE(ZVRCheckNetwork::reachabilityHost(),
                     QStringLiteral("127.0.0.1:%1").arg(base.port()));
            QVERIFY(ZVRCheckNetwork::isServiceAvailable());
            QCOMPARE(statusOf(demo.baseUrl() + "/Version.svc/VersionController"), 200);
            // Still not configured: the address lasts as long as this run.
            QVERIFY(!ZVRPlistUtil::isServerHostConfigured());
            // The demo books can be bought: the store sells the service's catalogue and signs
            // with the key the service checks, kept in a file only its owner reads.
            const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
            QCOMPARE(info.value("StoreProductsFile").toString(), demo.productsFile());
            QCOMPARE(info.value("StoreReceiptKey").toString(), demo.receiptKey());
            QCOMPARE(demo.receiptKey().size(), 64);
            QVERIFY(QFileInfo::exists(demo.productsFile()));
            const QString keyFile = QFileInfo(demo.productsFile()).dir().filePath("receipt-key");
            const QFileDevice::Permissions others =
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QVERIFY(QFile::permissions(keyFile) & QFileDevice::ReadOwner);
            QVERIFY(!(QFile::permissions(keyFile) & others));
            ZVRIAPServer::configureStoreFromSettings();
            QVERIFY(platform::SandboxStore::isConfigured());
        }
        ZVRPlistUtil::setUnconfiguredValue("StoreProductsFile", QString());
        ZVRPlistUtil::setUnconfiguredValue("StoreReceiptKey", QString());
        ZVRIAPServer::configureStoreFromSettings();
        // It stops with the program.
        QVERIFY(!processAlive(pid) || QTest::qWaitFor([pid] { return !processAlive(pid); }));
    }

    void configuredServerHostIsUsedAsItIs() {
        QFile user(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("<plist version=\"1.0\"><dict><key>ServerHost</key>"
                   "<string>https://books.example.org/api</string></dict></plist>");
        user.close();
        ZVRDemoService demo;
        QVERIFY(demo.startUnlessConfigured(QStringLiteral(ZVR_TESTSERVER_PATH)));
        QVERIFY(!demo.isRunning());
        QVERIFY(demo.baseUrl().isEmpty());
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(),
                 QStringLiteral("https://books.example.org/api"));
    }

    void configuredHostWinsOverTheDemoAddress() {
        ZVRPlistUtil::setUnconfiguredServerHost(QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(), QStringLiteral("http://127.0.0.1:1"));
        QFile user(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("<plist version=\"1.0\"><dict><key>ServerHost</key>"
                   "<string>https://books.example.org/api</string></dict></plist>");
        user.close();
        QCOMPARE(ZVRPlistUtil::getWebServiceHost(),
                 QStringLiteral("https://books.example.org/api"));
    }

    void aMissingServiceLeavesNoAddress_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("no option") << QString();
        QTest::newRow("not there") << QStringLiteral("/nonexistent/zvr-testserver");
        // A program that announces nothing: it is ended, not left running.
        QTest::newRow("announces nothing") << QStringLiteral("/bin/true");
    }

    void aMissingServiceLeavesNoAddress() {
        QFETCH(QString, path);
        ZVRDemoService demo;
        QVERIFY(!demo.startUnlessConfigured(path));
        QVERIFY(!demo.isRunning());
        QVERIFY(ZVRPlistUtil::getWebServiceHost().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDemoService)
#include "tst_demoservice.moc"
