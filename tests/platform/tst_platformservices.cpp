/*
 * Tests the keychain, analytics and device services against a fresh TestEnvironment. The keychain
 * is covered with its in-memory backend, with a backend marked unavailable (session-only storage)
 * and with the desktop QtKeychain backend. Analytics events are checked in memory and in their log
 * file, and device identifiers and language tags are checked directly. roundTrip drives the
 * keychain's asynchronous write, read and remove calls and waits for each callback.
 * anyFileContains proves that a secret never reached disk.
 */
#include "Platform/Analytics.h"
#include "Platform/Device.h"
#include "Platform/Folders.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using platform::Keychain;

namespace {

// The non-ASCII letters make the on-disk search depend on the secret being matched as UTF-8.
const QString kSecret = QStringLiteral("s3cr3t-pässwörd");

// True when some file under `root` holds `text` (in UTF-8).
bool anyFileContains(const QString &root, const QString &text) {
    // QDir::Hidden includes dotfiles and Subdirectories recurses, so secrets hidden in config
    // folders are found too.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Files that cannot be opened are skipped, not treated as a match or as an error.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

// Writes, reads back, removes and reads again, waiting for each answer.
void roundTrip(Keychain &keychain, QObject *context) {
    bool stored = false;
    // No wait follows the write. The read is queued straight behind it to check that operations
    // run in order.
    keychain.writeText("user@example.com", kSecret, context, [&](bool ok) { stored = ok; });
    // Asked right after the write, before it finished: the read must see the new value.
    std::optional<QString> read;
    bool readDone = false;
    keychain.readText("user@example.com", context, [&](std::optional<QString> v) {
        read = v;
        readDone = true;
    });
    QVERIFY(!readDone); // never answered inside the call
    // Runs the event loop for up to 30 seconds so queued callbacks can fire. A slow desktop secret
    // service needs the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(readDone, 30000);
    // By the time the read has answered, the earlier write's callback must already have run, with
    // success.
    QVERIFY(stored);
    QCOMPARE(read, std::optional<QString>(kSecret));

    bool removed = false;
    // The same queue-order check is repeated for removal: the read after remove() must find
    // nothing.
    keychain.remove("user@example.com", context, [&] { removed = true; });
    readDone = false;
    keychain.readText("user@example.com", context, [&](std::optional<QString> v) {
        read = v;
        readDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(readDone, 30000);
    QVERIFY(removed);
    QVERIFY(!read.has_value());
}

} // namespace

class TestPlatformServices : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // --- keychain ---

    void keychainInMemoryRoundTrip() {
        QObject owner;
        auto &keychain = Keychain::shared();
        // In the test environment, the default backend reports the name "memory".
        QCOMPARE(keychain.backend()->name(), QString("memory"));
        roundTrip(keychain, &owner);
        QVERIFY(!keychain.isSessionOnly());

        bool missing = false;
        // A key that was never written answers with an empty optional.
        keychain.readText("SinaWeiboAuthData", &owner,
                          [&](std::optional<QString> v) { missing = !v.has_value(); });
        QTRY_VERIFY(missing);
    }

    // Callbacks bound to a context object that is destroyed before they run are never called. The
    // queued operations still happen.
    void answersGoNowhereWhenTheAskerIsGone() {
        auto &keychain = Keychain::shared();
        bool called = false;
        {
            QObject screen;
            keychain.writeText("k", "v", &screen, [&](bool) { called = true; });
            keychain.readText("k", &screen, [&](std::optional<QString>) { called = true; });
        }
        bool after = false;
        // A nullptr context still gets its answer. Reading "v" shows the write ran even though its
        // asker was gone.
        keychain.readText("k", nullptr, [&](std::optional<QString> v) { after = v == "v"; });
        QTRY_VERIFY(after); // the queue went on; the write itself was done
        QVERIFY(!called);
    }

    void withoutAKeychainSecretsStayInMemoryForTheSession() {
        // A backend marked unavailable makes the keychain keep secrets in memory for the session,
        // and isSessionOnly() reports this.
        auto memory = std::make_unique<platform::MemoryKeychainBackend>();
        memory->setAvailable(false);
        auto &keychain = Keychain::shared();
        keychain.setBackend(std::move(memory));
        QObject owner;
        roundTrip(keychain, &owner);
        QVERIFY(keychain.isSessionOnly());
        // The overload without a context or callback still queues the write. The session-only
        // state must stay after it finishes.
        keychain.writeText("again", kSecret);
        QTRY_VERIFY(keychain.isSessionOnly());
        // The fallback must not spill the secret to disk or into user defaults.
        QVERIFY(!anyFileContains(m_env->root(), kSecret));
        QVERIFY(!platform::UserDefaults::standard().hasKey("again"));
    }

    void desktopKeychainOrItsSessionFallback() {
        // On a machine without a secret service every QtKeychain call fails; the secret must
        // then live in memory only. With one, the round trip goes through it.
        Keychain::resetToDesktop();
        auto &keychain = Keychain::shared();
        QCOMPARE(keychain.backend()->name(), QString("QtKeychain"));
        QObject owner;
        roundTrip(keychain, &owner);
        QVERIFY(!anyFileContains(m_env->root(), kSecret));
        // The desktop path is also checked under ~/.config, where a local secret store could write
        // files.
        QVERIFY(!anyFileContains(QDir::homePath() + "/.config", kSecret));
    }

    // --- analytics ---

    void analyticsEventsAreRecordedLocally() {
        // An event logged before start() is still recorded. It appears in the log file but not in
        // events(), which holds only the two named events.
        auto &a = platform::Analytics::shared();
        a.event("early");
        a.start("0123456789abcdef01234567", "1.0", 0, QString(), false);
        QVERIFY(a.isStarted());
        a.event("deviceToken", "abc123");
        QCOMPARE(a.events().size(), 2);
        QCOMPARE(a.events()[1].name, QString("deviceToken"));
        QCOMPARE(a.events()[1].label, QString("abc123"));

        QFile f(platform::Analytics::filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        // The session start is written only to the file, which gives three lines against two
        // entries in events().
        QCOMPARE(lines.size(), 3); // early event, session start, labelled event
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last["event"].toString(), QString("deviceToken"));
        QCOMPARE(last["label"].toString(), QString("abc123"));
        QCOMPARE(last["version"].toString(), QString("1.0"));
        // The key passed to start() must not be stored anywhere under the root.
        QVERIFY(!anyFileContains(m_env->root(), "0123456789abcdef01234567")); // key not kept
        QVERIFY(!(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    // --- device ---

    void deviceIdentifierAndModel() {
        // The identifier must be 32 lowercase hex characters and the same on every call. It must
        // not contain the machine's unique id in plain form.
        const QString id = platform::Device::identifier();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        QCOMPARE(platform::Device::identifier(), id);
        QVERIFY(!id.contains(QString::fromLatin1(QSysInfo::machineUniqueId())));
        QVERIFY(!platform::Device::hardwareModel().isEmpty());
    }

    // Chinese locales, in hyphen or underscore form and with or without a script, map to zh-Hans
    // or zh-Hant by region or script. Other tags pass through unchanged.
    void preferredLanguages_data() {
        QTest::addColumn<QString>("ui");
        QTest::addColumn<QString>("tag");
        QTest::newRow("mainland") << "zh-CN"
                                  << "zh-Hans";
        QTest::newRow("with script") << "zh-Hans-CN"
                                     << "zh-Hans";
        QTest::newRow("underscore") << "zh_CN"
                                    << "zh-Hans";
        QTest::newRow("bare chinese") << "zh"
                                      << "zh-Hans";
        QTest::newRow("taiwan") << "zh-TW"
                                << "zh-Hant";
        QTest::newRow("hong kong traditional") << "zh-Hant-HK"
                                               << "zh-Hant";
        QTest::newRow("english") << "en-US"
                                 << "en-US";
        QTest::newRow("english bare") << "en"
                                      << "en";
    }
    void preferredLanguages() {
        QFETCH(QString, ui);
        QFETCH(QString, tag);
        QCOMPARE(platform::Device::languageTag(ui), tag);
    }

    // The desktop's language list is served under the AppleLanguages defaults key without being
    // stored. A value stored with setObject then takes precedence.
    void appleLanguagesComeFromTheDesktop() {
        const QStringList langs = platform::Device::preferredLanguages();
        QVERIFY(!langs.isEmpty());
        auto &d = platform::UserDefaults::standard();
        QCOMPARE(d.arrayForKey("AppleLanguages"), QVariant(langs).toList());
        QVERIFY(d.hasKey("AppleLanguages"));
        // Nothing is written to the file for it; a stored value wins.
        QFile f(d.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("AppleLanguages"));
        d.setObject("AppleLanguages", QStringList{"zh-Hans", "en"});
        QCOMPARE(d.arrayForKey("AppleLanguages").value(0).toString(), QString("zh-Hans"));
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestPlatformServices)
#include "tst_platformservices.moc"
