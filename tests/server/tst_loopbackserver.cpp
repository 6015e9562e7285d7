// Smoke tests of the loopback web service over real HTTP (QNetworkAccessManager).

#include "support/LoopbackServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using zvrtest::Fault;
using zvrtest::LoopbackServer;
using zvrtest::ServerBook;

namespace {

// Collects what one call ended with: the transport error, the HTTP status (0 when no answer came),
// the bytes that arrived and the headers. Client::post stores header names in lowercase, so every
// lookup here uses lowercase keys such as "content-length".
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;
    // Parses the body again on each call. A body that is not JSON, or that is a JSON array, yields
    // an empty object, so every value looked up in it is missing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    int code() const {
        // -1000 marks "no numeric errorCode", for example a non-JSON body, an empty 503 page or a
        // dropped connection. It lets tests tell such answers apart from any code the service
        // sends, including 0.
        const QJsonValue v = json().value("errorCode");
        return v.isDouble() ? v.toInt() : -1000;
    }
    // The answer failed or ended before the length it announced. Qt's client reports a
    // connection closed mid-body as an error only when it reads the close before it next looks
    // at the reply; when its event loop is busy at that moment it ends the reply without one.
    bool failedOrCut() const {
        // A missing or non-numeric Content-Length (a chunked answer) leaves known false. Then only
        // the transport error counts. Example: Content-Length 100000 with 30000 bytes read counts
        // as cut even when Qt reported NoError.
        bool known = false;
        const qint64 length = headers.value("content-length").toLongLong(&known);
        return error != QNetworkReply::NoError || (known && body.size() < length);
    }
};

// Adds the two device fields that every request in these tests carries. They are written last, so
// they overwrite any same-named keys passed in. Tests that must omit one of them post raw bytes
// instead.
QJsonObject device(QJsonObject o = {}) {
    o["deviceType"] = 98;
    o["deviceToken"] = "0123456789abcdef0123456789abcdef";
    return o;
}

// A blocking client: each post waits in a nested event loop until its reply ends or times out. One
// QNetworkAccessManager per Client, so a new Client is needed to talk to another service or to use
// another TLS setup.
class Client {
public:
    explicit Client(const QString &base) : m_base(base) {}

    // Returns even when the answer never comes. After timeoutMs the reply is aborted and reported
    // as TimeoutError, so a hanging service fails one check instead of hanging the test run.
    Answer post(const QString &path, const QByteArray &body, const QByteArray &cookie = {},
                const QList<QPair<QByteArray, QByteArray>> &extra = {}, int timeoutMs = 10000) {
        QNetworkRequest req(QUrl(m_base + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
        // Manual load and save keep the manager's cookie jar out of it. No stored cookie is added
        // and no Set-Cookie is kept, so the only session a request carries is the cookie argument
        // the test chose.
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Only a null array means "no cookie". Any other value, even "(null)" or a dead session
        // id, is sent as JSESSIONID=value. accountsAndSessions relies on this.
        if (!cookie.isNull())
            req.setRawHeader("Cookie", "JSESSIONID=" + cookie);
        for (const auto &h : extra)
            req.setRawHeader(h.first, h.second);
        // m_ssl is set only by pin(). Without it the request uses the manager's default TLS setup,
        // which tlsWithPinnedCertificate expects to reject the service's certificate.
        if (m_ssl)
            req.setSslConfiguration(*m_ssl);
        QNetworkReply *reply = m_nam.post(req, body);
        // finished and the timer both quit the loop, whichever comes first. The timer uses the
        // loop as its context, so it cannot fire into a destroyed loop once post has returned.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        // Still unfinished after loop.exec() can only mean the timer won.
        if (!reply->isFinished()) {
            reply->abort();
            a.error = QNetworkReply::TimeoutError;
        } else {
            a.error = reply->error();
        }
        // Status, body and headers are read after the end or the abort, so a cut answer keeps the
        // status and the bytes that did arrive. downloadCutAndChangedArchive needs the etag of
        // such an answer.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        // When a header name repeats, insert keeps the last value.
        for (const auto &h : reply->rawHeaderPairs())
            a.headers.insert(h.first.toLower(), h.second);
        // deleteLater rather than delete, because the reply has only just emitted finished or been
        // aborted inside the nested loop.
        reply->deleteLater();
        return a;
    }
    // Compact JSON, no extra headers and the default 10-second timeout.
    Answer post(const QString &path, const QJsonObject &body, const QByteArray &cookie = {}) {
        return post(path, QJsonDocument(body).toJson(QJsonDocument::Compact), cookie);
    }
    // Replaces the CA list with only the certificates in pem. The default system CAs are no longer
    // used, so this client trusts that one service certificate and nothing else.
    void pin(const QByteArray &pem) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
        m_ssl = conf;
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
    std::optional<QSslConfiguration> m_ssl;
};

// Deterministic test content. Byte i is seed + 7·i, wrapped to a char, so seed 1 gives 1, 8, 15,
// 22, … Different seeds or sizes give different archives, which lets tests tell an old archive
// from a replaced one.
QByteArray archiveOf(int size, char seed) {
    QByteArray a(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        a[i] = static_cast<char>(seed + i * 7);
    return a;
}

} // namespace

// QTest runs init before and cleanup after every test function and every data row. So each case
// meets a fresh service holding only what setUp added, and counts such as requestCount start from
// zero.
class TestLoopbackServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPathAnswers_data();
    void everyPathAnswers();
    void accountsAndSessions();
    void requestChecks_data();
    void requestChecks();
    void recordsRequests();
    void injection_data();
    void injection();
    void downloadRanges();
    void downloadRights_data();
    void downloadRights();
    void downloadCutAndChangedArchive();
    void stallHoldsUntilReleased();
    void purchaseWithReceipt();
    void aTransactionPaysOneOrder();
    void storeCatalogueOfPaidBooks();
    void tlsWithPinnedCertificate();
    void memoryAcrossStarts();
    void aStateThatDoesNotReadIsLeftAlone();

private:
    // Static so memoryAcrossStarts can seed a second service exactly as init seeds the first.
    static QString setUp(LoopbackServer &server);
    QString signIn();
    // The client is reset before the server in cleanup and in memoryAcrossStarts. Its manager may
    // still hold connections to the server.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Client> m_client;
    QString m_account;
};

void TestLoopbackServer::init() {
    // QVERIFY returns from init on failure, so no client is built against a service that did not
    // start.
    m_server = std::make_unique<LoopbackServer>();
    QVERIFY(m_server->start());
    m_client = std::make_unique<Client>(m_server->baseUrl());
    // m_account is the id setUp's first account got. Tests compare it with accountId values in
    // answers and pass it to grantBook and createSession.
    m_account = setUp(*m_server);
}

// The accounts, books and catalogue every case starts from; the reader's account id.
QString TestLoopbackServer::setUp(LoopbackServer &server) {
    const QString account = server.addAccount("reader@example.com", "secret", "Reader");
    ServerBook free;
    free.id = 1001;
    free.title = QStringLiteral("小王子");
    free.englishTitle = "The Little Prince";
    free.catalogIds = {11};
    server.addBook(free);
    ServerBook paid;
    paid.id = 1002;
    paid.title = QStringLiteral("老人与海");
    paid.englishTitle = "The Old Man and the Sea";
    // A price is what makes 1002 a paid book: downloadRights expects code 4 for it without rights,
    // while free 1001 is served to anyone.
    paid.priceUSD = 1.99;
    paid.catalogIds = {11};
    server.addBook(paid);
    // 1001 gets a 100000-byte archive, which downloadRanges slices.
    server.setBookArchive(1001, archiveOf(100000, 1));
    server.setBookArchive(1002, archiveOf(5000, 2));
    // A second archive for 1002 under type 2. downloadRights expects that type to be served
    // without purchase and compares it with bookArchive(1002, 2).
    server.setBookArchive(1002, archiveOf(700, 3), 2);
    server.addCatalog(1, QStringLiteral("文学"));
    // Catalogue 11 hangs under catalogue 1. Both books list 11 in catalogIds.
    server.addCatalog(11, QStringLiteral("小说"), 1);
    // Node 7 holds both books. /Node/Books with id 7 and both home sections refer to it.
    server.setNode(7, {1001, 1002});
    server.setHomeSections(QStringLiteral("推荐"), 7, QStringLiteral("新书"), 7);
    return account;
}

void TestLoopbackServer::cleanup() {
    m_client.reset();
    m_server.reset();
}

// Sends the hex MD5 of the password, not the password itself. accountsAndSessions shows the typed
// password is refused. A failed login has no sessionId, and toString then gives an empty string.
QString TestLoopbackServer::signIn() {
    const Answer a = m_client->post(
        "/AccountService.svc/Login",
        device({{"email", "reader@example.com"},
                {"password",
                 QString::fromLatin1(
                     QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex())}}));
    return a.json().value("sessionId").toString();
}

// One row per service path. session tells whether to sign in first, and keys lists the fields the
// answer must hold besides errorCode 0.
void TestLoopbackServer::everyPathAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("session");
    QTest::addColumn<QStringList>("keys");

