// The HTTP client and the resumable download against a small cpp-httplib server of this test.
#include "Platform/net/HttpCall.h"
#include "Platform/net/HttpClient.h"
#include "Platform/net/HttpDownload.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <mutex>
#include <thread>

using namespace platform;

namespace {

// The record of one request as the server got it, copied out under the server's mutex so the test
// thread can inspect it after the call has ended.
struct Seen {
    std::string path;
    std::string body;
    httplib::Headers headers;
    bool has(const std::string &name) const { return headers.find(name) != headers.end(); }
    // Gives an empty string both when the header is missing and when it is sent empty, so tests
    // that must tell absence apart use has().
    std::string value(const std::string &name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A loopback server whose answers each test sets with `on`.
class MiniServer {
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    // Registers one catch-all POST route, binds a free loopback port, listens on its own thread,
    // and waits until the server runs, so a test's first request never meets a socket that is not
    // listening yet.
    MiniServer() {
        // Every request is recorded before routing, including those that end in 404, so tests can
        // check the headers of any request that was sent.
        auto route = [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({req.path, req.body, req.headers});
            }
            // The handlers below answer ranges themselves.
            const_cast<httplib::Request &>(req).ranges.clear();
            // The handler is copied under the lock and called outside it, so a handler that sleeps
            // (the slow and stalled tests) does not block on(), seen() or last() on the test
            // thread.
            Handler h;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto it = m_handlers.find(req.path);
                if (it != m_handlers.end())
                    h = it->second;
            }
            // A path with no handler answers 404, and its request stays in m_seen.
            if (h)
                h(req, res);
            else
                res.status = 404;
        };
        // The ".*" pattern matches every path, so routing by path happens in m_handlers, and tests
        // can add or replace handlers while the server runs.
        m_server.Post(".*", route);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop(), which is why it runs on a separate thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() must come before join(): listen_after_bind returns only after stop, so joining first
    // would hang. Once this runs, nothing listens on the port, which the refused-connection tests
    // rely on.
    ~MiniServer() {
        m_server.stop();
        m_thread.join();
    }
    // Replaces any earlier handler for the same path; the mutex lets this run while the server
    // thread is routing requests.
    void on(const std::string &path, Handler h) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers[path] = std::move(h);
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // Returns a copy, so the test reads a snapshot while the server thread may still be appending.
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    // With nothing recorded yet this gives an empty Seen, whose has() is false for every name.
    Seen last() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.empty() ? Seen() : m_seen.back();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Guards both m_handlers and m_seen, which the server thread and the test thread share.
    std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<Seen> m_seen;
};

// The spy is attached before start() so that a finished signal sent early is not missed. wait()
// runs the event loop for up to 10 s. On a timeout the default HttpResponse is returned, which
// makes the test's comparisons fail instead of hanging.
HttpResponse call(HttpCall &c) {
    QSignalSpy spy(&c, &HttpCall::finished);
    c.start();
    if (!spy.wait(10000))
        return HttpResponse();
    return spy.first().first().value<HttpResponse>();
}

// The same wait as call(), for a download; the response is the first argument of the first
// finished signal.
HttpResponse run(HttpDownload &d) {
    QSignalSpy spy(&d, &HttpDownload::finished);
    d.start();
    if (!spy.wait(10000))
        return HttpResponse();
    return spy.first().first().value<HttpResponse>();
}

// A missing or unreadable file reads as an empty array, so tests that need to tell "absent" from
// "empty" check QFile::exists separately.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent directories first, because each test starts from a fresh environment root
// where caches/temp and caches/books/7 do not exist yet. A failed QVERIFY here leaves only this
// helper, but the test is still marked failed.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The file the download tests serve: 100 KB of varied bytes.
QByteArray archive() {
    // Byte i is (i*31 + i/251) & 0xff: i=1 gives 31, and i=251 gives 7782 & 0xff = 102. The values
    // do not repeat in short steps, so content taken from a wrong offset shows up in the
    // comparison. The total is 102400 bytes.
    QByteArray a;
    for (int i = 0; i < 100 * 1024; ++i)
        a.append(char((i * 31 + i / 251) & 0xff));
    return a;
}

// Serves `file` by the rules of a resuming server: ETag "v1", Range with If-Range.
void serveResumable(const httplib::Request &req, httplib::Response &res, const QByteArray &file,
                    const std::string &etag = "\"v1\"") {
    // The ETag goes on every answer, 416 included, so the client always has a validator it can
    // store for a later resume.
    res.set_header("ETag", etag);
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    // A range is honoured only when there is a Range header and either no If-Range or one equal to
    // the current ETag. A stale If-Range falls through to a plain 200 with the whole file.
    const bool rangeValid = !range.empty() && (ifRange.empty() || ifRange == etag);
    if (rangeValid) {
        // Expects the open-ended form the client sends: substr(6) drops "bytes=" and chopped(1)
        // drops the trailing "-". For example, "bytes=40000-" becomes "40000-", then "40000", then
        // 40000.
        const qint64 from = QByteArray::fromStdString(range.substr(6)).chopped(1).toLongLong();
        if (from >= file.size()) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
            return;
        }
        // For a start of 40000 this sends "bytes 40000-102399/102400" and the last 62400 bytes.
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                            std::to_string(file.size() - 1) + "/" +
                                            std::to_string(file.size()));
        res.set_content(file.mid(from).toStdString(), "application/octet-stream");
        return;
    }
    // With no usable range, the whole file is sent with status 200.
    res.status = 200;
    res.set_content(file.toStdString(), "application/octet-stream");
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // A fresh server for each test, so handlers and recorded requests never carry over from one
    // test to the next.
    std::unique_ptr<MiniServer> m_server;
    // The final file; the download tests expect it to exist only once an answer has been kept.
    QString m_dest;
    // Holds the bytes while a download runs. HttpDownload::validatorPath(m_partial) holds the ETag
    // that is sent back as If-Range.
    QString m_partial;

private slots:
    // Tests change HttpClient::shared() through setTimeoutOverride and setOutcomeObserver, so the
    // client is reset both before and after each test.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        HttpClient::reset();
        m_server = std::make_unique<MiniServer>();
        m_dest = m_env->root() + "/caches/books/7/7.zip";
        m_partial = m_env->root() + "/caches/temp/7.zip.temp";
    }
    // The client is reset before the server and the environment are torn down.
    void cleanup() {
        HttpClient::reset();
        m_server.reset();
        m_env.reset();
    }

    // Checks that the body arrives byte for byte, the non-ASCII name included, that it is sent as
    // UTF-8 JSON, and that the only cookie sent is the one set on this call.
    void postsJsonAsGivenWithOnlyTheGivenCookie() {
        m_server->on("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_header("Set-Cookie", "JSESSIONID=fromserver; Path=/");
            res.set_content(req.body, "application/json");
        });
        // The same bytes are compared three ways: as the server received them, as it echoed them,
        // and as the client handed them on.
        const QByteArray body = R"({"url":"http://x/a/b","name":"书"})";
        HttpCall first(m_server->url("/echo"), body);
        first.setCookie("JSESSIONID=abc");
        HttpResponse r = call(first);
        QCOMPARE(r.error, HttpError::None);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, body);
        Seen s = m_server->last();
        QCOMPARE(s.body, body.toStdString());
        QCOMPARE(s.value("Content-Type"), std::string("application/json; charset=utf-8"));
        QCOMPARE(s.value("Cookie"), std::string("JSESSIONID=abc"));

        // The cookie the server set is not kept: a call without one carries none.
        HttpCall second(m_server->url("/echo"), body);
        r = call(second);
        QCOMPARE(r.status, 200);
        QVERIFY(!m_server->last().has("Cookie"));
    }

    // A 500 with an HTML body is still an answer: no transport error, the status is kept, and the
    // body is handed on unchanged.
    void answersWithAnyStatusAreAnswers() {
        m_server->on("/boom", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("<html>oops</html>", "text/html");
        });
        HttpCall c(m_server->url("/boom"), "{}");
        const HttpResponse r = call(c);
        QCOMPARE(r.error, HttpError::None);
        QCOMPARE(r.status, 500);
        QVERIFY(!r.isSuccessStatus());
        QCOMPARE(r.body, QByteArray("<html>oops</html>"));
    }

    // The connection closes after part of the announced body: the call fails and no half
    // answer is handed on, whether the network layer reports the close or ends the reply
    // without an error (as it was seen to on a busy machine).
    void anAnswerCutShortIsAFailure() {
        // The provider announces 100 bytes, writes 12 and returns false, which makes cpp-httplib
        // close the connection mid-body.
        m_server->on("/cut", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(100, "application/json",
                                     [](size_t, size_t, httplib::DataSink &sink) {
                                         sink.write("{\"minutes\":[", 12);
                                         return false; // closes the connection
                                     });
        });
        HttpCall c(m_server->url("/cut"), "{}");
        const HttpResponse r = call(c);
        // The answer cut short counts as a Connection error, and the 12 bytes that did arrive are
        // not handed on.
        QCOMPARE(r.error, HttpError::Connection);
        QVERIFY(r.body.isEmpty());
    }

    // The server sleeps 1500 ms against a 300 ms client timeout. An elapsed time under 1400 ms
    // shows the Timeout came from the client and not from the server finishing late.
    void timeOutIsToldApartFromAbort() {
        m_server->on("/slow", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("{}", "application/json");
        });
        HttpClient::shared().setTimeoutOverride(300);
        HttpCall c(m_server->url("/slow"), "{}");
        QElapsedTimer t;
        t.start();
        const HttpResponse r = call(c);
        QCOMPARE(r.error, HttpError::Timeout);
        QVERIFY(t.elapsed() < 1400);

        // An abort ends the call without any report.
        HttpCall aborted(m_server->url("/slow"), "{}");
        QSignalSpy spy(&aborted, &HttpCall::finished);
        aborted.start();
        // The 600 ms wait is longer than the 300 ms timeout, so the zero count shows that neither
        // the abort nor a later timeout sends finished.
        QTest::qWait(50);
        aborted.abort();
        QTest::qWait(600);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!aborted.isRunning());
    }

    void onlyHttpsOrLoopbackHttpIsAsked_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://books.example.com/a" << true;
        QTest::newRow("http remote") << "http://books.example.com/a" << false;
        QTest::newRow("http localhost") << "http://localhost:8080/a" << true;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1/a" << true;
        QTest::newRow("http 127.1.2.3") << "http://127.1.2.3/a" << true;
        QTest::newRow("http ::1") << "http://[::1]:81/a" << true;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com/a" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void onlyHttpsOrLoopbackHttpIsAsked() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(HttpClient::isAllowedUrl(QUrl(url)), allowed);
    }

    // A plain-HTTP remote host is refused before any connection is tried, which gives Refused and
    // not Connection.
    void refusedAndUnreachableHostsFail() {
        HttpCall remote(QUrl("http://books.example.com/AccountService.svc/Login"), "{}");
        HttpResponse r = call(remote);
        QCOMPARE(r.error, HttpError::Refused);

        // A loopback port where nobody listens.
        quint16 port;
        {
            // A server that exists only in this scope leaves behind a loopback port on which
            // nobody listens any more.
            MiniServer gone;
            port = quint16(gone.url("/").port());
        }
        HttpCall closed(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), "{}");
        r = call(closed);
        QCOMPARE(r.error, HttpError::Connection);
    }

    // The observer gets reached=true for a call that got an answer and false for one that found no
    // listener, in the order the calls finished.
    void outcomesReachTheReachabilityObserver() {
        m_server->on("/ok", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("{}", "application/json");
        });
        QList<bool> outcomes;
        HttpClient::shared().setOutcomeObserver(
            [&](const QUrl &, bool reached) { outcomes.append(reached); });
        HttpCall ok(m_server->url("/ok"), "{}");
        call(ok);
        quint16 port;
        {
            MiniServer gone;
            port = quint16(gone.url("/").port());
        }
        HttpCall closed(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), "{}");
        call(closed);
        QCOMPARE(outcomes, (QList<bool>{true, false}));
    }

    // --- downloads ---

    void downloadsAWholeFileThroughThePartialFile() {
        // There is no partial file, so no Range is sent. On success the destination holds the
        // file, the partial and validator files are gone, and the last progress report is the full
        // 102400 bytes.
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &req, httplib::Response &res) {
            serveResumable(req, res, file);
        });
        HttpDownload d(m_server->url("/dl"), R"({"sourceId":"5"})", m_dest, m_partial);
        d.setCookie("JSESSIONID=s1");
        QSignalSpy progress(&d, &HttpDownload::progress);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QCOMPARE(r.status, 200);
        QVERIFY(d.isFileComplete());
        QCOMPARE(readFile(m_dest), file);
        QVERIFY(!QFile::exists(m_partial));
        QVERIFY(!QFile::exists(HttpDownload::validatorPath(m_partial)));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(file.size()));
        const Seen s = m_server->last();
        QVERIFY(!s.has("Range"));
        QCOMPARE(s.value("Cookie"), std::string("JSESSIONID=s1"));
        QCOMPARE(s.body, std::string(R"({"sourceId":"5"})"));
    }

    // A 40000-byte partial file plus the stored "v1" validator lead to Range bytes=40000- and
    // If-Range "v1"; the server answers 206 with the remaining 62400 bytes.
    void resumesWithRangeAndIfRange() {
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &req, httplib::Response &res) {
            serveResumable(req, res, file);
        });
        writeFile(m_partial, file.left(40000));
        writeFile(HttpDownload::validatorPath(m_partial), "\"v1\"");
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        QSignalSpy headers(&d, &HttpDownload::responseReceived);
        QSignalSpy progress(&d, &HttpDownload::progress);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QCOMPARE(r.status, 206);
        QCOMPARE(readFile(m_dest), file);
        const Seen s = m_server->last();
        QCOMPARE(s.value("Range"), std::string("bytes=40000-"));
        QCOMPARE(s.value("If-Range"), std::string("\"v1\""));
        QCOMPARE(headers.count(), 1);
        // Progress counts the whole file, the resumed part included.
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(40000));
        // The first progress report gives (40000, 102400): the bytes already kept count as
        // received, and the second value is the whole size.
        QCOMPARE(progress.first().at(1).toLongLong(), qint64(file.size()));
    }

    void aChangedFileStartsOverFromTheBeginning() {
        // The partial file was of version 1; the server now has another file: it ignores the
        // range (If-Range does not match) and answers 200 with the whole new file.
        const QByteArray file = archive();
        QByteArray newer = file;
        // Only the first 10 bytes differ, so a destination that mixed the old 60000 bytes with the
        // new tail would fail the comparison.
        newer.replace(0, 10, "NEWVERSION");
        m_server->on("/dl", [newer](const httplib::Request &req, httplib::Response &res) {
            serveResumable(req, res, newer, "\"v2\"");
        });
        writeFile(m_partial, file.left(60000));
        writeFile(HttpDownload::validatorPath(m_partial), "\"v1\"");
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.status, 200);
        QVERIFY(d.isFileComplete());
        QCOMPARE(readFile(m_dest), newer);
    }

    // A partial file equal to the file size, and one 5 bytes longer, both ask from at or past the
    // end and get 416. The destination must still come out equal to the file.
    void aRangeAtTheEndChecksTheTotal_data() {
        QTest::addColumn<int>("partialSize");
        QTest::addColumn<bool>("emptyPartial");
        QTest::newRow("416 complete") << 100 * 1024 << false;
        QTest::newRow("416 longer than the file") << 100 * 1024 + 5 << true;
    }
    void aRangeAtTheEndChecksTheTotal() {
        QFETCH(int, partialSize);
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &req, httplib::Response &res) {
            serveResumable(req, res, file);
        });
        QByteArray partial = file.left(partialSize);
        // Pads with 'x' beyond the file's length: for 102405, left() gives 102400 bytes and 5 'x'
        // are added; for 102400 nothing is added. No validator is written, so no If-Range is sent.
        partial.append(QByteArray(partialSize - partial.size(), 'x'));
        writeFile(m_partial, partial);
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QVERIFY(d.isFileComplete());
        QCOMPARE(readFile(m_dest), file);
    }

    void anEmpty206AtTheEndCompletesTheFile() {
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &, httplib::Response &res) {
            res.status = 206;
            res.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
            res.set_content("", "application/octet-stream");
        });
        writeFile(m_partial, file);
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QVERIFY(d.isFileComplete());
        QCOMPARE(readFile(m_dest), file);
    }

    // The 5000 'z' bytes lead to Range bytes=5000-. There is no validator file, so no If-Range is
    // sent. The 200 replaces the partial content instead of being appended to it, as the
    // comparison with the file shows.
    void aPlain200ToARangedRequestTruncates() {
        // A server that knows no ranges: the whole file again, no validator.
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &, httplib::Response &res) {
            res.set_content(file.toStdString(), "application/octet-stream");
        });
        writeFile(m_partial, QByteArray(5000, 'z'));
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server->last().value("Range"), std::string("bytes=5000-"));
        QVERIFY(!m_server->last().has("If-Range"));
        QCOMPARE(readFile(m_dest), file);
    }

    void a206ForAnotherOffsetStartsOver() {
        const QByteArray file = archive();
        int calls = 0;
        // calls is changed only on the server thread, and read by no one else. Only the first
        // ranged request gets a 206 for bytes 10-99 while the client asked from 3000.
        m_server->on("/dl", [file, &calls](const httplib::Request &req, httplib::Response &res) {
            if (++calls == 1 && req.has_header("Range")) {
                res.status = 206;
                res.set_header("Content-Range", "bytes 10-99/" + std::to_string(file.size()));
                res.set_content(file.mid(10, 90).toStdString(), "application/octet-stream");
                return;
            }
            serveResumable(req, res, file);
        });
        writeFile(m_partial, file.left(3000));
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QCOMPARE(readFile(m_dest), file);
        const auto seen = m_server->seen();
        // Exactly two requests: the mismatched 206, then a fresh one without Range that gets the
        // whole file.
        QCOMPARE(seen.size(), size_t(2));
        QVERIFY(!seen.back().has("Range"));
    }

    // The sizes a download answer announces: numbers beyond 64 bits, or a start plus a length
    // that overflow, are refused (no value), never read as 0 or as a wrapped sum.
    void announcedSizesAreRangeChecked_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::addColumn<qint64>("size"); // -2: refused
        QTest::newRow("200 with a length")
            << 200 << QByteArray() << QByteArray("1234") << qint64(1234);
        QTest::newRow("200 without a length") << 200 << QByteArray() << QByteArray() << qint64(-1);
        QTest::newRow("200 with a length beyond 64 bits")
            << 200 << QByteArray() << QByteArray("99999999999999999999") << qint64(-2);
        QTest::newRow("200 with a negative length")
            << 200 << QByteArray() << QByteArray("-5") << qint64(-2);
        QTest::newRow("206 with a total")
            << 206 << QByteArray("bytes 100-199/200") << QByteArray("100") << qint64(200);
        QTest::newRow("206 open total: start plus length")
            << 206 << QByteArray("bytes 100-199/*") << QByteArray("100") << qint64(200);
        QTest::newRow("206 open total without a length")
            << 206 << QByteArray("bytes 100-199/*") << QByteArray() << qint64(-1);
        QTest::newRow("206 start plus length overflows")
            << 206 << QByteArray("bytes 9223372036854775000-9223372036854775806/*")
            << QByteArray("9223372036854775000") << qint64(-2);
        QTest::newRow("206 total beyond 64 bits")
            << 206 << QByteArray("bytes 100-199/99999999999999999999") << QByteArray("100")
            << qint64(-2);
        QTest::newRow("206 start beyond 64 bits")
            << 206 << QByteArray("bytes 99999999999999999999-99999999999999999999/*")
            << QByteArray("1") << qint64(-2);
        QTest::newRow("206 last before first")
            << 206 << QByteArray("bytes 200-100/300") << QByteArray("1") << qint64(-2);
        QTest::newRow("206 last past the total")
            << 206 << QByteArray("bytes 100-300/300") << QByteArray("201") << qint64(-2);
        QTest::newRow("206 without a range")
            << 206 << QByteArray() << QByteArray("10") << qint64(-2);
    }
    // Builds the answer by hand with only the given headers, so announcedFileSize is checked
    // without any network.
    void announcedSizesAreRangeChecked() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, contentLength);
        QFETCH(qint64, size);
        HttpResponse answer;
        answer.status = status;
        if (!contentRange.isEmpty())
            answer.headers.append({"Content-Range", contentRange});
        if (!contentLength.isEmpty())
            answer.headers.append({"Content-Length", contentLength});
        // An empty optional means refused; the "200 without a length" row must yield -1 as a real
        // value.
        const std::optional<qint64> got = platform::announcedFileSize(answer);
        QCOMPARE(got.has_value(), size != -2);
        if (got)
            QCOMPARE(*got, size);
    }

    // A 30-digit total cannot be held in 64 bits, so the 206 is refused and the client starts over
    // with a second request without Range.
    void a206WithATotalBeyond64BitsStartsOver() {
        const QByteArray file = archive();
        int calls = 0;
        m_server->on("/dl", [file, &calls](const httplib::Request &req, httplib::Response &res) {
            if (++calls == 1 && req.has_header("Range")) {
                res.status = 206;
                res.set_header("Content-Range", "bytes 3000-" + std::to_string(file.size() - 1) +
                                                    "/999999999999999999999999999999");
                res.set_content(file.mid(3000).toStdString(), "application/octet-stream");
                return;
            }
            serveResumable(req, res, file);
        });
        writeFile(m_partial, file.left(3000));
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::None);
        QVERIFY(d.isFileComplete());
        QCOMPARE(readFile(m_dest), file);
        const auto seen = m_server->seen();
        QCOMPARE(seen.size(), size_t(2));
        QVERIFY(!seen.back().has("Range"));
    }

    void aRefusedAnswerGoesToTheDestinationAndKeepsThePartialFile() {
        m_server->on("/dl", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"errorCode":11})", "application/json;charset=utf-8");
        });
        writeFile(m_partial, QByteArray(4000, 'p'));
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        // The file check accepts only application/octet-stream, so the JSON answer is treated as a
        // record answer rather than as the file.
        d.setFileCheck([](const HttpResponse &h) {
            return h.header("Content-Type") == "application/octet-stream";
        });
        const HttpResponse r = run(d);
        QCOMPARE(r.status, 200);
        QVERIFY(!d.isFileComplete());
        QVERIFY(d.isRecordAnswer());
        // The refused answer's body goes to the destination, and the 4000-byte partial file is
        // left as it was.
        QCOMPARE(readFile(m_dest), QByteArray(R"({"errorCode":11})"));
        QCOMPARE(readFile(m_partial), QByteArray(4000, 'p'));
    }

    void aDroppedConnectionKeepsWhatArrived() {
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(size_t(file.size()), "application/octet-stream",
                                     [file](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset >= 30000)
                                             return false; // drop the connection
                                         sink.write(file.constData() + offset, 30000 - offset);
                                         return true;
                                     });
        });
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::Connection);
        QVERIFY(!d.isFileComplete());
        QVERIFY(!QFile::exists(m_dest));
        // No destination is created, and the 30000 bytes that arrived stay in the partial file for
        // a later resume.
        QCOMPARE(readFile(m_partial), file.left(30000));
    }

    void aStalledDownloadTimesOutAndKeepsThePartialFile() {
        const QByteArray file = archive();
        m_server->on("/dl", [file](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(size_t(file.size()), "application/octet-stream",
                                     [file](size_t offset, size_t, httplib::DataSink &sink) {
                                         // The first call, at offset 0, writes 20000 bytes. The
                                         // next call sleeps 1200 ms before closing, so the 300 ms
                                         // client timeout fires first.
                                         if (offset >= 20000) {
                                             std::this_thread::sleep_for(
                                                 std::chrono::milliseconds(1200));
                                             return false;
                                         }
                                         sink.write(file.constData(), 20000);
                                         return true;
                                     });
        });
        HttpClient::shared().setTimeoutOverride(300);
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.error, HttpError::Timeout);
        QCOMPARE(readFile(m_partial), file.left(20000));
    }

    // A 503 hands its body back in the response but touches neither file: no destination appears,
    // and the partial file keeps its 100 bytes.
    void anErrorStatusWritesNothing() {
        m_server->on("/dl", [](const httplib::Request &, httplib::Response &res) {
            res.status = 503;
            res.set_content("busy", "text/plain");
        });
        writeFile(m_partial, QByteArray(100, 'k'));
        HttpDownload d(m_server->url("/dl"), "{}", m_dest, m_partial);
        const HttpResponse r = run(d);
        QCOMPARE(r.status, 503);
        QCOMPARE(r.body, QByteArray("busy"));
        QVERIFY(!QFile::exists(m_dest));
        QCOMPARE(readFile(m_partial), QByteArray(100, 'k'));
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end
// of the file.
QTEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
