#pragma once

// The web service played on loopback for tests and for trying the program by hand.
//
// A cpp-httplib server runs in its own thread on 127.0.0.1 with an ephemeral port and answers
// every path the program calls from in-memory state: accounts (passwords kept as lower-case hex
// MD5), sessions ("JSESSIONID" cookie), books with their archives and the store's catalogue,
// reading states, notes, reading records, reviews, orders and receipts. Every answer is a JSON
// object with an integer "errorCode", except book archives.
//
// Test writers:
//   LoopbackServer server;                 // plain HTTP; LoopbackServer server(Tls::On) for TLS
//   QVERIFY(server.start());
//   QString id = server.addAccount("a@b.c", "secret", "nick");
//   ServerBook book; book.id = 1001; book.title = "书"; book.priceUSD = 0.99; server.addBook(book);
//   server.setBookArchive(1001, zipBytes);
//   ... point "ServerHost" at server.baseUrl() ...
//   server.inject("/AccountService.svc/Login", Fault::errorCode(5));      // the next call only
//   server.inject(LoopbackServer::DownloadPath, Fault::dropMidBody(1000), LoopbackServer::Always);
//   QCOMPARE(server.lastRequest("/AccountService.svc/Login").json()["email"], "a@b.c");
//
// Session rules: the calls bound to an account (reading-state upload and query, notes, reading
// record, review upload, order, receipt check, restore, ownership query) need the Cookie
// "JSESSIONID=<id>" of a live session, else they answer 3; a body "accountId" that names another
// account answers 2. Every body must carry "deviceToken", else 1. A body that is not a JSON object
// answers 6.
//
// Book downloads ("/Download.svc/DownloadBook", body "sourceId", "type", optional "receiptData"):
// a free book (list price 0) and every trial copy (type 2) are served to anyone; a paid full copy
// needs a live session of an account that owns the book, or a valid receipt of the book's product.
// Otherwise: unknown book or no archive 6, withdrawn book its withdrawal code (17 by default), dead
// session and no receipt 3, no right to the book 4. The archive is answered with ETag and
// Last-Modified (both change when the archive changes), "Accept-Ranges: bytes" and the Content-Type
// of downloadContentType(). "Range: bytes=a-" (or a-b) answers 206 with "Content-Range: bytes
// a-b/total"; an "If-Range" that does not match the current ETag or Last-Modified answers 200 with
// the whole archive; a range that starts at or past the end answers 416 with "Content-Range:
// bytes */total".
//
// Sandbox receipts (the in-app purchase stand-in, platform::SandboxStore, signs them; this server
// checks them):
//   receipt_data = Base64( {"payload": P, "signature": S} )    (standard Base64, no line breaks)
//   P = the text of a JSON object {"product_id": "zevrin.book.<book server id>",
//       "transaction_id", "original_transaction_id" (the purchase a restored transaction
//       restores; its own id for a purchase), "purchase_date", "quantity", "bundle_id",
//       "environment"}
//   S = lower-case hex HMAC-SHA256 of P's UTF-8 bytes, keyed with the sandbox key of the
//       configuration (setReceiptKey). The signature covers P exactly as sent, so the signer's
//       JSON writer does not matter. A product identifier has three "."-separated parts and the
//       last is the book's server id (productIdForBook).
// makeReceipt() builds one. "/PayService.svc/IosPayResult" answers 0 when the order is the
// account's, the receipt is valid, names the product of the order's book, its transaction paid no
// other order (the same receipt for the same order answers 0 again) and its purchase belongs to no
// other account; else 4 (6 for an unknown order). A valid receipt makes the order's account own the
// book. "/PayService.svc/IosRestore" gives the account the book of every valid item whose purchase
// belongs to no other account and answers their number as "successCount".
// storeProductsCatalogue() is the sandbox store's catalogue of the paid books (product identifier,
// Chinese title, abstract, the price in USD, the discount price when a discount applies).

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace zvrtest {

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    bool tls = false;
    QDateTime received;

    // First value of a header (case-insensitive name); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The body as a JSON object; empty when it is not one.
    QJsonObject json() const;
    // The value after "JSESSIONID=" in the Cookie header; empty when there is none.
    QByteArray sessionCookie() const;
    // Whether the body names the book `bookId` under a key "bookId", at any depth.
    bool namesBook(qint64 bookId) const;
};