    // The path is also the row name, so a failing row names its path in the test output.
    auto row = [](const char *path, QJsonObject body, bool session, QStringList keys) {
        QTest::newRow(path) << QString::fromLatin1(path) << device(body) << session << keys;
    };
    row("/AccountService.svc/Register",
        {{"email", "new@example.com"},
         {"password", QString(32, QLatin1Char('a'))},
         {"nickname", "New"}},
        false, {"accountId"});
    row("/AccountService.svc/ThirdPartyLogin",
        {{"source", "douban"}, {"userId", "77"}, {"userName", "D"}}, false,
        {"accountId", "accountName", "sessionId"});
    row("/AccountService.svc/GetAppID", {}, false, {"QqAppID"});
    row("/Version.svc/VersionController", {}, false, {});
    row("/APNSService.svc/UploadApnsToken", {{"apnsToken", "ab12"}}, false, {});
    row("/Congradient.svc/UplodadUserInfo",
        {{"bookList", QJsonArray{QJsonObject{{"bookId", 1001},
                                             {"chapterNo", 2},
                                             {"paragraphNo", 5},
                                             {"readSchedule", "0.2500"},
                                             {"languagetype", 1}}}}},
        true, {});
    row("/Congradient.svc/CongradientUserInfo", {{"start", 1}, {"maximumSize", 0}}, true,
        {"total", "bookStateList"});
    row("/Congradient.svc/GetBookBuy", {{"bookId", 1001}}, true, {"isBuy"});
    row("/SaveService.svc/SaveBookMinutes",
        {{"minutes", QJsonArray{QJsonObject{{"bookId", 1001},
                                            {"segmentId", 3},
                                            {"content", "x"},
                                            {"note", "n"},
                                            {"status", 1}}}}},
        true, {"minutes"});
    row("/SearchService.svc/GetAllMinutesByBookId", {{"bookId", 1001}}, true, {"minutes"});
    row("/ExperienceService.svc/SendExperienceList",
        {{"experiences", QJsonArray{QJsonObject{{"startTime", "2026-01-01 10:00:00"},
                                                {"endTime", "2026-01-01 10:30:00"},
                                                {"readingLong", 1800},
                                                {"language", 1},
                                                {"bookId", 1001}}}}},
        true, {});
    row("/ExperienceService.svc/GetExperienceInfo", {}, true,
        {"ranking", "readingHabit", "totalReadingTime", "useDays"});
    row("/SearchService.svc/GetBookById", {{"bookId", 1001}}, false, {"book"});
    row("/SearchService.svc/GetBookReview", {{"bookId", 1001}, {"start", 0}, {"maximumSize", 9}},
        false, {"total", "bookReviewList"});
    row("/BookReview.svc/UploadBookReview",
        {{"bookId", 1001}, {"bookReview", QJsonObject{{"title", "t"}, {"comment", "c"}}}}, true,
        {});
    row("/Page/Home", {}, false, {"content"});
    row("/SearchService.svc/GetBanner", {}, false, {"bannerList"});
    row("/SearchService.svc/GetBookList",
        {{"type", 0}, {"searchKey", "Prince"}, {"start", 1}, {"maximumSize", 9}}, false,
        {"total", "bookList"});
    row("/Node/Books", {{"id", 7}, {"start", 1}, {"rows", 9}}, false, {"total", "books"});
    row("/Search/FrequencyKeywords", {}, false, {"keywords"});
    row("/SearchService.svc/GetCatalog", {}, false, {"catalogTree"});
    row("/SearchService.svc/BookDetail", {{"pids", QJsonArray{"zevrin.book.1002"}}}, false,
        {"books"});
    row("/PayService.svc/order",
        {{"pay_type", 13},
         {"status", 0},
         {"total_payments", 1.99},
         {"book_num", 1},
         {"items", QJsonArray{QJsonObject{{"book_id", 1002}, {"payments", 1.99}}}}},
        true, {"order_id"});
    row("/PayService.svc/IosProduct", {{"bookId", 1002}}, false, {"productId"});
    row("/PayService.svc/IosRestore", {{"list", QJsonArray{}}}, true, {"successCount"});
}

