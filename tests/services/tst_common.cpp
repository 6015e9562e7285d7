// The shared helpers and the alert helpers: signed-in state, error alerts, uploads of reading
// positions (two in flight at once; never the sample book's), deleting a book's data, the sample
// book's page files, the font size, a refused download's code and stored covers.
#include "Logic/Reading/ZVRReadingSync.h"
#include "Logic/Reading/ZVRReadingTime.h"
#include "Models/Requests/ZVRRequest.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Presentation.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/Toast.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRFileManager.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTest>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {
// Path of the reading-position upload as the loopback server records it; tests wait for, count and
// read requests by this path.
const QString kUpload = QStringLiteral("/Congradient.svc/UplodadUserInfo");

// A QVERIFY that fails here returns only from this helper, not from the calling test. The folder
// is created first so that book folders that do not exist yet can take a file. Truncate makes a
// second write to the same path replace the content, as the page test needs when it rewrites
// page.html three times.
void writeFile(const QString &path, const QByteArray &data) {
    QVERIFY(platform::Folders::ensure(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Gives an 8x8 solid-colour PNG for the server to serve as a cover. Any colour works, since only a
// decodable image is needed.
QByteArray png(Qt::GlobalColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return zvrtest::EpubBuilder::pngBytes(image);
}
} // namespace

// Each test runs against its own environment and loopback server, built in init and destroyed in
// cleanup, so no database rows, defaults or files carry over between tests.
class TestCommon : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // Registered as the web service in init; requests, sessions and stored positions of each test
    // are read back from it.
    std::unique_ptr<LoopbackServer> m_server;
    // Id the server gave the account in signIn; it stays empty in tests that never sign in.
    QString m_account;

    // Stores an account id that exists on the server and a live session for it, the two defaults
    // keys isAccountLogin needs, so uploads are sent and accepted.
    void signIn() {
        // The server assigns the id, so later checks compare against m_account and not a fixed
        // number.
        m_account = m_server->addAccount("reader@zevrin.test", "secret", "读者");
        auto &d = platform::UserDefaults::standard();
        d.setObject("accountID", m_account);
        d.setObject("sessionID", m_server->createSession(m_account));
    }

private slots:
    // Runs before every test. The test stops at once if the server cannot be registered as the web
    // service, because every upload test depends on it.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        ZVRDBAction::sharedDBAction().startMergeData();
    }
    // Reverse of init: ZVRCommon's state is reset and the web service forgotten before the server
    // they refer to is destroyed, and the environment goes last.
    void cleanup() {
        ZVRCommon::reset();
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // An account of "0" with no session counts as signed out, and so does a session with no
    // account.
    void signedInNeedsAccountAndSession_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("both") << "7"
                              << "s" << true;
        QTest::newRow("no session") << "7" << QString() << false;
        QTest::newRow("signed out") << "0" << QString() << false;
        QTest::newRow("no account") << QString() << "s" << false;
    }
    // Each row sets only the keys it names. A null QString leaves the key unset, which is not the
    // same as storing an empty string.
    void signedInNeedsAccountAndSession() {
        QFETCH(QString, account);
        QFETCH(QString, session);
        QFETCH(bool, signedIn);
        auto &d = platform::UserDefaults::standard();
        if (!account.isNull())
            d.setObject("accountID", account);
        if (!session.isNull())
            d.setObject("sessionID", session);
        QCOMPARE(ZVRCommon::isAccountLogin(), signedIn);
        // Without an account no upload goes out.
        auto position = ZVRUpdateBook::init();
        // A nonzero server id, so the single upload is not dropped for naming book 0.
        position->bookId = 1003;
        // The list upload and the single upload each add one pending upload when signed in, giving
        // 2. Signed out, both are refused before sending, giving 0.
        ZVRReadingStateUpload::shared().updateUserInfoFromServer();
        ZVRReadingStateUpload::shared().updateUserInfoFromServerByOne(position);
        // Read straight after the calls, before any answer can come back, so in-flight uploads are
        // still counted.
        QCOMPARE(ZVRReadingStateUpload::shared().pendingUploads(), signedIn ? 2 : 0);
    }

    // Success must stay silent. Any other code raises a single-button alert, and answering button
    // 0 closes it, bringing the count back to 0.
    void errorAlertsShowTheMessageExceptForSuccess() {
        auto &alerts = platform::ui::AlertCenter::shared();
        ZVRRequest ok;
        ok.setErrorCode(ZVRErrorCode::Success);
        ZVRCommon::alterErrorMessage(ok);
        QCOMPARE(alerts.count(), 0);
        ZVRRequest failed;
        failed.setErrorCode(ZVRErrorCode::RequestFailed);
        ZVRCommon::alterErrorMessage(failed);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QString("提示"));
        QCOMPARE(alerts.topAlert()->message(), QString("请求服务器失败"));
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{"确认"});
        QVERIFY(alerts.answer(0));
        QCOMPARE(alerts.count(), 0);
    }

    // Arguments are title, message, receiver, callback, OK title, cancel title and tag. The OK
    // title becomes button 0 and the cancel title button 1.
    void questionsPutTheOkTitleOnButtonZero() {
        QList<int> clicks;
        QObject receiver;
        const quint64 id = ZVRAlertUtil::showAlertView(
            QString(), "继续下载？", &receiver, [&](int index) { clicks.append(index); }, "继续",
            "取消", 10001);
        // Zero would mean nothing was presented; the id is then used to ask the presentation layer
        // about this alert.
        QVERIFY(id != 0);
        auto &center = platform::ui::AlertCenter::shared();
        QCOMPARE(center.topAlert()->buttonTitles(), (QStringList{"继续", "取消"}));
        QCOMPARE(center.topAlert()->tag(), 10001);
        QVERIFY(platform::Presentation::alerts().isShown(id));
        // Answering by title reaches the callback with the index of that button, here 0, and
        // removes the alert from the presentation.
        QVERIFY(center.answer(QString("继续")));
        QCOMPARE(clicks, QList<int>{0});
        QVERIFY(!platform::Presentation::alerts().isShown(id));
        // An empty cancel title gives a one-button alert. A null receiver with an empty callback
        // is accepted.
        ZVRAlertUtil::showAlertView("提示", "x", nullptr, {}, "确认", QString());
        QCOMPARE(center.topAlert()->buttonTitles(), QStringList{"确认"});
        QVERIFY(center.answer(0));
    }

    // The receiver is destroyed while its alert is still shown. The answer must then close the
    // alert without running the callback.
    void answersOfAGoneReceiverGoNowhere() {
        int clicks = 0;
        auto receiver = std::make_unique<QObject>();
        const quint64 id = ZVRAlertUtil::showAlertView(
            "提示", "x", receiver.get(), [&](int) { ++clicks; }, "确认", "取消");
        receiver.reset();
        // Answered by id through the presentation layer, not through the alert center, to button
        // 1.
        platform::Presentation::alerts().answer(id, 1);
        QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);
        QCOMPARE(clicks, 0);
    }

    // A message with no parent goes to the toast history, not to the alert center.
    void toastsGoThroughTheToast() {
        ZVRAlertUtil::showMessage("服务器连接不稳定，目前程序运行在离线状态。", nullptr);
        QCOMPARE(platform::ui::Toast::history(),
                 QStringList{"服务器连接不稳定，目前程序运行在离线状态。"});
    }

    // The list upload reads the saved current state of the signed-in account and sends it with the
    // account id.
    void uploadsSendTheAccountsOpenedBooks() {
        signIn();
        auto &db = ZVRDBAction::sharedDBAction();
        ZVRBook book;
        book.bookId = 3;
        book.bookServerId = 1003;
        QVERIFY(db.saveBook(book));
        ZVRCurrentBookState opened;
        opened.bookId = 3;
        opened.serverBookId = 1003;
        opened.accountId = m_account;
        opened.chapterNo = 4;
        opened.paragraphNo = 9;
        opened.languageType = 2;
        opened.readSchedule = 0.5f;
        opened.lastOprationTime = "2026-12-14 08:00:00";
        // The book row and the state row are both saved, with matching local id 3 and server id
        // 1003.
        QVERIFY(db.saveCurrentState(opened));
        ZVRReadingStateUpload::shared().updateUserInfoFromServer();
        // The body is inspected only after the request has arrived and the pending count is back
        // to 0.
        QVERIFY(m_server->waitForRequests(kUpload, 1));
        QTRY_COMPARE_WITH_TIMEOUT(ZVRReadingStateUpload::shared().pendingUploads(), 0, 5000);
        const QJsonObject body = m_server->lastRequest(kUpload).json();
        QCOMPARE(body.value("accountId").toString(), m_account);
        const QJsonArray list = body.value("bookList").toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value("bookId").toInt(), 1003);
        // The float 0.5 goes out as text with four decimals, "0.5000".
        QCOMPARE(list.at(0).toObject().value("readSchedule").toString(), QString("0.5000"));
    }

    // The sample book has no server id (0): the web service cannot know it, and refuses a whole
    // list that names it. It is read, then a store book is read and left: the web service holds
    // the store book's position, reading time and note query, and no request names book 0 (not
    // its position, alone or in the account's list, nor its notes, nor its reading time, nor a
    // span of it an earlier version kept).
    void aBookWithoutAServerIdIsNeverSent() {
        signIn();
        auto &db = ZVRDBAction::sharedDBAction();
        ZVRBook store;
        store.bookId = 3;
        store.bookServerId = 1003;
        store.bookType = 1;
        QVERIFY(db.saveBook(store));
        auto &defaults = platform::UserDefaults::standard();
        // A span stored with book id 0 must be dropped rather than sent. The empty storedSpans at
        // the end confirms that.
        defaults.setObject(ZVRReadingTime::ExperiencesKey,
                           QVariantList{QVariantMap{{"startTime", "2026-12-13 08:00:00"},
                                                    {"endTime", "2026-12-13 08:10:00"},
                                                    {"readingLong", 600},
                                                    {"language", 1},
                                                    {"bookId", 0}}});
        auto &sync = ZVRReadingSync::shared();
        auto &uploads = ZVRReadingStateUpload::shared();
        // Does, in order, what opening, reading, saving the place and leaving a book do: note
        // query, open span, single upload, closed span, list upload.
        const auto readAndLeave = [&](qint64 bookId, qint64 serverId, int chapter) {
            ZVRCurrentBookState place;
            place.bookId = bookId;
            place.serverBookId = serverId;
            place.accountId = m_account;
            place.chapterNo = chapter;
            place.paragraphNo = 2;
            place.languageType = 1;
            place.readSchedule = 0.25f;
            place.lastOprationTime = "2026-12-14 08:00:00";
            // Opened: its notes; read: its span kept open; its place saved and sent; left.
            sync.startNoteSync(serverId);
            sync.StartTime();
            sync.keepOpenSpan(1, serverId);
            QVERIFY(db.saveCurrentState(place));
            auto one = ZVRUpdateBook::init();
            one->bookId = serverId;
            one->chapterNo = chapter;
            one->paragraphNo = 2;
            one->languageType = 1;
            one->readShedule = 0.25;
            uploads.updateUserInfoFromServerByOne(one);
            sync.StopTime(1, serverId);
            uploads.updateUserInfoFromServer();
        };
        // The sample book, with local and server id both 0.
        readAndLeave(0, 0, 1);
        // Leaving the sample book must leave no open span behind in the defaults.
        QVERIFY(!defaults.hasKey(ZVRReadingTime::OpenExperienceKey));
        // The store book, which the server knows as 1003.
        readAndLeave(3, 1003, 4);
        // The store book's note query and its reading time reach the server.
        QVERIFY(m_server->waitForRequests("/SearchService.svc/GetAllMinutesByBookId", 1));
        QVERIFY(m_server->waitForRequests("/ExperienceService.svc/SendExperienceList", 1));
        // Both kinds of upload must settle before the server's stored state is read.
        QTRY_COMPARE(uploads.pendingUploads(), 0);
        QTRY_COMPARE(sync.readingTime().uploadsRunning(), 0);

        // Only the store book's position is held, with the chapter it was left at.
        const QList<QJsonObject> positions = m_server->readingStates(m_account);
        QCOMPARE(positions.size(), 1);
        QCOMPARE(positions[0].value("bookId").toInt(), 1003);
        QCOMPARE(positions[0].value("chapterNo").toInt(), 4);
        const QList<QJsonObject> spans = m_server->experiences(m_account);
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans[0].value("bookId").toInt(), 1003);
        // Every recorded request is checked, and a failure names its path.
        for (const auto &request : m_server->requests())
            QVERIFY2(!request.namesBook(0), request.path.constData());
        // Exactly one note query was sent, so the sample book's startNoteSync(0) sent nothing.
        QCOMPARE(m_server->requestCount("/SearchService.svc/GetAllMinutesByBookId"), 1);
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
    }

    void twoUploadsInFlightEachFinishOnTheirOwn() {
        signIn();
        // The first upload is answered late, the second at once.
        m_server->inject(kUpload, Fault::delay(800));
        auto &common = ZVRReadingStateUpload::shared();
        auto one = ZVRUpdateBook::init();
        one->bookId = 1;
        auto two = ZVRUpdateBook::init();
        two->bookId = 2;
        common.updateUserInfoFromServerByOne(one);
        // The second upload starts only once the delayed first request is at the server, so both
        // are in flight together.
        QVERIFY(m_server->waitForRequests(kUpload, 1));
        common.updateUserInfoFromServerByOne(two);
        QCOMPARE(common.pendingUploads(), 2);
        // The second answer releases only the second upload...
        QTRY_COMPARE_WITH_TIMEOUT(common.pendingUploads(), 1, 5000);
        // ...and the first still gets its answer instead of being cut off.
        QTRY_COMPARE_WITH_TIMEOUT(common.pendingUploads(), 0, 5000);
        // Each upload sent its own request, and the server kept a position for each book.
        QCOMPARE(m_server->requestCount(kUpload), 2);
        QCOMPARE(m_server->readingStates(m_account).size(), 2);
    }

    // One call must remove the book row, its folder and its bookmarks.
    void deletingABookRemovesItsDataAndSaysSo() {
        auto &db = ZVRDBAction::sharedDBAction();
        ZVRBook book;
        book.bookId = 5;
        book.bookServerId = 1005;
        QVERIFY(db.saveBook(book));
        ZVRBookMark mark;
        mark.markId = 1;
        // The bookmark is tied to the local id 5, which queryBookmark is then asked about.
        mark.bookServerId = 5;
        mark.accountId = "7";
        QVERIFY(db.saveBookmark(mark));
        const QString folder = ZVRFileManager::getBookSavePath(5);
        writeFile(folder + "/5.zip", "zip");
        QVERIFY(ZVRCommon::deleteBookData(5));
        QVERIFY(!db.queryBookByID(5));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(db.queryBookmark(5, "7", 0).isEmpty());
    }

    // A part that cannot be deleted is reported: deleteBookData says false, and the parts that
    // could be deleted are gone all the same.
    void deletingABookReportsAPartThatStays_data() {
        // Each row drops one table, so deleting from that table fails while the other parts can
        // still go.
        QTest::addColumn<QString>("brokenTable");
        QTest::newRow("bookmarks") << "ZVRBookMark";
        QTest::newRow("reading states") << "ZVRBookState";
        QTest::newRow("book records") << "ZVRBook";
        QTest::newRow("server reading states") << "ZVRServerBookState";
    }
    void deletingABookReportsAPartThatStays() {
        QFETCH(QString, brokenTable);
        auto &db = ZVRDBAction::sharedDBAction();
        ZVRBook book;
        book.bookId = 5;
        book.bookServerId = 1005;
        QVERIFY(db.saveBook(book));
        const QString folder = ZVRFileManager::getBookSavePath(5);
        writeFile(folder + "/5.zip", "zip");
        // The table is gone: its delete statement fails.
        QVERIFY(ZVRDataBase::share().updateDB("DROP TABLE " + brokenTable));
        // Logging is off only around the call, so the expected database error does not fill the
        // test log.
        platform::setLoggingEnabled(false);
        QVERIFY(!ZVRCommon::deleteBookData(5));
        platform::setLoggingEnabled(true);
        // The folder goes even when a table delete fails.
        QVERIFY(!QFileInfo::exists(folder));
        // When the ZVRBook table itself was dropped there is no row to query.
        if (brokenTable != "ZVRBook")
            QVERIFY(!db.queryBookByID(5));
    }

    // Page files are stored as base64. On decoding, each "stylesheet.css" gets "?version=" and a
    // 19-character suffix, both in the link and in plain text.
    void samplePagesAreDecodedWithAVersionedStyleSheet() {
        const QString path = m_env->root() + "/page.html";
        const QString html = "<link href=\"stylesheet.css\"/><p>中文</p><a>stylesheet.css</a>";
        writeFile(path, html.toUtf8().toBase64());
        const QString decoded = ZVRCommon::decodeBase64forFile(path);
        QCOMPARE(decoded.count("stylesheet.css?version="), 2);
        // 9 is the length of "?version=". The suffix is read from the first occurrence, and both
        // occurrences must carry the same one.
        const QString suffix = decoded.mid(decoded.indexOf("?version=") + 9, 19);
        QCOMPARE(decoded.count("stylesheet.css?version=" + suffix), 2);
        QVERIFY(decoded.contains("<p>中文</p>"));
        // A missing file and content that is not base64 both give a null string, not an empty one.
        QVERIFY(ZVRCommon::decodeBase64forFile(m_env->root() + "/missing").isNull());
        writeFile(path, "<html>not base64!</html>");
        QVERIFY(ZVRCommon::decodeBase64forFile(path).isNull());
        writeFile(path, "plain");
        // Encoding rewrites the file in place with its own content in base64.
        QVERIFY(ZVRCommon::encodeBase64forFile(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("plain").toBase64());
    }

    // Sizes 16 to 20 are kept. Any other size reads as 18 and is written back to the row.
    void fontSizesOutsideTheRangeBecome18_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("15") << 15 << 18;
        QTest::newRow("16") << 16 << 16;
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("21") << 21 << 18;
        QTest::newRow("new row") << 100 << 18;
    }
    void fontSizesOutsideTheRangeBecome18() {
        QFETCH(int, stored);
        QFETCH(int, read);
        platform::UserDefaults::standard().setObject("accountID", "7");
        auto &db = ZVRDBAction::sharedDBAction();
        auto account = db.queryAccountByAccountID("7");
        // Reuses the account's row if an earlier row left one, otherwise starts from a new row.
        ZVRAccount row = account ? *account : ZVRAccount();
        row.accountID = "7";
        row.fontSize = stored;
        QVERIFY(db.saveAccount(row));
        QCOMPARE(ZVRCommon::fontSizeOfCurrentAccount(), read);
        // Reading the size also corrects the stored row, not just the returned value.
        QCOMPARE(db.queryAccountByAccountID("7")->fontSize, read);
    }

    // A missing row reads as 18, and reading it does not create the row.
    void aMissingAccountRowReads18() {
        platform::UserDefaults::standard().setObject("accountID", "8");
        QCOMPARE(ZVRCommon::fontSizeOfCurrentAccount(), 18);
        QVERIFY(!ZVRDBAction::sharedDBAction().queryAccountByAccountID("8"));
    }

    // The code is read from the book's zip file. JSON with errorCode, as a number or as text,
    // gives that number. Anything else gives 0: JSON without the field, an archive, or no file at
    // all.
    void aRefusedDownloadLeavesItsCode_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::newRow("record") << QByteArray(R"({"errorCode":11})") << 11;
        QTest::newRow("code as text") << QByteArray(R"({"errorCode":"4"})") << 4;
        QTest::newRow("no code") << QByteArray(R"({"other":1})") << 0;
        QTest::newRow("an archive") << QByteArray("PK\x03\x04 zip") << 0;
        QTest::newRow("missing") << QByteArray() << 0;
    }
    void aRefusedDownloadLeavesItsCode() {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        // The "missing" row writes no file at all.
        if (!content.isEmpty())
            writeFile(ZVRFileManager::getBookSavePath(9) + "/9.zip", content);
        QCOMPARE(ZVRCommon::getDownloadErrorCode(9), code);
    }

    // Covers already held by the image cache replace the placeholder file of a downloaded book.
    void coversTheCacheHoldsReplaceThePlaceholder() {
        m_server->setImage("cover.png", png(Qt::red));
        const QString url = m_server->baseUrl() + "/images/cover.png";
        auto &db = ZVRDBAction::sharedDBAction();
        for (qint64 id : {11, 12}) {
            ZVRBook book;
            book.bookId = id;
            book.bookServerId = 1000 + id;
            book.bookThumbnailURL = url;
            QVERIFY(db.saveBook(book));
        }
        // Book 11 has a placeholder cover file, book 12 none.
        const QString cover = ZVRFileManager::getBookSavePath(11) + "/11Image";
        writeFile(cover, "placeholder");
        bool loaded = false;
        platform::ui::ImageCache::shared().load(
            QUrl(url), nullptr, [&](const platform::ui::Image &) { loaded = true; });
        // The image must be in the cache before the update, which reads from the cache.
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 5000);
        // Book 11's placeholder becomes a JPEG from the cache and its thumbnail URL is cleared.
        // Book 12, with no cover file, keeps its URL and gets no file.
        ZVRCommon::updateBookCoverForDownloadBook();
        QFile f(cover);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("\xFF\xD8")); // JPEG
        QVERIFY(db.queryBookByID(11)->bookThumbnailURL.isEmpty());
        QCOMPARE(db.queryBookByID(12)->bookThumbnailURL, url);
        QVERIFY(!QFileInfo::exists(ZVRFileManager::getBookSavePath(12) + "/12Image"));
    }
};

// Creates the application and runs each private slot as a test, calling init before and cleanup
// after every test and every data row.
QTEST_MAIN(TestCommon)
#include "tst_common.moc"