// Something to do instead of (or on top of) the normal answer of a path.
struct Fault {
    enum class Kind {
        None,             // the normal answer (with delay / throttle / noLength below)
        ErrorCode,        // {"errorCode": code} (a download answers it as a JSON error record)
        Reply,            // exactly `reply` as the JSON answer
        HttpStatus,       // status `httpStatus` with `body` of `contentType`
        NonJson,          // status 200 with `body` of `contentType` (not JSON)
        DropBeforeAnswer, // the connection closes without any answer. QNetworkAccessManager
                          // resends a request once when that happens: inject it twice (or
                          // Always) to make a call fail
        DropMidBody,      // headers and `afterBytes` bytes of the body, then the connection closes
        StallMidBody,     // headers and `afterBytes` bytes, then nothing until releaseStalls()/stop
    };
    Kind kind = Kind::None;
    int code = 0;
    QJsonObject reply;
    int httpStatus = 0;
    QByteArray body;
    QByteArray contentType;
    qint64 afterBytes = -1;    // -1: half of the body
    int delayMs = 0;           // wait before answering (interrupted by stop)
    qint64 bytesPerSecond = 0; // throttle of the body (downloads), 0 = full speed
    bool noLength = false;     // downloads: chunked answer without Content-Length

    static Fault errorCode(int code);
    static Fault replyWith(const QJsonObject &reply);
    static Fault status(int httpStatus, const QByteArray &body = "<html><body>Error</body></html>",
                        const QByteArray &contentType = "text/html; charset=utf-8");
    static Fault nonJson(const QByteArray &body = "<html><body>Not JSON</body></html>",
                         const QByteArray &contentType = "text/html; charset=utf-8");
    static Fault dropConnection();
    static Fault dropMidBody(qint64 afterBytes = -1);
    static Fault stallMidBody(qint64 afterBytes = -1);
    static Fault delay(int ms);
    static Fault throttle(qint64 bytesPerSecond);
    static Fault withoutLength();
    Fault &withDelay(int ms) {
        delayMs = ms;
        return *this;
    }
};

// A book of the store as the server knows it (keys of the server's book record in comments).
struct ServerBook {
    qint64 id = 0;                   // "bookId"
    QString title;                   // "title" (Chinese)
    QString englishTitle;            // "englishTitle"
    QString author;                  // "author"
    QString abstract;                // "bookAbstract"
    QString englishAbstract;         // "englishAbstract"
    QString publisher;               // "publisher"
    QString translator;              // "translator"
    QString readableVersion = "1,2"; // "readableVersion"
    QString thumbnailUrl;            // "bookThumbnailURL"; empty: the server's own cover image
    double priceRMB = 0;             // "priceRMB"
    double priceUSD = 0;             // "priceUSD"; 0 = free
    int discountType = 0;            // "discountType"
    double discountPriceRMB = 0;     // "discountPriceRMB"
    double discountPriceUSD = 0;     // "discountPriceUSD"
    QList<int> catalogIds;           // categories the book belongs to
    int withdrawnCode = 0;           // 17 to 20: withdrawn, answered with this code
};

class LoopbackServer {
public:
    enum class Tls { Off, On };
    static constexpr int Always = -1;
    static inline const QString DownloadPath = QStringLiteral("/Download.svc/DownloadBook");

    explicit LoopbackServer(Tls tls = Tls::Off);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Binds 127.0.0.1 (port 0: an ephemeral one) and serves in a thread of its own.
    bool start(quint16 port = 0);
    // Stops serving; waits and stalls end at once. Called by the destructor.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", or "https://localhost:<port>" in TLS mode (the certificate
    // names "localhost" and 127.0.0.1).
    QString baseUrl() const;
    bool isTls() const;
    // The self-signed certificate of the TLS mode (PEM), for a test to pin; empty otherwise.
    QByteArray certificatePem() const;

    // ---- recorded requests (thread-safe) ----
    QList<RecordedRequest> requests(const QString &path = {}) const;
    RecordedRequest lastRequest(const QString &path = {}) const;
    int requestCount(const QString &path = {}) const;
    void clearRequests();
    // Spins the caller's event loop until `count` requests of `path` arrived or time ran out.
    bool waitForRequests(const QString &path, int count, int timeoutMs = 5000) const;
    // Called on the server's thread with each request as it arrives (before it is answered).
    void setRequestObserver(std::function<void(const RecordedRequest &)> observer);

    // ---- injection (thread-safe) ----
    // Queues `fault` for the next `times` requests of `path` (Always: until cleared). Faults of a
    // path are used in the order they were queued.
    void inject(const QString &path, const Fault &fault, int times = 1);
    void clearFaults(const QString &path = {});
    // Lets every request held by a StallMidBody fault go on (its connection then closes).
    void releaseStalls();