void TestLoopbackServer::everyPathAnswers() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(bool, session);
    QFETCH(QStringList, keys);
    // A fresh service for each row, so signing in here cannot collide with another row's session.
    const QString sid = session ? signIn() : QString();
    const Answer a = m_client->post(path, body, sid.toLatin1());
    QCOMPARE(a.error, QNetworkReply::NoError);
    QCOMPARE(a.status, 200);
    // startsWith, because the type may carry parameters such as a charset.
    QVERIFY(a.headers.value("content-type").startsWith("application/json"));
    QCOMPARE(a.code(), 0);
    // QVERIFY2 prints the missing key, since one row can require several.
    for (const QString &k : keys)
        QVERIFY2(a.json().contains(k), qPrintable(k));
}

void TestLoopbackServer::accountsAndSessions() {
    // The digest of the password setUp gave the account. Login and Register take this form.
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex());
    // Wrong password, unknown account.
    QCOMPARE(m_client
                 ->post("/AccountService.svc/Login",
                        device({{"email", "reader@example.com"}, {"password", QString(32, 'b')}}))
                 .code(),
             2);
    // An unknown e-mail gets the same code 2 as a wrong password.
    QCOMPARE(m_client
                 ->post("/AccountService.svc/Login",
                        device({{"email", "nobody@example.com"}, {"password", md5}}))
                 .code(),
             2);
    // The typed password (not its digest) is refused.
    QCOMPARE(m_client
                 ->post("/AccountService.svc/Login",
                        device({{"email", "reader@example.com"}, {"password", "secret"}}))
                 .code(),
             2);
    const Answer ok = m_client->post("/AccountService.svc/Login",
                                     device({{"email", "reader@example.com"}, {"password", md5}}));
    QCOMPARE(ok.code(), 0);
    const QString sid = ok.json().value("sessionId").toString();
    QVERIFY(!sid.isEmpty());
    QCOMPARE(ok.json().value("account").toObject().value("accountId").toString(), m_account);
    QCOMPARE(ok.json().value("account").toObject().value("accountName").toString(), "Reader");

    // Registration: e-mail taken 8, nickname taken 7, clear password 6.
    auto reg = [&](const QString &email, const QString &nick, const QString &pw) {
        return m_client
            ->post("/AccountService.svc/Register",
                   device({{"email", email}, {"nickname", nick}, {"password", pw}}))
            .code();
    };
    QCOMPARE(reg("reader@example.com", "Other", md5), 8);
    QCOMPARE(reg("other@example.com", "Reader", md5), 7);
    QCOMPARE(reg("other@example.com", "Other", "secret"), 6);
    QCOMPARE(reg("other@example.com", "Other", md5), 0);

    // Account calls: no cookie / "(null)" / dead session 3, another account 2, own 0.
    const QString query = "/Congradient.svc/CongradientUserInfo";
    // Every call names the seeded account. Only the cookie changes until the "999" row, which
    // sends a live session for an account that is not its own.
    QCOMPARE(m_client->post(query, device({{"accountId", m_account}})).code(), 3);
    QCOMPARE(m_client->post(query, device({{"accountId", m_account}}), "(null)").code(), 3);
    QCOMPARE(m_client->post(query, device({{"accountId", "999"}}), sid.toLatin1()).code(), 2);
    QCOMPARE(m_client->post(query, device({{"accountId", m_account}}), sid.toLatin1()).code(), 0);
    // Expires the session inside the service. The same cookie that just got 0 then gets 3.
    m_server->expireSession(sid);
    QCOMPARE(m_client->post(query, device({{"accountId", m_account}}), sid.toLatin1()).code(), 3);

    // Reading states come back with the owned books.
    const QByteArray s2 = m_server->createSession(m_account).toLatin1();
    m_server->grantBook(m_account, 1002);
    QCOMPARE(
        m_client
            ->post("/Congradient.svc/UplodadUserInfo",
                   device({{"accountId", m_account},
                           {"bookList", QJsonArray{QJsonObject{{"bookId", 1001},
                                                               {"chapterNo", 4},
                                                               {"paragraphNo", 9},
                                                               {"readSchedule", "0.2500"},
                                                               {"timestamp", "2026-01-02 03:04:05"},
                                                               {"languagetype", 2}}}}}),
                   s2)
            .code(),
        0);
    // maximumSize 0 with start 1 still returns both states: the test expects 2 entries.
    const QJsonArray list = m_client->post(query, device({{"start", 1}, {"maximumSize", 0}}), s2)
                                .json()
                                .value("bookStateList")
                                .toArray();
    // Two entries: 1001 because a reading state was uploaded for it, and 1002 because it is owned,
    // even though it has no state.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]["book"]["bookId"].toInt(), 1001);
    // Sent as the string "0.2500", read back as the number 0.25.
    QCOMPARE(list[0]["readSchedule"].toDouble(), 0.25);
    QCOMPARE(list[0]["languagetype"].toInt(), 2);
    QCOMPARE(list[0]["isBuy"].toBool(), false);
    QCOMPARE(list[1]["book"]["bookId"].toInt(), 1002);
    QCOMPARE(list[1]["isBuy"].toBool(), true);
    // The owned book without an uploaded state carries no timestamp field.
    QVERIFY(!list[1].toObject().contains("timestamp"));

    // A social-network login makes one account per network user.
    const QJsonObject social = device({{"source", "sina"}, {"userId", "u1"}, {"userName", "S"}});
    // The same source and userId twice must give the same account id, not a new one.
    const QString a1 = m_client->post("/AccountService.svc/ThirdPartyLogin", social)
                           .json()["accountId"]
                           .toString();
    const QString a2 = m_client->post("/AccountService.svc/ThirdPartyLogin", social)
                           .json()["accountId"]
                           .toString();
    QVERIFY(!a1.isEmpty());
    QCOMPARE(a1, a2);
}

