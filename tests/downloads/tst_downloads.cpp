// The book download queue against the loopback web service, over real HTTP into real files.

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSilentLogin.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpDownload.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRDownloadProgressDelegate.h"
#include "Services/ZVRDownloadQueue.h"
#include "Services/ZVRDownloadService.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"

#include "support/LoopbackServer.h"
#include "support/RecordingPresentation.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using zvrtest::Fault;
using zvrtest::LoopbackServer;
using zvrtest::RecordingPresentation;

namespace {

constexpr double kMB = 1024.0 * 1024.0;
const QString kDownload = LoopbackServer::DownloadPath;
const QString kLogin = QStringLiteral("/AccountService.svc/Login");
const QString kEmail = QStringLiteral("reader@zevrin.test");
const QString kPassword = QStringLiteral("secret_1");
const QString kPaidTitle = QStringLiteral("付费书");

// A zip archive of about `bytes` bytes whose content does not compress.
QByteArray makeArchive(int bytes, quint32 seed = 1) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    zvrtest::ZipBuilder zip;
    zip.addFile(QStringLiteral("%1zh.epub").arg(seed), data.left(bytes / 2),
                zvrtest::ZipBuilder::Method::Stored);
    zip.addFile(QStringLiteral("%1en.epub").arg(seed), data.mid(bytes / 2),
                zvrtest::ZipBuilder::Method::Stored);
    return zip.toBytes();
}

struct Progress {
    qint64 book;
    qint64 received;
    qint64 expected;
};

class ProgressView : public QObject, public ZVRDownloadProgressDelegate {
public:
    void setProgress(qint64 bookId, qint64 received, qint64 expected) override {
        values.append({bookId, received, expected});
    }
    QList<Progress> values;
};

struct Event {
    qint64 book;
    int state;
    int code;
    bool operator==(const Event &o) const {
        return book == o.book && state == o.state && code == o.code;
    }
};

} // namespace

namespace QTest {
template <> char *toString(const Event &e) {
    return qstrdup(QStringLiteral("(%1, %2, %3)").arg(e.book).arg(e.state).arg(e.code).toUtf8());
}
} // namespace QTest

