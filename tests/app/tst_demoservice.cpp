// A first start without a configured web service: the loopback demo service is started, the
// program is pointed at it, and it ends with the program. A configured "ServerHost" is used as
// it is. The service remembers across starts and kills, in its folder beside the program's data.

#include "Platform/Folders.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "ZVRDemoService.h"

#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {
bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteOther | QFileDevice::ExeOther;

// A JSON call as the program posts it (with the session cookie when given); the answer, empty
// when none came.
QJsonObject post(const QString &base, const QString &path, QJsonObject body,
                 const QString &session = {}) {
    body["deviceType"] = 98;
    body["deviceToken"] = "0123456789abcdef0123456789abcdef";
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(base + path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!session.isEmpty())
        request.setRawHeader("Cookie", "JSESSIONID=" + session.toLatin1());
    std::unique_ptr<QNetworkReply> reply(
        manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

QString md5(const QString &text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// `zvr-testserver --state-dir` as its own process.
class ServiceProcess {
public:
    // Starts it on `folder`; its address, empty when it announced none.
    QString start(const QString &folder) {
        m_process.setProgram(QStringLiteral(ZVR_TESTSERVER_PATH));
        m_process.setArguments({"--port", "0", "--state-dir", folder});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return {};
        while (m_process.waitForReadyRead(15000) || m_process.canReadLine()) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("ServerHost "))
                    return QString::fromLatin1(line.mid(11));
            }
            if (m_process.state() != QProcess::Running)
                break;
        }
        return {};
    }
    ~ServiceProcess() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // SIGKILL: no chance to write anything more.
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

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

    // One start of the program (zvr-demo-start) on this test's data folder and user's data
    // home, with `temp` as its temporary folder; what it printed.
    QJsonObject runStart(const QString &step, const QString &temp) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp);
        // Qt's runtime folder would otherwise be made in the temporary one.
        const QString runtime = temp + "/../runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ZVR_DEMO_START_PATH),
                    {step, QStringLiteral(ZVR_TESTSERVER_PATH)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0)
            return {};
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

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
            // Both live in the service's own folder beside the program's data.
            QCOMPARE(QFileInfo(demo.productsFile()).absolutePath(), ZVRDemoService::stateFolder());
            const QString keyFile = QFileInfo(demo.productsFile()).dir().filePath("receipt-key");
            QVERIFY(QFile::permissions(keyFile) & QFileDevice::ReadOwner);
            QVERIFY(!(QFile::permissions(keyFile) & kOthers));
            QVERIFY(!(QFile::permissions(ZVRDemoService::stateFolder()) & kOthers));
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

    // Two starts of the program with its demo service on one data folder, each a process of
    // its own: what the first one did is there for the second.
    void aSecondStartRemembers() {
        // Nothing goes to the system's temporary folder: the child's is ours to look into.
        const QString temp = QDir::cleanPath(m_env->root() + "/../tmp");
        QVERIFY(QDir().mkpath(temp));
        const QJsonObject first = runStart("first", temp);
        QVERIFY(!first.isEmpty());
        QCOMPARE(first["registered"].toInt(), 0);
        QVERIFY(first["bought"].toBool());
        QCOMPARE(first["reviewed"].toInt(), 0);
        QVERIFY(!first["receiptKey"].toString().isEmpty());
        // The service ended with the program.
        const qint64 pid = qint64(first["servicePid"].toDouble());
        QVERIFY(QTest::qWaitFor([pid] { return !processAlive(pid); }, 10000));

        const QJsonObject again = runStart("again", temp);
        QVERIFY(!again.isEmpty());
        QVERIFY(again["signedIn"].toBool());
        QCOMPARE(again["account"].toString(), first["account"].toString());
        QCOMPARE(again["ownershipCode"].toInt(), 0); // the session is still good
        QVERIFY(again["owned"].toBool());
        QVERIFY(again["reviews"].toArray().contains(
            QStringLiteral("第一次启动时写下的书评：读到第三章了。")));
        QVERIFY(again["restored"].toBool());
        QCOMPARE(again["receiptKey"].toString(), first["receiptKey"].toString());
        QVERIFY(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The service killed at any moment loses at most the call in hand: a new one on its
    // folder knows every account it answered for, their sessions, and hands out no id twice.
    void aKilledServiceKeepsItsMemory() {
        const QString folder = ZVRDemoService::stateFolder();
        ServiceProcess first;
        const QString base = first.start(folder);
        QVERIFY(!base.isEmpty());
        QFile keyFile(folder + "/receipt-key");
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        const QByteArray key = keyFile.readAll();
        keyFile.close();
        QVERIFY(!(QFile::permissions(folder) & kOthers));
        for (const char *file : {"state.json", "receipt-key", "products.json"})
            QVERIFY2(!(QFile::permissions(folder + "/" + file) & kOthers), file);

        // One service per folder.
        ServiceProcess intruder;
        QVERIFY(intruder.start(folder).isEmpty());
        QVERIFY(intruder.process().state() == QProcess::NotRunning ||
                intruder.process().waitForFinished(10000));
        QVERIFY(intruder.process().exitCode() != 0);

        // Accounts answered one after the other; the last registration is sent and the
        // service is killed without waiting for its answer.
        QStringList answered;
        QString session;
        for (int i = 0; i < 6; ++i) {
            const QJsonObject r = post(base, "/AccountService.svc/Register",
                                       {{"email", QString("r%1@example.org").arg(i)},
                                        {"nickname", QString("r%1").arg(i)},
                                        {"password", md5("pw")}});
            QCOMPARE(r["errorCode"].toInt(), 0);
            answered.append(r["accountId"].toString());
        }
        session = post(base, "/AccountService.svc/Login",
                       {{"email", "r0@example.org"}, {"password", md5("pw")}})["sessionId"]
                      .toString();
        QVERIFY(!session.isEmpty());
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(base + "/AccountService.svc/Register")};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> inHand(
            manager.post(request, QJsonDocument(QJsonObject{{"email", "late@example.org"},
                                                            {"nickname", "late"},
                                                            {"password", md5("pw")},
                                                            {"deviceToken", "t"}})
                                      .toJson()));
        first.kill();

        ServiceProcess again;
        const QString base2 = again.start(folder);
        QVERIFY(!base2.isEmpty());
        for (int i = 0; i < answered.size(); ++i)
            QCOMPARE(post(base2, "/AccountService.svc/Login",
                          {{"email", QString("r%1@example.org").arg(i)},
                           {"password", md5("pw")}})["account"]
                         .toObject()["accountId"]
                         .toString(),
                     answered[i]);
        // The session from before the kill is still good.
        QCOMPARE(
            post(base2, "/Congradient.svc/GetBookBuy", {{"bookId", 1002}}, session)["errorCode"]
                .toInt(),
            0);
        const QString next = post(base2, "/AccountService.svc/Register",
                                  {{"email", "next@example.org"},
                                   {"nickname", "next"},
                                   {"password", md5("pw")}})["accountId"]
                                 .toString();
        QVERIFY(next.toLongLong() > answered.last().toLongLong());
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QCOMPARE(keyFile.readAll(), key);
    }

    // Folders an earlier version's killed runs left in the temporary folder go at the next
    // start: only those named as it named them, of this user, holding nothing but its files.
    void leftoverFoldersOfEarlierRunsGo() {
        const QString temp = QDir::cleanPath(m_env->root() + "/../tmp");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.toLocal8Bit());
        const QString previousName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("Zevrin Reader");
        auto folder = [&temp](const QString &name, const QStringList &files) {
            QDir(temp).mkdir(name);
            for (const QString &f : files) {
                QFile file(temp + "/" + name + "/" + f);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
            }
        };
        folder("Zevrin Reader-AbC123", {"receipt-key", "products.json"});
        folder("Zevrin Reader-Empty1", {});
        folder("Zevrin Reader-XyZ789", {"receipt-key", "notes.txt"}); // not only its files
        folder("Zevrin Reader-short", {"receipt-key"});               // not its name
        folder("Other Program-AbC123", {"receipt-key"});
        QVERIFY(QFile::link(temp + "/Other Program-AbC123", temp + "/Zevrin Reader-LnK456"));
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) { // a folder of another user
            folder("Zevrin Reader-Own999", {"receipt-key"});
            QVERIFY(::chown(QFile::encodeName(temp + "/Zevrin Reader-Own999").constData(), 65534,
                            65534) == 0);
        }
        // One a run still going names (its service's arguments do).
        folder("Zevrin Reader-Run123", {"receipt-key"});
        QProcess running;
        running.start("/bin/sh", {"-c", "sleep 60; :", temp + "/Zevrin Reader-Run123/receipt-key"});
        QVERIFY(running.waitForStarted());
        const int removed = ZVRDemoService::removeLeftoverFolders();
        running.kill();
        running.waitForFinished();
        QCoreApplication::setApplicationName(previousName);
        if (previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
        QCOMPARE(removed, 2);
        QStringList left =
            QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected{"Other Program-AbC123", "Zevrin Reader-LnK456", "Zevrin Reader-Run123",
                             "Zevrin Reader-XyZ789", "Zevrin Reader-short"};
        if (asRoot)
            expected.append("Zevrin Reader-Own999");
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo::exists(temp + "/Other Program-AbC123/receipt-key"));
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