// Bodies are raw bytes so rows can break the device rules that device() would add. A token without
// deviceType still passes (the "ok" row). A bookId given as the string "1001" is accepted.
void TestLoopbackServer::requestChecks_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::newRow("not json") << QByteArray("<xml/>") << 6;
    QTest::newRow("json array") << QByteArray("[1,2]") << 6;
    // Has deviceType but no deviceToken, so the test expects 1.
    QTest::newRow("no device token") << QByteArray(R"({"bookId":1001,"deviceType":98})") << 1;
    // Token present, but no book 5 was added, so the test expects 6.
    QTest::newRow("unknown book") << QByteArray(R"({"bookId":5,"deviceToken":"x"})") << 6;
    QTest::newRow("ok") << QByteArray(R"({"bookId":"1001","deviceToken":"x"})") << 0;
}

void TestLoopbackServer::requestChecks() {
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QCOMPARE(m_client->post("/SearchService.svc/GetBookById", body).code(), code);
}

// The service records each request it gets. A fresh service plus two posts makes requestCount 2.
void TestLoopbackServer::recordsRequests() {
    // "ABC" is no session the service issued. The test only checks that the cookie is recorded and
    // parsed.
    m_client->post("/SearchService.svc/GetBookById", device({{"bookId", 1001}}), "ABC");
    m_client->post("/Page/Home", device());
    QCOMPARE(m_server->requestCount(), 2);
    const zvrtest::RecordedRequest r = m_server->lastRequest("/SearchService.svc/GetBookById");
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(r.header("Cookie"), QByteArray("JSESSIONID=ABC"));
    // sessionCookie gives the JSESSIONID value from the Cookie header.
    QCOMPARE(r.sessionCookie(), QByteArray("ABC"));
    QCOMPARE(r.json().value("bookId").toInt(), 1001);
    // The Home call was sent with no cookie, so no Cookie header was recorded for it.
    QVERIFY(!m_server->lastRequest("/Page/Home").hasHeader("Cookie"));
    m_server->clearRequests();
    QCOMPARE(m_server->requestCount(), 0);
}

// status 0 means the status is not checked. transportError is compared with Answer::failedOrCut.
// code -1000 means the answer carries no numeric errorCode.
void TestLoopbackServer::injection_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("transportError");
    QTest::addColumn<int>("code");
    const QString book = "/SearchService.svc/GetBookById";
    QTest::newRow("error code") << book << Fault::errorCode(17) << 200 << false << 17;
    // replyWith sends the given object as the whole answer, so the test sees exactly errorCode 0
    // and book 5.
    QTest::newRow("reply") << book << Fault::replyWith({{"errorCode", 0}, {"book", 5}}) << 200
                           << false << 0;
    QTest::newRow("non json") << book << Fault::nonJson() << 200 << false << -1000;
    QTest::newRow("503") << book << Fault::status(503) << 503 << true << -1000;
    // No answer comes at all, so there is no status to compare.
    QTest::newRow("drop") << book << Fault::dropConnection() << 0 << true << -1000;
    // A 200 status arrives, but the body ends early, so failedOrCut is true.
    QTest::newRow("drop mid body") << book << Fault::dropMidBody() << 200 << true << -1000;
    // Injection also works on the download path: a JSON errorCode there replaces the archive.
    QTest::newRow("download error")
        << LoopbackServer::DownloadPath << Fault::errorCode(18) << 200 << false << 18;
}

void TestLoopbackServer::injection() {
    QFETCH(QString, path);
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(bool, transportError);
    QFETCH(int, code);
    // One body serves both paths: bookId for GetBookById, sourceId and type for the download.
    const QJsonObject body = device({{"bookId", 1001}, {"sourceId", "1001"}, {"type", 1}});
    // The HTTP client resends a request once when the connection closes before any answer byte.
    const int times = fault.kind == Fault::Kind::DropBeforeAnswer ? 2 : 1;
    // The fault applies to the next times requests on path. requestCount(path) then checks that
    // the service saw exactly that many, which is 2 for the dropped connection.
    m_server->inject(path, fault, times);
    const Answer a = m_client->post(path, body);
    QCOMPARE(m_server->requestCount(path), times);
    QCOMPARE(a.failedOrCut(), transportError);
    if (status)
        QCOMPARE(a.status, status);
    QCOMPARE(a.code(), code);
    // One-shot: the next call is answered normally.
    const Answer next = m_client->post(path, body);
    QCOMPARE(next.error, QNetworkReply::NoError);
    QCOMPARE(next.status, 200);
}

