/*
 * Tests the platform layer's basic services: folder locations and their permissions, typed user
 * defaults that survive a reload from disk, notification delivery order and observer removal,
 * masking of secrets by redact(), and turning SIGTERM or SIGINT into a quit request. init builds a
 * new TestEnvironment before every test function, and cleanup destroys it after each one. The
 * checks therefore read the paths and files of that environment, not the real user's.
 */
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/QuitSignals.h"
#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace platform;

class TestPlatformBasics : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so each test gets a new environment. Folders and user
    // defaults are then checked against m_env->root().
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // Both folders must resolve under the environment root. The documents folder must also deny
    // read access to group and others.
    void foldersLiveUnderTheRootWithPrivateModes() {
        const QString docs = Folders::documents();
        QVERIFY(docs.startsWith(m_env->root()));
        QVERIFY(Folders::caches().startsWith(m_env->root()));
        const auto perms = QFileInfo(docs).permissions();
        QVERIFY(!(perms & QFileDevice::ReadOther));
        QVERIFY(!(perms & QFileDevice::ReadGroup));
    }

    // Values of several types are stored, then read back through a fresh UserDefaults::standard()
    // after reset(). This proves the values came from the file and not from memory.
    void userDefaultsAreTypedAndPrivate() {
        auto &d = UserDefaults::standard();
        d.setObject("gestureType", 3);
        d.setObject("nightMode", true);
        d.setObject("brightness", 0.75);
        d.setObject("accountID", "42");
        d.setObject("experiences", QVariantList{QVariantMap{{"a", 1}}});
        UserDefaults::reset(); // read back from the file
        auto &e = UserDefaults::standard();
        QCOMPARE(e.integerForKey("gestureType"), 3);
        QCOMPARE(e.boolForKey("nightMode"), true);
        QCOMPARE(e.doubleForKey("brightness"), 0.75);
        QCOMPARE(e.stringForKey("accountID"), QString("42"));
        // The same stored "42" also reads as the integer 42, so the typed getters convert between
        // types rather than requiring an exact type match.
        QCOMPARE(e.integerForKey("accountID"), 42);
        QCOMPARE(e.arrayForKey("experiences").size(), 1);
        QVERIFY(e.stringForKey("missing").isNull());
        // A missing key gives a null string and 0 instead of failing.
        QCOMPARE(e.integerForKey("missing"), 0);
        e.removeObjectForKey("accountID");
        QVERIFY(!e.hasKey("accountID"));
        const auto perms = QFileInfo(e.filePath()).permissions();
        QVERIFY(perms & QFileDevice::WriteOwner);
        // The defaults file must be writable by its owner and unreadable by group and others.
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    // Observers are keyed by an owner object and a name. Removing an owner drops every one of its
    // observers at once, and an owner's destruction leaves nothing behind.
    void notificationsArriveInRegistrationOrderAndObserversGoAtOnce() {
        auto &nc = NotificationCenter::defaultCenter();
        QObject a, b;
        QStringList calls;
        nc.addObserver(&a, "X",
                       [&](const Notification &n) { calls << "a" + n.userInfo["k"].toString(); });
        nc.addObserver(&b, "X", [&](const Notification &) { calls << "b"; });
        nc.addObserver(&a, "Y", [&](const Notification &) { calls << "ay"; });
        // With userInfo {k: "1"}, a's handler records "a1" and then b's records "b", in the order
        // they were added.
        nc.post("X", {}, {{"k", "1"}});
        QCOMPARE(calls, QStringList({"a1", "b"}));
        // This drops both of a's observers, X and Y. The next X post then records only "b", and
        // the Y post records nothing.
        nc.removeObserver(&a);
        nc.post("X");
        nc.post("Y");
        QCOMPARE(calls, QStringList({"a1", "b", "b"}));
        {
            // c is destroyed at the end of this block, while its observer for Y is still
            // registered.
            QObject c;
            nc.addObserver(&c, "Y", [&](const Notification &) { calls << "c"; });
        }
        nc.post("Y");
        // Once c is gone and Y has been posted, no observer is left for Y.
        QCOMPARE(nc.observerCount("Y"), 0);
    }

    // Each row pairs an input with a substring that must not appear anywhere in redact()'s output.
    void redactionMasksSecrets_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("secret");
        QTest::newRow("json password") << R"({"email":"a@b.c","password":"5f4dcc3b"})"
                                       << "5f4dcc3b";
        QTest::newRow("json sessionId") << R"({"sessionId": "S123", "x":1})"
                                        << "S123";
        QTest::newRow("receipt_data") << R"({"receipt_data":"QUJD"})"
                                      << "QUJD";
        QTest::newRow("receiptData") << R"({"receiptData":"QUJD"})"
                                     << "QUJD";
        // The order id must be masked even when a receipt field sits in the same object.
        QTest::newRow("order id beside a receipt")
            << R"({"order_id":"ZO000042","receipt_data":"QUJD"})"
            << "ZO000042";
        QTest::newRow("orderId") << R"({"orderId": "ZO000043"})"
                                 << "ZO000043";
        QTest::newRow("token") << R"({"apnsToken":"abcdef"})"
                               << "abcdef";
        // The last two rows are not JSON: a cookie header and a query string, so redaction also
        // covers those forms.
        QTest::newRow("cookie header") << "Cookie: JSESSIONID=zz99"
                                       << "zz99";
        QTest::newRow("query") << "access_token=tok1&uid=3"
                               << "tok1";
    }
    // SIGTERM and SIGINT become a request to quit on the event loop while a watcher lives; the
    // default handling comes back when it goes.
    void terminationSignalsAskToQuit_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    // While the watcher exists, raising the signal must not kill the process. The quit request
    // arrives later, through the event loop, and carries the signal number.
    void terminationSignalsAskToQuit() {
        QFETCH(int, signal);
        {
            QuitSignals watcher;
            QVERIFY(watcher.isWatching());
            QSignalSpy asked(&watcher, &QuitSignals::quitRequested);
            QCOMPARE(::raise(signal), 0);
            QCOMPARE(asked.size(), 0); // nothing happens inside the handler
            // Spins the event loop for up to 5 seconds, waiting for the emission queued from the
            // handler.
            QVERIFY(asked.wait(5000));
            QCOMPARE(asked.first().first().toInt(), signal);
        }
        // Passing nullptr as the new action only reads the current one. After the watcher is
        // destroyed, the handler must be the default again.
        struct sigaction now = {};
        QCOMPARE(sigaction(signal, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_DFL);
    }

    // On failure the redacted output is printed, which shows what leaked.
    void redactionMasksSecrets() {
        QFETCH(QString, input);
        QFETCH(QString, secret);
        const QString out = redact(input);
        QVERIFY2(!out.contains(secret), qPrintable(out));
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestPlatformBasics)
#include "tst_platformbasics.moc"