    // ---- accounts and sessions ----
    // Returns the new account id (decimal text). The password is kept as its MD5 digest.
    QString addAccount(const QString &email, const QString &password, const QString &nickname);
    QString accountIdForEmail(const QString &email) const;
    // A new live session of the account (as a login would make); returns its id.
    QString createSession(const QString &accountId);
    void expireSession(const QString &sessionId);
    void expireAllSessions();
    bool isSessionLive(const QString &sessionId) const;

    // ---- books, archives, ownership ----
    void addBook(const ServerBook &book);
    ServerBook book(qint64 id) const;
    bool hasBook(qint64 id) const;
    QList<qint64> bookIds() const;
    // The archive of a book (type 1 full copy, 2 trial). Replacing it changes its validators.
    void setBookArchive(qint64 bookId, const QByteArray &archive, int type = 1);
    // The archive read from a file at each download (for large archives).
    void setBookArchiveFile(qint64 bookId, const QString &path, int type = 1);
    QByteArray bookArchive(qint64 bookId, int type = 1) const;
    // Replaces the archive as soon as the next download answer of that book has ended.
    void changeBookArchiveAfterNextDownload(qint64 bookId, const QByteArray &archive, int type = 1);
    // Content-Type of archive answers: "application/octet-stream" (default) or
    // "application/zip;charset=utf-8".
    void setDownloadContentType(const QByteArray &contentType);
    QByteArray downloadContentType() const;
    void grantBook(const QString &accountId, qint64 bookId);
    // The purchased-books query ("/Congradient.svc/CongradientUserInfo"): the account's owned
    // books and the books it has reading states of, by server id, a page from the 1-based
    // "start" of at most "maximumSize" entries, with the whole count as "total". A body that asks
    // for 0 entries gets the server's own page size: all of them unless set here
    // (LoopbackServerBought.cpp).
    void setBoughtBooksPageSize(int size);
    bool ownsBook(const QString &accountId, qint64 bookId) const;
    static QString productIdForBook(qint64 bookId);

    // ---- reading states, notes, reading record, reviews (as stored by the calls) ----
    // The last uploaded entry per book ("bookId", "chapterNo", "paragraphNo", "readSchedule",
    // "timestamp", "languagetype").
    QList<QJsonObject> readingStates(const QString &accountId) const;
    void setReadingState(const QString &accountId, const QJsonObject &entry);
    // Notes as the server keeps them (the note item keys, with the server's "id").
    QList<QJsonObject> notes(const QString &accountId, qint64 bookId = -1) const;
    qint64 addNote(const QString &accountId, const QJsonObject &note); // returns its id
    QList<QJsonObject> experiences(const QString &accountId) const;
    // Replaces the computed statistics of "/ExperienceService.svc/GetExperienceInfo".
    void setExperienceInfo(const QString &accountId, const QJsonObject &info);
    // Reviews ("/SearchService.svc/GetBookReview" lists a book's reviews newest first, a page
    // from the 1-based "start" of at most "maximumSize"; "/BookReview.svc/UploadBookReview"
    // stores one under the account's nickname, or answers 6 for an unknown book or an empty
    // comment). Each review: "bookReviewId", "reviewer", "commentTime", "title", "comment".
    // addReview() adds an older one (after those stored) and returns its id.
    QString addReview(qint64 bookId, const QString &reviewer, const QString &title,
                      const QString &comment, const QString &commentTime);
    QList<QJsonObject> reviews(qint64 bookId) const;
    // One stored review by its id (empty when there is none).
    QJsonObject review(const QString &reviewId) const;
    // The accepted uploads, in order: {"accountId", "bookId", "bookReview" (as sent)}.
    QList<QJsonObject> reviewUploads() const;

    // ---- the store's catalogue ----
    void addCatalog(int id, const QString &name, int parentId = 0);
    // List nodes ("/Node/Books"): a home-page section or a topic.
    void setNode(qint64 nodeId, const QList<qint64> &bookIds);
    // Home page: section 0 (recommended) and section 2 (new books) are nodes; topics go to
    // section 1.
    void setHomeSections(const QString &name0, qint64 node0, const QString &name2, qint64 node2);
    void addTopic(qint64 nodeId, const QString &name, const QString &describe, const QString &url);
    void addBanner(int bannerId, const QString &title, const QString &bannerUrl, int targetType,
                   const QString &targetSource);
    void setKeywords(const QStringList &keywords);
    void setVersionInfo(const QString &lastVersion, const QString &minimumVersion,
                        const QString &description, const QString &downloadUrl = {});
    // Images served by GET "/images/<name>" (covers default to "/images/cover<id>.png").
    void setImage(const QString &name, const QByteArray &bytes,
                  const QByteArray &contentType = "image/png");