// Uses the 100000-byte archive of book 1001 from setUp.
void TestLoopbackServer::downloadRanges() {
    const QByteArray full = m_server->bookArchive(1001);
    const QJsonObject body = device({{"sourceId", "1001"}, {"type", 1}});
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QString path = LoopbackServer::DownloadPath;

    const Answer whole = m_client->post(path, json);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.headers.value("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(whole.body, full);
    const QByteArray etag = whole.headers.value("etag");
    QVERIFY(!etag.isEmpty());

    // An open range from byte 40000 with the etag as If-Range. The validator matches, so only the
    // tail comes back.
    const Answer part =
        m_client->post(path, json, {}, {{"Range", "bytes=40000-"}, {"If-Range", etag}});
    QCOMPARE(part.status, 206);
    // The end is inclusive: bytes 40000 to 99999 are the 60000 bytes of a 100000-byte archive.
    QCOMPARE(part.headers.value("content-range"), QByteArray("bytes 40000-99999/100000"));
    QCOMPARE(part.body, full.mid(40000));

    // If-Range may also carry the Last-Modified date. bytes=10-19 is inclusive, so 10 bytes come
    // back.
    const Answer byDate = m_client->post(
        path, json, {},
        {{"Range", "bytes=10-19"}, {"If-Range", whole.headers.value("last-modified")}});
    QCOMPARE(byDate.status, 206);
    QCOMPARE(byDate.body, full.mid(10, 10));

    const Answer past = m_client->post(path, json, {}, {{"Range", "bytes=100000-"}});
    QCOMPARE(past.status, 416);
    QCOMPARE(past.headers.value("content-range"), QByteArray("bytes */100000"));

    // The archive changes: the old validator gets the whole new archive.
    const QByteArray changed = archiveOf(3000, 9);
    m_server->setBookArchive(1001, changed);
    // Byte 40000 lies past the new 3000-byte archive, yet the answer is 200 with the whole
    // archive. The stale etag decides before the range is looked at.
    const Answer restart =
        m_client->post(path, json, {}, {{"Range", "bytes=40000-"}, {"If-Range", etag}});
    QCOMPARE(restart.status, 200);
    QCOMPARE(restart.body, changed);
    QVERIFY(restart.headers.value("etag") != etag);

    // The download content type can be set and is sent back exactly as given.
    m_server->setDownloadContentType("application/zip;charset=utf-8");
    QCOMPARE(m_client->post(path, json).headers.value("content-type"),
             QByteArray("application/zip;charset=utf-8"));
}

// who picks how rights are shown: no cookie, a cookie no session was made for, an owner's session,
// a receipt signed with the service key, or a receipt signed with another key.
void TestLoopbackServer::downloadRights_data() {
    QTest::addColumn<qint64>("book");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("who"); // "", "dead", "owner", "receipt", "bad receipt"
    QTest::addColumn<int>("code");    // 0: the archive
    QTest::newRow("free, nobody") << qint64(1001) << 1 << "" << 0;
    // Type 2 of the paid book is its second archive, served without rights.
    QTest::newRow("trial, nobody") << qint64(1002) << 2 << "" << 0;
    QTest::newRow("paid, nobody") << qint64(1002) << 1 << "" << 4;
    QTest::newRow("paid, dead session") << qint64(1002) << 1 << "dead" << 3;
    QTest::newRow("paid, owner") << qint64(1002) << 1 << "owner" << 0;
    QTest::newRow("paid, receipt") << qint64(1002) << 1 << "receipt" << 0;
    QTest::newRow("paid, bad receipt") << qint64(1002) << 1 << "bad receipt" << 4;
    // 4242 was never added, so the test expects 6.
    QTest::newRow("unknown book") << qint64(4242) << 1 << "" << 6;
    QTest::newRow("withdrawn") << qint64(1003) << 1 << "" << 17;
}

void TestLoopbackServer::downloadRights() {
    QFETCH(qint64, book);
    QFETCH(int, type);
    QFETCH(QString, who);
    QFETCH(int, code);
    // Added inside the test for every row, because rows cannot prepare the service and each row
    // gets a fresh one. Its withdrawnCode 17 is what the "withdrawn" row expects back.
    ServerBook gone;
    gone.id = 1003;
    gone.withdrawnCode = 17;
    m_server->addBook(gone);
    m_server->setBookArchive(1003, "zip");
    // Only receipts made with this key are accepted. The "bad receipt" row signs with another key
    // and gets 4.
    m_server->setReceiptKey("sandbox-key");
    QJsonObject body = device({{"sourceId", QString::number(book)}, {"type", type}});
    QByteArray cookie;
    if (who == "dead")
        cookie = "DEADBEEF";
    if (who == "owner") {
        // The owner case needs both ownership and a live session of that account.
        m_server->grantBook(m_account, book);
        cookie = m_server->createSession(m_account).toLatin1();
    }
    // A receipt rides in the body as receiptData, with no cookie. It alone is enough for the paid
    // archive.
    if (who == "receipt")
        body["receiptData"] = QString::fromLatin1(LoopbackServer::makeReceipt(
            "sandbox-key", LoopbackServer::productIdForBook(book), "T1"));
    if (who == "bad receipt")
        body["receiptData"] = QString::fromLatin1(
            LoopbackServer::makeReceipt("other-key", LoopbackServer::productIdForBook(book), "T1"));
    const Answer a = m_client->post(LoopbackServer::DownloadPath, body, cookie);
    // Refusals also come with status 200. They are told apart from an archive by a JSON content
    // type and an errorCode.
    QCOMPARE(a.status, 200);
    if (code == 0) {
        // bookArchive(book, type) picks the archive for the requested type, e.g. the 700-byte one
        // for 1002 type 2.
        QCOMPARE(a.body, m_server->bookArchive(book, type));
    } else {
        QVERIFY(a.headers.value("content-type").startsWith("application/json"));
        QCOMPARE(a.code(), code);
    }
}

void TestLoopbackServer::downloadCutAndChangedArchive() {
    const QByteArray json =
        QJsonDocument(device({{"sourceId", "1001"}, {"type", 1}})).toJson(QJsonDocument::Compact);
    const QString path = LoopbackServer::DownloadPath;
    const QByteArray changed = archiveOf(80000, 5);
    // The next download is cut after at most 30000 bytes. After that download, 1001's archive is
    // replaced by an 80000-byte one.
    m_server->inject(path, Fault::dropMidBody(30000));
    m_server->changeBookArchiveAfterNextDownload(1001, changed);

    const Answer cut = m_client->post(path, json);
    QVERIFY(cut.failedOrCut());
    // At most 30000 bytes, because fewer may have arrived when the connection closed.
    QVERIFY(cut.body.size() <= 30000);
    const QByteArray etag = cut.headers.value("etag");
    QVERIFY(!etag.isEmpty());

    const Answer resumed =
        m_client->post(path, json, {}, {{"Range", "bytes=30000-"}, {"If-Range", etag}});
    // The old etag no longer matches the replaced archive, so the resume gets 200 and all 80000
    // new bytes rather than a 206 from byte 30000.
    QCOMPARE(resumed.status, 200);
    QCOMPARE(resumed.body, changed);
    // Shows the Range header reached the service, so the 200 comes from the validator check, not
    // from a lost header.
    QCOMPARE(m_server->requests(path).last().header("Range"), QByteArray("bytes=30000-"));

    // Throttled answers still arrive whole; a delay holds the answer back.
    m_server->inject(path, Fault::throttle(200000));
    // A throttled answer is slower but arrives complete.
    QCOMPARE(m_client->post(path, json).body, changed);
    m_server->inject("/Page/Home", Fault::delay(300));
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_client->post("/Page/Home", device()).code(), 0);
    // 290 rather than 300 leaves slack for timer granularity.
    QVERIFY(t.elapsed() >= 290);
    // Without a length (chunked).
    m_server->inject(path, Fault::withoutLength());
    const Answer chunked = m_client->post(path, json);
    // With no Content-Length, failedOrCut can only go by the transport error, and the body must
    // still arrive whole.
    QVERIFY(!chunked.headers.contains("content-length"));
    QCOMPARE(chunked.body, changed);
}