class TestDownloads : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QObject> m_observer;
    QList<Event> m_events;
    int m_finished = 0;

    ZVRDownloadManager &manager() { return ZVRDownloadManager::share(); }
    ZVRDBAction &db() { return ZVRDBAction::sharedDBAction(); }

    // A book on the server (free, so anyone may download it) and its stored record (waiting).
    void addBook(qint64 localId, qint64 serverId, const QByteArray &archive,
                 const QString &createTime = QString(), int state = 1) {
        zvrtest::ServerBook serverBook;
        serverBook.id = serverId;
        serverBook.title = QStringLiteral("书%1").arg(serverId);
        serverBook.englishTitle = QStringLiteral("Book %1").arg(serverId);
        m_server->addBook(serverBook);
        if (!archive.isNull())
            m_server->setBookArchive(serverId, archive);
        ZVRBook book;
        book.bookId = localId;
        book.bookServerId = serverId;
        book.bookType = 1;
        book.bookChineseTitle = serverBook.title;
        book.bookEnglishTitle = serverBook.englishTitle;
        QVERIFY(db().saveBook(book));
        if (!createTime.isEmpty())
            QVERIFY(ZVRDataBase::share().updateDB(
                QStringLiteral("UPDATE ZVRBook SET createTime = ? WHERE bookID = ?"),
                {createTime, localId}));
        if (state != 1)
            QVERIFY(db().updateBookDownloadState(localId, state));
    }

    // The web service's paid book 1001 ($1.99) and its archive of 300 KiB.
    QByteArray addPaidServerBook() {
        const QByteArray archive = makeArchive(300 * 1024);
        zvrtest::ServerBook paid;
        paid.id = 1001;
        paid.title = kPaidTitle;
        paid.priceUSD = 1.99;
        m_server->addBook(paid);
        m_server->setBookArchive(1001, archive);
        return archive;
    }

    // A paid book (server 1001, local 1, full copy, waiting) that a signed-in account owns, and
    // the re-login password kept for the account (none when empty); the book's archive.
    QByteArray addOwnedPaidBook(const QString &keptPassword) {
        const QByteArray archive = addPaidServerBook();
        const QString account = m_server->addAccount(kEmail, kPassword, QStringLiteral("读者"));
        m_server->grantBook(account, 1001);
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject(QStringLiteral("accountID"), account);
        defaults.setObject(QStringLiteral("email"), kEmail);
        defaults.setObject(QStringLiteral("sessionID"), m_server->createSession(account));
        if (!keptPassword.isEmpty())
            platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey,
                                                   keptPassword);
        ZVRBook book;
        book.bookId = 1;
        book.bookServerId = 1001;
        book.bookType = 1;
        book.bookChineseTitle = kPaidTitle;
        [&] { QVERIFY(db().saveBook(book)); }();
        return archive;
    }
    static QString storedSession() {
        return platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
    }

    int stateOf(qint64 bookId) {
        const auto book = db().queryBookByID(bookId);
        return book && book->bookDownload ? book->bookDownload->downloadState : -1;
    }
    static QString partialPath(qint64 bookId) {
        return ZVRFileManager::getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(bookId);
    }
    static QString archivePath(qint64 bookId) {
        return ZVRFileManager::getBookSavePath(bookId) + QStringLiteral("/%1.zip").arg(bookId);
    }
    static qint64 partialSize(qint64 bookId) { return QFileInfo(partialPath(bookId)).size(); }
    static QByteArray fileBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray rangeOf(const zvrtest::RecordedRequest &r) { return r.header("Range"); }
    QList<qint64> downloadedServerIds() const {
        QList<qint64> ids;
        for (const auto &r : m_server->requests(kDownload))
            ids.append(r.json().value(QStringLiteral("sourceId")).toString().toLongLong());
        return ids;
    }
    QList<Event> eventsWithState(int state) const {
        QList<Event> list;
        for (const Event &e : m_events)
            if (e.state == state)
                list.append(e);
        return list;
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        ZVRDBAction::sharedDBAction().startMergeData();
        m_events.clear();
        m_finished = 0;
        m_observer = std::make_unique<QObject>();
        ZVREventManager::Register(
            m_observer.get(),
            [this](const platform::Notification &n) {
                QVERIFY(ZVREventManager::sender(n) == &ZVRDownloadManager::share());
                const QVariantMap info = n.userInfo;
                m_events.append({info.value(ZVREventManager::DownloadingIDKey).toLongLong(),
                                 info.value(ZVREventManager::DownloadStatusKey).toInt(),
                                 info.value(ZVREventManager::ErrorCodeKey).toInt()});
            },
            ZVREventManager::BookDownloadStatusDidChangedNotification);
        platform::NotificationCenter::defaultCenter().addObserver(
            m_observer.get(), ZVRDownloadManager::DownloadFinishedNotification,
            [this](const platform::Notification &) { ++m_finished; });
    }

    void cleanup() {
        ZVRDownloadManager::reset();
        m_observer.reset();
        m_server.reset();
        zvrtest::forgetWebService();
        m_env.reset();
    }

    // A book started by a screen: event 2, the archive in the book's folder, state 4, event 4,
    // "downloadFinished", the partial file gone, the progress receiver told up to the whole.
    void startDownloadsArchiveIntoBookFolder_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("octet-stream") << QByteArray("application/octet-stream");
        QTest::newRow("zip") << QByteArray("application/zip;charset=utf-8");
    }
    void startDownloadsArchiveIntoBookFolder() {
        QFETCH(QByteArray, contentType);
        m_server->setDownloadContentType(contentType);
        const QByteArray archive = makeArchive(300 * 1024);
        addBook(1, 1001, archive);
        ProgressView view;
        manager().resetProgressDelegate(&view);

        manager().startDownloadBook(1);
        QCOMPARE(manager().downloadingBookID(), qint64(1));
        QCOMPARE(stateOf(1), 2);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}}));

        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 4, 0}}));
        QCOMPARE(m_finished, 1);
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(fileBytes(archivePath(1)), archive);
        QVERIFY(!QFile::exists(partialPath(1)));
        const auto book = db().queryBookByID(1);
        QCOMPARE(qRound64(book->bookSize * kMB), qint64(archive.size()));
        QCOMPARE(qRound64(book->bookDownload->downloadSize * kMB), qint64(archive.size()));
        // Every report names the book and counts bytes of the whole archive, rising to all of it.
        QVERIFY(!view.values.isEmpty());
        for (const Progress &p : view.values) {
            QCOMPARE(p.book, qint64(1));
            QCOMPARE(p.expected, qint64(archive.size()));
        }
        for (qsizetype i = 1; i < view.values.size(); ++i)
            QVERIFY(view.values[i].received >= view.values[i - 1].received);
        QCOMPARE(view.values.last().received, qint64(archive.size()));

        const auto request = m_server->lastRequest(kDownload);
        QCOMPARE(request.json().value("sourceId").toString(), QStringLiteral("1001"));
        QCOMPARE(request.json().value("type").toInt(), 1);
        QVERIFY(!request.json().value("deviceToken").toString().isEmpty());
        QVERIFY(request.header("Cookie").startsWith("JSESSIONID="));
        QVERIFY(!request.hasHeader("Range"));
        // Signed out: no reading states are uploaded.
        QCOMPARE(m_server->requestCount(QStringLiteral("/Congradient.svc/UplodadUserInfo")), 0);
    }

    // Signed in, a finished book uploads the account's reading states.
    void finishedBookUploadsReadingStates() {
        const QString account = m_server->addAccount("a@b.c", "secret", "nick");
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"), account);
        platform::UserDefaults::standard().setObject(QStringLiteral("sessionID"),
                                                     m_server->createSession(account));
        addBook(1, 1001, makeArchive(5000));
        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 4);
        QVERIFY(m_server->waitForRequests(QStringLiteral("/Congradient.svc/UplodadUserInfo"), 1));
    }

    // Pausing cancels the request and keeps the partial file; only the book that was downloading
    // gets the pause event. Pausing another book changes nothing about the current one.
    void pauseKeepsPartialFile() {
        const QByteArray archive = makeArchive(400 * 1024);
        addBook(1, 1001, archive);
        addBook(2, 1002, makeArchive(1000, 2));
        m_server->inject(kDownload, Fault::throttle(200 * 1024), LoopbackServer::Always);
        manager().startDownloadBook(1);
        QTRY_VERIFY(partialSize(1) > 0);

        manager().stopDownloadingBook(2); // not the one downloading
        QCOMPARE(manager().downloadingBookID(), qint64(1));
        QCOMPARE(stateOf(2), 1);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}}));

        manager().stopDownloadingBook(1);
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(stateOf(1), 3);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 3, 0}}));
        const qint64 stopped = partialSize(1);
        QVERIFY(stopped > 0 && stopped < archive.size());
        QCOMPARE(qRound64(db().queryBookByID(1)->bookDownload->downloadSize * kMB), stopped);
        QTest::qWait(300);
        QCOMPARE(partialSize(1), stopped);
        QCOMPARE(stateOf(1), 3);
        QCOMPARE(m_server->requestCount(kDownload), 1);
    }

    // Quitting mid-download and starting again continues the partial file where it stopped,
    // asking for the rest with the first answer's validator.
    void resumeAfterRestartContinuesPartialFile() {
        const QByteArray archive = makeArchive(600 * 1024);
        addBook(1, 1001, archive);
        m_server->inject(kDownload, Fault::throttle(300 * 1024));
        manager().startDownloadBook(1);
        QTRY_VERIFY(partialSize(1) > 100 * 1024);

        ZVRDownloadManager::reset(); // the program quits
        QCOMPARE(stateOf(1), 2);
        const qint64 stopped = partialSize(1);
        QVERIFY(stopped > 0 && stopped < archive.size());
        QTest::qWait(200);
        QCOMPARE(partialSize(1), stopped);

        m_events.clear();
        manager().startDownloadTopTask(); // the program becomes active again
        QCOMPARE(manager().downloadingBookID(), qint64(1));
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(m_events, (QList<Event>{{1, 4, 0}})); // the queue's own start fires nothing
        QCOMPARE(fileBytes(archivePath(1)), archive);
        const auto requests = m_server->requests(kDownload);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(rangeOf(requests[1]), QByteArray("bytes=") + QByteArray::number(stopped) + "-");
        QVERIFY(!requests[1].header("If-Range").isEmpty());
        // The stored size is the whole archive, not the rest that the resumed answer carried.
        QCOMPARE(qRound64(db().queryBookByID(1)->bookSize * kMB), qint64(archive.size()));
    }

    // The next book: the first in state 2, else the first in state 1, by time of day of the
    // creation time (the date does not count).
    void queueOrderFollowsTimeOfDay() {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString yesterday =
            QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        addBook(1, 1001, makeArchive(2000, 1), yesterday + QStringLiteral(" 23:00:00"));
        addBook(2, 1002, makeArchive(2000, 2), today + QStringLiteral(" 09:00:00"));
        addBook(3, 1003, makeArchive(2000, 3), today + QStringLiteral(" 07:00:00"));
        addBook(4, 1004, makeArchive(2000, 4), today + QStringLiteral(" 12:00:00"), 2);

        manager().startDownloadTopTask();
        QTRY_COMPARE(m_finished, 4);
        QCOMPARE(downloadedServerIds(), (QList<qint64>{1004, 1003, 1002, 1001}));
        for (qint64 id = 1; id <= 4; ++id)
            QCOMPARE(stateOf(id), 4);
        QCOMPARE(m_events, (QList<Event>{{4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}}));
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
    }

    // Starting a book while another downloads pauses the other, which is not resumed.
    void startingAnotherBookPausesCurrent() {
        addBook(1, 1001, makeArchive(400 * 1024, 1));
        addBook(2, 1002, makeArchive(2000, 2));
        m_server->inject(kDownload, Fault::throttle(100 * 1024));
        manager().startDownloadBook(1);
        QTRY_VERIFY(partialSize(1) > 0);
        manager().startDownloadBook(2);
        QCOMPARE(manager().downloadingBookID(), qint64(2));
        QTRY_COMPARE(stateOf(2), 4);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 3, 0}, {2, 2, 0}, {2, 4, 0}}));
        QCOMPARE(stateOf(1), 3);
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(m_server->requestCount(kDownload), 2);
    }

    // An archive that differs from the stored size goes back to waiting without an event and is
    // downloaded again from the beginning; a second wrong archive in a row fails with code 10.
    void wrongSizeGoesBackToWaiting_data() {
        QTest::addColumn<int>("wrongTimes");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }
    void wrongSizeGoesBackToWaiting() {
        QFETCH(int, wrongTimes);
        const QByteArray archive = makeArchive(200 * 1024);
        addBook(1, 1001, archive);
        m_server->inject(kDownload, Fault::throttle(400 * 1024), LoopbackServer::Always);
        manager().startDownloadBook(1);
        for (int i = 1; i <= wrongTimes; ++i) {
            QVERIFY(m_server->waitForRequests(kDownload, i));
            QTRY_VERIFY(partialSize(1) > 0); // the answer's size is stored by now
            // The store disagrees with what arrives (one byte more).
            QVERIFY(db().updateBookSize(1, double(archive.size() + 1) / kMB));
            QTRY_COMPARE(m_finished + int(eventsWithState(7).size()), i);
        }
        if (wrongTimes == 1) {
            QTRY_COMPARE(stateOf(1), 4);
            QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 4, 0}}));
            QCOMPARE(m_finished, 2);
            QCOMPARE(fileBytes(archivePath(1)), archive);
        } else {
            QCOMPARE(stateOf(1), 7);
            QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 7, 10}}));
            QCOMPARE(m_finished, 1);
            QTest::qWait(200);
        }
        const auto requests = m_server->requests(kDownload);
        QCOMPARE(requests.size(), 2);
        QVERIFY(!requests[1].hasHeader("Range")); // again from the beginning
    }

    // A refusal carries its error code into state 7 and the event; an answer without a usable
    // code, or one of a server error status whatever its body, fails with 10. The queue then
    // rests.
    void refusalFailsWithItsCode_data() {
        QTest::addColumn<int>("faultKind");
        QTest::addColumn<int>("expectedCode");
        // 0: record with errorCode 17, 1: record with errorCode 0, 2: an HTML page,
        // 3: status 500 with a JSON record, 4: a record larger than 64 KB, 5: unknown book
        QTest::newRow("record 17") << 0 << 17;
        QTest::newRow("record with code 0") << 1 << 10;
        QTest::newRow("html page") << 2 << 10;
        QTest::newRow("status 500 record") << 3 << 10;
        QTest::newRow("large record") << 4 << 10;
        QTest::newRow("unknown book") << 5 << 6;
    }
    void refusalFailsWithItsCode() {
        QFETCH(int, faultKind);
        QFETCH(int, expectedCode);
        addBook(1, 1001, faultKind == 5 ? QByteArray() : makeArchive(5000));
        addBook(2, 1002, makeArchive(5000, 2));
        switch (faultKind) {
        case 0:
            m_server->inject(kDownload, Fault::errorCode(17));
            break;
        case 1:
            m_server->inject(kDownload, Fault::replyWith(QJsonObject{{"errorCode", 0}}));
            break;
        case 2:
            m_server->inject(kDownload, Fault::nonJson());
            break;
        case 3:
            m_server->inject(kDownload,
                             Fault::status(500, "{\"errorCode\":5}", "application/json"));
            break;
        case 4:
            m_server->inject(kDownload,
                             Fault::replyWith(QJsonObject{
                                 {"errorCode", 4}, {"padding", QString(70 * 1024, QChar('x'))}}));
            break;
        default:
            break;
        }
        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 7);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 7, expectedCode}}));
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(m_finished, 0);
        QTest::qWait(100);
        QCOMPARE(stateOf(2), 1); // the queue rests after a failure
        QCOMPARE(m_server->requestCount(kDownload), 1);
    }

    // A connection that drops mid-body fails with 10 and keeps what arrived; the next start asks
    // for the rest only, and a refusal on the way leaves the partial file alone.
    void droppedConnectionResumes() {
        const QByteArray archive = makeArchive(300 * 1024);
        addBook(1, 1001, archive);
        m_server->inject(kDownload, Fault::dropMidBody(100 * 1024));
        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 7);
        QCOMPARE(m_events.last(), (Event{1, 7, 10}));
        const qint64 kept = partialSize(1);
        QVERIFY2(kept > 0 && kept <= 100 * 1024, qPrintable(QString::number(kept)));

        m_server->inject(kDownload, Fault::errorCode(5));
        manager().startDownloadBook(1);
        QTRY_COMPARE(m_events.last(), (Event{1, 7, 5}));
        QCOMPARE(partialSize(1), kept);

        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(fileBytes(archivePath(1)), archive);
        const auto requests = m_server->requests(kDownload);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(rangeOf(requests[2]), QByteArray("bytes=") + QByteArray::number(kept) + "-");
    }

    // The archive changes on the server between two ranged requests: the If-Range of the second
    // no longer matches, the whole new archive comes (200) and replaces the partial file.
    void changedArchiveRestartsDownload() {
        const QByteArray first = makeArchive(300 * 1024, 1);
        const QByteArray second = makeArchive(280 * 1024, 9);
        QVERIFY(first != second);
        addBook(1, 1001, first);
        m_server->inject(kDownload, Fault::dropMidBody(60 * 1024));
        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 7);
        const qint64 afterFirst = partialSize(1);
        QVERIFY(afterFirst > 0);

        // The second (ranged) answer breaks off too, and the archive changes once it ended.
        m_server->inject(kDownload, Fault::dropMidBody(60 * 1024));
        m_server->changeBookArchiveAfterNextDownload(1001, second);
        manager().startDownloadBook(1);
        QTRY_COMPARE(m_events.size(), 4);
        QCOMPARE(m_events.last(), (Event{1, 7, 10}));
        const qint64 afterSecond = partialSize(1);
        QVERIFY(afterSecond > afterFirst);

        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(fileBytes(archivePath(1)), second);
        QCOMPARE(qRound64(db().queryBookByID(1)->bookSize * kMB), qint64(second.size()));
        const auto requests = m_server->requests(kDownload);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(rangeOf(requests[1]), QByteArray("bytes=") + QByteArray::number(afterFirst) + "-");
        QCOMPARE(rangeOf(requests[2]),
                 QByteArray("bytes=") + QByteArray::number(afterSecond) + "-");
        QCOMPARE(requests[2].header("If-Range"), requests[1].header("If-Range"));
    }

    // An answer without a length: an archive that opens is taken (its size is the file's);
    // anything else fails with 10 and is not fetched again.
    void unknownLength_data() {
        QTest::addColumn<bool>("isZip");
        QTest::newRow("zip") << true;
        QTest::newRow("not a zip") << false;
    }
    void unknownLength() {
        QFETCH(bool, isZip);
        const QByteArray archive = isZip ? makeArchive(100 * 1024) : QByteArray(100 * 1024, 'z');
        addBook(1, 1001, archive);
        m_server->inject(kDownload, Fault::withoutLength(), LoopbackServer::Always);
        manager().startDownloadBook(1);
        if (isZip) {
            QTRY_COMPARE(stateOf(1), 4);
            QCOMPARE(fileBytes(archivePath(1)), archive);
            QCOMPARE(qRound64(db().queryBookByID(1)->bookSize * kMB), qint64(archive.size()));
            QCOMPARE(m_events.last(), (Event{1, 4, 0}));
        } else {
            QTRY_COMPARE(stateOf(1), 7);
            QCOMPARE(m_events.last(), (Event{1, 7, 10}));
            QTest::qWait(200);
        }
        QCOMPARE(m_server->requestCount(kDownload), 1);
    }

    // A book bought without an account goes with its receipt at every attempt: the queue's own
    // start and a start without a receipt (a shelf tap) alike, also after the program was
    // stopped, because the receipt stays stored until the book is whole. A trial of the same
    // book goes without it.
    void receiptGoesWithEveryAttempt_data() {
        QTest::addColumn<QString>("resume");
        QTest::newRow("the queue, after a restart") << "queue";
        QTest::newRow("a tap, after a restart") << "tap";
    }
    void receiptGoesWithEveryAttempt() {
        QFETCH(QString, resume);
        const QByteArray archive = addPaidServerBook();
        m_server->setBookArchive(1001, makeArchive(2000, 7), 2);
        m_server->setReceiptKey("sandbox-key");
        const QString product = LoopbackServer::productIdForBook(1001);
        const QString receipt = QString::fromLatin1(
            LoopbackServer::makeReceipt("sandbox-key", product, QStringLiteral("t-1")));
        // The purchase manager keeps the receipt of a purchase without an account.
        QVERIFY(ZVRIAPManager::keepReceipt(product, receipt));
        for (const int type : {1, 2}) {
            ZVRBook book;
            book.bookId = type;
            book.bookServerId = 1001;
            book.bookType = type;
            QVERIFY(db().saveBook(book));
        }

        m_server->inject(kDownload, Fault::dropMidBody(100 * 1024));
        manager().startDownloadBook(1, receipt);
        QTRY_COMPARE(stateOf(1), 7);
        QCOMPARE(m_events.last(), (Event{1, 7, 10}));
        QVERIFY(db().updateBookDownloadState(1, 2)); // as a start that was cut off leaves it
        ZVRDownloadManager::reset();                 // the program stops
        QCOMPARE(ZVRIAPManager::storedReceiptForBook(1001), receipt);
        if (resume == "queue")
            manager().startDownloadTopTask();
        else
            manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(fileBytes(archivePath(1)), archive);
        QList<zvrtest::RecordedRequest> full;
        for (const auto &r : m_server->requests(kDownload))
            if (r.json().value("type").toInt() == 1)
                full.append(r);
        QCOMPARE(full.size(), 2);
        for (const auto &r : full)
            QCOMPARE(r.json().value("receiptData").toString(), receipt);
        QVERIFY(full[1].hasHeader("Range"));
        // The book is whole: the receipt has done its work.
        QVERIFY(ZVRIAPManager::storedReceiptForBook(1001).isNull());
        // The trial, waiting behind it, went without.
        QTRY_COMPARE(stateOf(2), 4);
        for (const auto &r : m_server->requests(kDownload))
            if (r.json().value("type").toInt() == 2)
                QVERIFY(!r.json().contains("receiptData"));
    }

    // A partial download belongs to one server book and type. A local id comes back after its
    // book was deleted (the highest id + 1): the new book never resumes the old one's bytes,
    // even where the server sends no validator; the same book resumes its own.
    void partialFileBelongsToItsBook_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("a deleted book's partial, no validator") << "deleted";
        QTest::newRow("another book's partial, left behind") << "stray";
        QTest::newRow("the trial's partial, then the full copy") << "trial";
        QTest::newRow("its own partial") << "own";
    }
    void partialFileBelongsToItsBook() {
        QFETCH(QString, before);
        const QByteArray first = makeArchive(300 * 1024, 3);
        const QByteArray second = makeArchive(300 * 1024, 4);
        addBook(5, 1001, first);
        m_server->setBookArchive(1001, second, 2);
        if (before == "trial")
            QVERIFY(ZVRDataBase::share().updateDB(
                QStringLiteral("UPDATE ZVRBook SET bookType = 2 WHERE bookID = 5"), {}));
        m_server->inject(kDownload, Fault::dropMidBody(100 * 1024));
        manager().startDownloadBook(5);
        QTRY_COMPARE(stateOf(5), 7);
        const qint64 kept = partialSize(5);
        QVERIFY(kept > 0);
        // Where the server sends no validator, a resume asks with a bare range.
        QFile::remove(platform::HttpDownload::validatorPath(partialPath(5)));

        if (before == "deleted") {
            QVERIFY(ZVRCommon::deleteBookData(5));
            QVERIFY(!QFile::exists(partialPath(5)));
            addBook(5, 1002, makeArchive(300 * 1024, 9));
            // A partial left in place by an older program of the same local id.
            QFile junk(partialPath(5));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(first.left(int(kept)));
            junk.close();
        } else if (before == "stray") {
            QVERIFY(ZVRDataBase::share().updateDB(QStringLiteral("DELETE FROM ZVRBook"), {}));
            addBook(5, 1002, makeArchive(300 * 1024, 9));
        } else if (before == "trial") {
            QVERIFY(ZVRDataBase::share().updateDB(
                QStringLiteral("UPDATE ZVRBook SET bookType = 1 WHERE bookID = 5"), {}));
        }
        manager().startDownloadBook(5);
        QTRY_COMPARE(stateOf(5), 4);
        const auto requests = m_server->requests(kDownload);
        const qint64 serverId = before == "own" || before == "trial" ? 1001 : 1002;
        QCOMPARE(fileBytes(archivePath(5)), m_server->bookArchive(serverId, 1));
        QCOMPARE(requests.last().hasHeader("Range"), before == "own");
    }

    // Stopping everything cancels the request and stores nothing; the book stays in state 2 and
    // is the first the queue takes again. Losing the network pauses it instead.
    void stopAll() {
        const QByteArray archive = makeArchive(400 * 1024);
        addBook(1, 1001, archive);
        m_server->inject(kDownload, Fault::throttle(200 * 1024));
        manager().startDownloadBook(1);
        QTRY_VERIFY(partialSize(1) > 0);
        manager().stopAllDownloadingBook();
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(stateOf(1), 2);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}}));
        const qint64 stopped = partialSize(1);
        QTest::qWait(200);
        QCOMPARE(partialSize(1), stopped);

        m_server->inject(kDownload, Fault::throttle(200 * 1024));
        manager().startDownloadTopTask();
        QTRY_VERIFY(partialSize(1) > stopped);
        manager().stopAllDownloadingBookByNoNetwork();
        QCOMPARE(stateOf(1), 3);
        QCOMPARE(m_events.last(), (Event{1, 3, 0}));
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(manager().downloadQueue()->operationCount(), 0);

        // The network comes back: a book the lost network paused goes on by itself.
        manager().startDownloadTopTask();
        QCOMPARE(manager().downloadingBookID(), qint64(1));
        QCOMPARE(m_events.last(), (Event{1, 2, 0}));
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(fileBytes(archivePath(1)), archive);
        QCOMPARE(m_server->requestCount(kDownload), 3);
    }

    // A download refused because the web service forgot the session takes the road of every
    // call: one silent re-login with the kept password, then the download once more with the new
    // session, and the book arrives. Without a password, or with one the web service refuses,
    // the reader is signed out and told once, with the login offered; a re-login that does not
    // reach the web service keeps the account and fails the download as unreached (10).
    void aLapsedSessionOnADownloadTakesTheOneRoad_data() {
        QTest::addColumn<QString>("relogin");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("renewed") << "kept" << 4 << 0 << true;
        QTest::newRow("no password kept") << "none" << 7 << 3 << false;
        QTest::newRow("password refused") << "refused" << 7 << 3 << false;
        QTest::newRow("re-login unreachable") << "unreachable" << 7 << 10 << true;
    }
    void aLapsedSessionOnADownloadTakesTheOneRoad() {
        QFETCH(QString, relogin);
        QFETCH(int, state);
        QFETCH(int, code);
        QFETCH(bool, signedIn);
        const QByteArray archive = addOwnedPaidBook(relogin == "none"      ? QString()
                                                    : relogin == "refused" ? QStringLiteral("wrong")
                                                                           : kPassword);
        if (relogin == "unreachable")
            m_server->inject(kLogin, Fault::dropConnection(), LoopbackServer::Always);
        const QString lapsed = storedSession();
        m_server->expireAllSessions();
        RecordingPresentation presenter;
        platform::NotificationCenter::defaultCenter().addObserver(
            m_observer.get(), QStringLiteral("ShowLoginViewEvent"),
            [this](const platform::Notification &) {
                m_events.append({-1, -1, -1});
            });

        manager().startDownloadBook(1);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(1), state, 10000);
        QTRY_VERIFY(!ZVRSilentLogin::shared().isRunning());
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, state, code}}));
        QCOMPARE(manager().downloadingBookID(), qint64(-1));

        const QList<zvrtest::RecordedRequest> downloads = m_server->requests(kDownload);
        QCOMPARE(downloads.first().sessionCookie(), lapsed.toUtf8());
        if (relogin == "kept") {
            // Once more, with the new session, and the book is whole.
            QCOMPARE(m_server->requestCount(kLogin), 1);
            QCOMPARE(downloads.size(), 2);
            QVERIFY(storedSession() != lapsed);
            QCOMPARE(downloads[1].sessionCookie(), storedSession().toUtf8());
            QCOMPARE(fileBytes(archivePath(1)), archive);
        } else {
            QCOMPARE(downloads.size(), 1);
        }
        QCOMPARE(ZVRCommon::isAccountLogin(), signedIn);
        // One message, only when the reader is signed out: the lapse, with the login offered.
        if (signedIn) {
            QCOMPARE(presenter.alerts.size(), 0);
            if (relogin == "unreachable")
                QCOMPARE(storedSession(), lapsed); // kept for a later try
            return;
        }
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].message, ZVRSilentLogin::LapsedMessage);
        QCOMPARE(presenter.alerts[0].buttons,
                 (QStringList{QStringLiteral("取消"), QStringLiteral("登录")}));
        QVERIFY(storedSession().isEmpty());
        presenter.answer(1, 1); // "登录"
        QCOMPARE(m_events.last(), (Event{-1, -1, -1}));
    }

    // A book paused while its download waits for the re-login stays paused: the new session
    // does not start it again.
    void aPauseDuringTheReloginHolds() {
        addOwnedPaidBook(kPassword);
        m_server->inject(kLogin, Fault::delay(400));
        m_server->expireAllSessions();
        QSignalSpy relogins(&ZVRSilentLogin::shared(), &ZVRSilentLogin::finished);
        manager().startDownloadBook(1);
        QTRY_VERIFY(ZVRSilentLogin::shared().isRunning());
        manager().stopDownloadingBook(1);
        QCOMPARE(stateOf(1), 3);
        QTRY_COMPARE(relogins.count(), 1);
        QCOMPARE(relogins.first().first().toBool(), true);
        QVERIFY(!m_server->waitForRequests(kDownload, 2, 500));
        QCOMPARE(stateOf(1), 3);
        QCOMPARE(m_events, (QList<Event>{{1, 2, 0}, {1, 3, 0}}));
        // Tapped again, it comes with the new session.
        manager().startDownloadBook(1);
        QTRY_COMPARE(stateOf(1), 4);
        QCOMPARE(m_server->lastRequest(kDownload).sessionCookie(), storedSession().toUtf8());
    }

    // A book the reader paused stays paused when the network comes back, even one that the
    // lost network paused first.
    void bookPausedByTheReaderStaysPaused_data() {
        QTest::addColumn<bool>("networkFirst");
        QTest::newRow("paused by the reader") << false;
        QTest::newRow("paused by the network, then by the reader") << true;
    }
    void bookPausedByTheReaderStaysPaused() {
        QFETCH(bool, networkFirst);
        addBook(1, 1001, makeArchive(400 * 1024));
        m_server->inject(kDownload, Fault::throttle(200 * 1024));
        manager().startDownloadBook(1);
        QTRY_VERIFY(partialSize(1) > 0);
        if (networkFirst) {
            manager().stopAllDownloadingBookByNoNetwork();
            // The reader taps it (it starts again) and pauses it.
            manager().startDownloadBook(1);
        }
        manager().stopDownloadingBook(1);
        QCOMPARE(stateOf(1), 3);
        manager().startDownloadTopTask();
        QCOMPARE(manager().downloadingBookID(), qint64(-1));
        QCOMPARE(stateOf(1), 3);
    }
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