    // ---- purchases ----
    void setReceiptKey(const QByteArray &key);
    static QByteArray makeReceipt(const QByteArray &key, const QString &productId,
                                  const QString &transactionId,
                                  const QDateTime &purchaseDate = QDateTime::currentDateTime(),
                                  const QString &originalTransactionId = {});
    // The sandbox store's products catalogue of the paid books, and the same written to a file.
    QJsonObject storeProductsCatalogue() const;
    bool writeStoreProductsCatalogue(const QString &path) const;
    // Orders made by "/PayService.svc/order": {"order_id", "accountId", "bookId", "price",
    // "paid" (bool)}.
    QList<QJsonObject> orders() const;

    // ---- a memory across starts (zvr-testserver --state-dir; LoopbackServerMemory.cpp) ----
    // Keeps what the calls change in `folder` (made 0700, locked against a second service):
    // accounts, sessions, owned books, orders and the receipts that paid them, reviews, notes,
    // reading states, reading records and the id counters, in one file (0600) replaced through
    // a new file and a rename after every call that changed it, before the call is answered
    // (a call whose change cannot be written answers 5). A state kept there before replaces
    // those parts of what was set up so far (ids go on from where they were); otherwise the
    // current state is written. False, with `error`, when the folder cannot be made or locked
    // or its state does not read (then it is left untouched). A folder another service holds
    // is waited for up to `lockWaitMs` (one that is ending lets go soon).
    bool setStateFolder(const QString &folder, QString *error = nullptr, int lockWaitMs = 0);
    // The folder given to setStateFolder; empty without one.
    QString stateFolder() const;
    // Writes the state now (after set-up such as addAccount); true without a state folder.
    bool saveState();

    // Fills a small bilingual demo catalogue (books 1001..., categories, home page, banners).
    // Archives are made by `archiveFor(bookId, type)` when given.
    void addDemoCatalogue(
        const std::function<QByteArray(const ServerBook &, int type)> &archiveFor = {});

    // The demo catalogue's category tree, with books of the shop window in its categories
    // (LoopbackServerCatalog.cpp; call after addStoreCatalogue).
    void addDemoCategories();

    // The store's shop window (LoopbackServerStore.cpp): forty books with drawn covers (free,
    // priced, discounted and free for a while; trial archives for the priced ones), the home
    // sections (nine books each on the home page, all of them in their lists), six topics with
    // pictures, three banners (two books and a web page) and their pictures. See StoreCatalogue.
    void addStoreCatalogue(
        const std::function<QByteArray(const ServerBook &, int type)> &archiveFor = {});
    // Books a home-page section shows (the rest are in its list node).
    static constexpr int HomeSectionBooks = 9;

    struct State;

private:
    void handle(const httplib::Request &req, httplib::Response &res);
    void handleDownload(const httplib::Request &req, httplib::Response &res, const Fault &fault);
    bool takeFault(const QString &path, Fault &fault);
    bool waitInterruptible(int ms);
    struct BodySource;
    void sendBody(httplib::Response &res, QByteArray body, const QByteArray &contentType,
                  const Fault &fault);
    void sendSource(httplib::Response &res, std::shared_ptr<BodySource> source,
                    const QByteArray &contentType, const Fault &fault, std::function<void()> onEnd);
    void dropConnection(const httplib::Request &req);
    bool saveStateLocked();

    Tls m_tls;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    quint16 m_port = 0;
    QByteArray m_certPem;

    mutable std::mutex m_waitMutex; // waits of delays and stalls
    std::condition_variable m_waitCond;
    quint64 m_stallGeneration = 0;

    mutable std::mutex m_mutex; // everything below
    QList<RecordedRequest> m_requests;
    std::function<void(const RecordedRequest &)> m_observer;
    struct QueuedFault {
        Fault fault;
        int remaining;
    };
    QMap<QString, QList<QueuedFault>> m_faults;
    std::unique_ptr<State> m_state;
    QString m_stateFile;     // empty: no memory across starts
    QByteArray m_savedState; // what the file holds
    int m_stateLock = -1;    // the state folder's lock, held while the server lives
};

// The service as the program's web service in a test: starts `server` and sends every request
// of the program to it; with `firstStartFallback` it is also the service a first start falls
// back on when the configuration names none. False when the service did not start.
bool startAsWebService(LoopbackServer &server, bool firstStartFallback = false);
// No web service given by the test any more (neither of the above): the program asks the one its
// configuration names, if any.
void forgetWebService();

} // namespace zvrtest