void TestLoopbackServer::stallHoldsUntilReleased() {
    // The observer is called on the service's thread, so the counter is atomic.
    std::atomic<int> observed{0}; // the observer runs on the server's thread
    m_server->setRequestObserver([&](const zvrtest::RecordedRequest &) { ++observed; });
    // The service sends the first 1000 bytes and then holds the rest until releaseStalls.
    m_server->inject(LoopbackServer::DownloadPath, Fault::stallMidBody(1000));
    // A raw manager instead of Client, whose post would block until the reply ends. Here the test
    // must watch bytes arrive while the reply is still open.
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(m_server->baseUrl() + LoopbackServer::DownloadPath));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    QNetworkReply *reply = nam.post(
        req,
        QJsonDocument(device({{"sourceId", "1001"}, {"type", 1}})).toJson(QJsonDocument::Compact));
    qint64 received = 0;
    connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll().size(); });
    // Waits until the service has the request, so the byte checks below do not run before any
    // answer has started.
    QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1));
    QTRY_COMPARE(received, qint64(1000));
    // A 200 ms pause with no new bytes and no end shows the stall holds.
    QTest::qWait(200);
    QVERIFY(!reply->isFinished());
    QCOMPARE(received, qint64(1000));
    m_server->releaseStalls();
    // Released, the answer ends cut: the connection closes without the rest of the body (with
    // or without an error from Qt's client, see Answer::failedOrCut).
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(received, qint64(1000));
    // The announced length is larger than what arrived, which is what makes this a cut answer.
    QVERIFY(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > 1000);
    // One request was observed: the stalled one, with no resend by the client.
    QCOMPARE(observed.load(), 1);
    reply->deleteLater();
}

// An order for 1002 is paid by verifying a receipt against it. Only a receipt signed with the
// service key and naming the ordered product is accepted.
void TestLoopbackServer::purchaseWithReceipt() {
    m_server->setReceiptKey("sandbox-key");
    const QByteArray sid = signIn().toLatin1();
    const Answer order = m_client->post(
        "/PayService.svc/order",
        device({{"pay_type", 13},
                {"status", 0},
                {"total_payments", 1.99},
                {"book_num", 1},
                {"items", QJsonArray{QJsonObject{{"book_id", 1002}, {"payments", 1.99}}}}}),
        sid);
    const QString orderId = order.json().value("order_id").toString();
    QVERIFY(!orderId.isEmpty());
    const QString product =
        m_client->post("/PayService.svc/IosProduct", device({{"bookId", 1002}}), sid)
            .json()
            .value("productId")
            .toString();
    // productIdForBook and IosProduct give the same id: "zevrin.book." followed by the book id.
    QCOMPARE(product, QString("zevrin.book.1002"));

    auto verify = [&](const QByteArray &receipt) {
        return m_client
            ->post("/PayService.svc/IosPayResult",
                   device({{"order_id", orderId}, {"receipt_data", QString::fromLatin1(receipt)}}),
                   sid)
            .code();
    };
    // Right product, wrong key, so the test expects 4.
    QCOMPARE(verify(LoopbackServer::makeReceipt("wrong", product, "T9")), 4);
    // Right key, but the receipt names 1001 while the order is for 1002, so the test expects 4.
    QCOMPARE(verify(LoopbackServer::makeReceipt("sandbox-key", "zevrin.book.1001", "T9")), 4);
    // The refusals above gave no ownership.
    QVERIFY(!m_server->ownsBook(m_account, 1002));
    QCOMPARE(verify(LoopbackServer::makeReceipt("sandbox-key", product, "T9")), 0);
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QCOMPARE(m_client->post("/Congradient.svc/GetBookBuy", device({{"bookId", 1002}}), sid)
                 .json()
                 .value("isBuy")
                 .toBool(),
             true);
    // A second order of an owned book: code 11.
    QCOMPARE(m_client
                 ->post("/PayService.svc/order",
                        device({{"items", QJsonArray{QJsonObject{{"book_id", 1002}}}}}), sid)
                 .code(),
             11);

    // Restore on another account: counts the valid receipts.
    const QString other = m_server->addAccount("b@example.com", "pw", "B");
    // A second account with a session made directly. Its restore list holds one receipt signed
    // with the service key and one signed with another key.
    const QByteArray sid2 = m_server->createSession(other).toLatin1();
    const QJsonArray list{
        QJsonObject{{"productId", "zevrin.book.1001"},
                    {"receiptData", QString::fromLatin1(LoopbackServer::makeReceipt(
                                        "sandbox-key", "zevrin.book.1001", "R1"))}},
        QJsonObject{{"productId", "zevrin.book.1002"},
                    {"receiptData", QString::fromLatin1(LoopbackServer::makeReceipt(
                                        "nope", "zevrin.book.1002", "R2"))}}};
    const Answer restore =
        m_client->post("/PayService.svc/IosRestore", device({{"list", list}}), sid2);
    // Only the receipt signed with the service key counts, and it gives the other account book
    // 1001.
    QCOMPARE(restore.json().value("successCount").toInt(), 1);
    QVERIFY(m_server->ownsBook(other, 1001));
}

// A transaction, the third makeReceipt argument, pays one order only. Resending it for the same
// order is accepted. Using it for another order or an unknown order is refused.
void TestLoopbackServer::aTransactionPaysOneOrder() {
    m_server->setReceiptKey("sandbox-key");
    const QByteArray sid = signIn().toLatin1();
    auto order = [&](const QByteArray &session) {
        return m_client
            ->post("/PayService.svc/order",
                   device({{"items", QJsonArray{QJsonObject{{"book_id", 1002}}}}}), session)
            .json()
            .value("order_id")
            .toString();
    };
    auto verify = [&](const QString &orderId, const QByteArray &receipt,
                      const QByteArray &session) {
        return m_client
            ->post("/PayService.svc/IosPayResult",
                   device({{"order_id", orderId}, {"receipt_data", QString::fromLatin1(receipt)}}),
                   session)
            .code();
    };
    const QString product = LoopbackServer::productIdForBook(1002);
    const QByteArray receipt = LoopbackServer::makeReceipt("sandbox-key", product, "T1");
    const QString first = order(sid);
    const QString second = order(sid);
    // Two orders for the same book get two distinct ids.
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    QCOMPARE(verify(first, receipt, sid), 0);
    // Sent again for the same order (its answer was lost): accepted again.
    QCOMPARE(verify(first, receipt, sid), 0);
    // The same transaction for another order: refused.
    QCOMPARE(verify(second, receipt, sid), 4);
    // An unknown order: 6.
    QCOMPARE(verify("ZO999999", receipt, sid), 6);

    // A purchase restored into one account is not restored into another.
    const QString other = m_server->addAccount("c@example.com", "pw", "C");
    const QByteArray sid2 = m_server->createSession(other).toLatin1();
    // The last makeReceipt argument repeats "T1", the transaction that paid the first account's
    // order. Restoring it into another account gives 0 and no ownership. In the account that paid
    // it counts 1.
    const QJsonArray list{QJsonObject{
        {"productId", product},
        {"receiptData", QString::fromLatin1(LoopbackServer::makeReceipt(
                            "sandbox-key", product, "R7", QDateTime::currentDateTime(), "T1"))}}};
    QCOMPARE(m_client->post("/PayService.svc/IosRestore", device({{"list", list}}), sid2)
                 .json()
                 .value("successCount")
                 .toInt(),
             0);
    QVERIFY(!m_server->ownsBook(other, 1002));
    QCOMPARE(m_client->post("/PayService.svc/IosRestore", device({{"list", list}}), sid)
                 .json()
                 .value("successCount")
                 .toInt(),
             1);
}

// Uses its own demo service, not the seeded one, since the catalogue comes from addDemoCatalogue.
void TestLoopbackServer::storeCatalogueOfPaidBooks() {
    LoopbackServer demo;
    QVERIFY(demo.start());
    demo.addDemoCatalogue();
    QStringList ids;
    QMap<QString, double> prices;
    // Each product must have an identifier, a price and a non-empty localized title.
    for (const QJsonValue &v : demo.storeProductsCatalogue().value("products").toArray()) {
        const QJsonObject p = v.toObject();
        ids.append(p.value("productIdentifier").toString());
        prices.insert(ids.last(), p.value("price").toDouble());
        QVERIFY(!p.value("localizedTitle").toString().isEmpty());
    }
    // Free books (1001, and 1004 free by its discount) are not sold; 1003 at its discount.
    // The demo's own books; the store's shop window adds its priced books after them.
    QCOMPARE(ids.mid(0, 4), (QStringList{"zevrin.book.1002", "zevrin.book.1003", "zevrin.book.1005",
                                         "zevrin.book.1006"}));
    QVERIFY(!ids.contains("zevrin.book.1001") && !ids.contains("zevrin.book.1004"));
    for (const double price : prices)
        QVERIFY(price > 0);
    // QCOMPARE on doubles is a fuzzy compare, so 0.99 matches the stored price.
    QCOMPARE(prices.value("zevrin.book.1003"), 0.99);
    QTemporaryDir dir;
    QVERIFY(demo.writeStoreProductsCatalogue(dir.filePath("products.json")));
    QFile file(dir.filePath("products.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The written file must hold exactly the object storeProductsCatalogue returns.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), demo.storeProductsCatalogue());
}

void TestLoopbackServer::tlsWithPinnedCertificate() {
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    // A TLS service with its own certificate. It has none of setUp's data.
    LoopbackServer tls(LoopbackServer::Tls::On);
    QVERIFY(tls.start());
    QVERIFY(tls.baseUrl().startsWith("https://localhost:"));
    QVERIFY(tls.certificatePem().startsWith("-----BEGIN CERTIFICATE-----"));
    ServerBook b;
    // Id 1 is added so GetBookById finds a book and answers 0.
    b.id = 1;
    tls.addBook(b);

    Client unpinned(tls.baseUrl());
    // The default CAs do not trust the service certificate, so the handshake fails.
    QCOMPARE(unpinned.post("/SearchService.svc/GetBookById", device({{"bookId", 1}})).error,
             QNetworkReply::SslHandshakeFailedError);

    Client pinned(tls.baseUrl());
    pinned.pin(tls.certificatePem());
    const Answer a = pinned.post("/SearchService.svc/GetBookById", device({{"bookId", 1}}));
    QCOMPARE(a.error, QNetworkReply::NoError);
    QCOMPARE(a.code(), 0);
    // The service records that the request arrived over TLS.
    QVERIFY(tls.lastRequest().tls);
}

// With a state folder the service keeps what its calls changed: a service started anew on the
// folder (the first one gone) answers as the first would have.
void TestLoopbackServer::memoryAcrossStarts() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("state");
    // The receipt key is set before the purchase below, which must succeed with it.
    m_server->setReceiptKey("sandbox-key");
    // A live service takes the folder. From then on, the changes made by the calls below are kept
    // there.
    QVERIFY(m_server->setStateFolder(folder));
    QCOMPARE(m_server->stateFolder(), folder);

    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash("pw2", QCryptographicHash::Md5).toHex());
    const Answer registered = m_client->post(
        "/AccountService.svc/Register",
        device({{"email", "new@example.com"}, {"nickname", "New"}, {"password", md5}}));
    const QString account = registered.json().value("accountId").toString();
    // Account ids are numeric strings. The new one is above the seeded account's id.
    QVERIFY(account.toLongLong() > m_account.toLongLong());
    const QByteArray sid = m_client
                               ->post("/AccountService.svc/Login",
                                      device({{"email", "new@example.com"}, {"password", md5}}))
                               .json()
                               .value("sessionId")
                               .toString()
                               .toLatin1();
    QVERIFY(!sid.isEmpty());
    const QJsonObject state{{"bookId", 1001}, {"chapterNo", 2}, {"readSchedule", "0.3300"}};
    QCOMPARE(m_client
                 ->post("/Congradient.svc/UplodadUserInfo",
                        device({{"bookList", QJsonArray{state}}}), sid)
                 .code(),
             0);
    const QJsonObject note{{"bookId", 1001}, {"segmentId", 3},    {"startOffset", 1},
                           {"endOffset", 9}, {"languageType", 1}, {"content", "笔记"}};
    // The id is read from the first entry of the saved minutes. It must be positive and grow later
    // on.
    const qint64 noteId =
        m_client
            ->post("/SaveService.svc/SaveBookMinutes", device({{"minutes", QJsonArray{note}}}), sid)
            .json()["minutes"][0]["id"]
            .toInteger();
    QVERIFY(noteId > 0);
    QCOMPARE(m_client
                 ->post("/ExperienceService.svc/SendExperienceList",
                        device({{"experiences",
                                 QJsonArray{QJsonObject{{"bookId", 1001}, {"readingLong", 60}}}}}),
                        sid)
                 .code(),
             0);
    QCOMPARE(m_client
                 ->post("/BookReview.svc/UploadBookReview",
                        device({{"bookId", 1001},
                                {"bookReview",
                                 QJsonObject{{"title", "图书评论"}, {"comment", "留下的书评"}}}}),
                        sid)
                 .code(),
             0);
    const QString orderId =
        m_client
            ->post("/PayService.svc/order",
                   device({{"items", QJsonArray{QJsonObject{{"book_id", 1002}}}}}), sid)
            .json()
            .value("order_id")
            .toString();
    const QByteArray receipt = LoopbackServer::makeReceipt("sandbox-key", "zevrin.book.1002", "T1");
    QCOMPARE(m_client
                 ->post("/PayService.svc/IosPayResult",
                        device({{"order_id", orderId}, {"receipt_data", QString(receipt)}}), sid)
                 .code(),
             0);

    // Kept in a folder and a file only the owner reads, a whole state at every moment.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The test requires that neither group nor others have any right on the folder or on
    // state.json.
    QVERIFY(!(QFile::permissions(folder) & others));
    QVERIFY(!(QFile::permissions(folder + "/state.json") & others));
    QFile file(folder + "/state.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file reads as a whole JSON object right after the calls, not only when the service
    // stops.
    QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());

    // A second service cannot take the folder while the first one has it.
    LoopbackServer second;
    QVERIFY(second.start());
    // Seeded like the first service, so the refused attempt below has its own data to keep.
    setUp(second);
    second.setReceiptKey("sandbox-key");
    QString why;
    // Refused while the first service holds the folder. The reason text names another service.
    QVERIFY(!second.setStateFolder(folder, &why));
    QVERIFY(why.contains("another service"));

    // The first one ends; a new one on the folder remembers.
    m_client.reset();
    m_server.reset();
    QVERIFY(second.setStateFolder(folder));
    Client client(second.baseUrl());
    // A session made before the first service ended is still live in the second.
    QVERIFY(second.isSessionLive(QString::fromLatin1(sid)));
    QCOMPARE(client.post("/Congradient.svc/GetBookBuy", device({{"bookId", 1002}}), sid)
                 .json()
                 .value("isBuy")
                 .toBool(),
             true);
    QCOMPARE(second.accountIdForEmail("new@example.com"), account);
    QCOMPARE(second.readingStates(account).size(), 1);
    QCOMPARE(second.readingStates(account)[0]["chapterNo"].toInt(), 2);
    QCOMPARE(second.notes(account).size(), 1);
    QCOMPARE(second.experiences(account).size(), 1);
    QCOMPARE(second.reviews(1001).first()["comment"].toString(), QString("留下的书评"));
    // One order: the one paid above.
    QCOMPARE(second.orders().size(), 1);
    // The receipt that paid one order pays no other.
    const QString account2 = second.addAccount("third@example.com", "pw3", "Third");
    QVERIFY(account2.toLongLong() > account.toLongLong());
    const QByteArray sid2 = second.createSession(account2).toLatin1();
    const QString order2 =
        client
            .post("/PayService.svc/order",
                  device({{"items", QJsonArray{QJsonObject{{"book_id", 1002}}}}}), sid2)
            .json()
            .value("order_id")
            .toString();
    QVERIFY(!order2.isEmpty() && order2 != orderId);
    // The receipt that paid orderId is refused for a new order even after a restart, so paid
    // transactions are kept in the folder.
    QCOMPARE(client
                 .post("/PayService.svc/IosPayResult",
                       device({{"order_id", order2}, {"receipt_data", QString(receipt)}}), sid2)
                 .code(),
             4);
    // Ids go on from where they were.
    const qint64 nextNote =
        client
            .post("/SaveService.svc/SaveBookMinutes", device({{"minutes", QJsonArray{note}}}), sid2)
            .json()["minutes"][0]["id"]
            .toInteger();
    // Note ids go on from the first service's last note.
    QVERIFY(nextNote > noteId);
}

// A state file that does not read is never written over: the service refuses the folder.
void TestLoopbackServer::aStateThatDoesNotReadIsLeftAlone() {
    QTemporaryDir dir;
    QFile file(dir.filePath("state.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Truncated JSON: it opens an array that never closes.
    file.write("{\"version\": 1, \"accounts\": [");
    file.close();
    QString why;
    // The folder is refused, and the reason names the file.
    QVERIFY(!m_server->setStateFolder(dir.path(), &why));
    QVERIFY(why.contains("state.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The broken file is left byte for byte as written.
    QCOMPARE(file.readAll(), QByteArray("{\"version\": 1, \"accounts\": ["));
    // A refused folder is not taken, so no state folder is set.
    QVERIFY(m_server->stateFolder().isEmpty());
}

QTEST_MAIN(TestLoopbackServer)
#include "tst_loopbackserver.moc"
