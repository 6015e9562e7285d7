#include "support/LoopbackServer.h"
#include "support/LoopbackJson.h"

#include "support/LoopbackServerState.h"
#include "support/SelfSignedCertificate.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QThread>

#include <openssl/pem.h>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace zvrtest {

// ---------------------------------------------------------------- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const {
    // Names compare without regard to case and the first match wins. A missing header gives an
    // empty array, so "no header" and "empty value" look the same here.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A body that is not a JSON object yields an empty object.
QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

namespace {

// Searches the JSON tree at any depth for a key "bookId" whose value equals bookId, as a number or
// a decimal text. The fallback bookId - 1 makes an unreadable value never match: "abc" with bookId
// 7 reads as 6.
bool valueNamesBook(const QJsonValue &v, qint64 bookId) {
    if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            if (valueNamesBook(item, bookId))
                return true;
        return false;
    }
    // Any non-object, non-array value becomes an empty object here, so a bare scalar never matches
    // by itself.
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if ((it.key() == QLatin1String("bookId") && toId(it.value(), bookId - 1) == bookId) ||
            valueNamesBook(it.value(), bookId))
            return true;
    return false;
}

} // namespace

bool RecordedRequest::namesBook(qint64 bookId) const {
    return valueNamesBook(json(), bookId);
}

// Takes the JSESSIONID value from a header like "a=1; JSESSIONID=xyz", giving "xyz". 11 is the
// length of "JSESSIONID=". A missing cookie gives an empty array.
QByteArray RecordedRequest::sessionCookie() const {
    const QList<QByteArray> parts = header("Cookie").split(';');
    for (const QByteArray &part : parts) {
        const QByteArray p = part.trimmed();
        if (p.startsWith("JSESSIONID="))
            return p.mid(11);
    }
    return {};
}

// ---------------------------------------------------------------- Fault

Fault Fault::errorCode(int c) {
    // Each factory sets only its own fields. delay, throttle and withoutLength leave kind at its
    // default, which is the value a request with no queued fault also gets.
    Fault f;
    f.kind = Kind::ErrorCode;
    f.code = c;
    return f;
}
Fault Fault::replyWith(const QJsonObject &r) {
    Fault f;
    f.kind = Kind::Reply;
    f.reply = r;
    return f;
}
Fault Fault::status(int s, const QByteArray &b, const QByteArray &ct) {
    Fault f;
    f.kind = Kind::HttpStatus;
    f.httpStatus = s;
    f.body = b;
    f.contentType = ct;
    return f;
}
Fault Fault::nonJson(const QByteArray &b, const QByteArray &ct) {
    Fault f;
    f.kind = Kind::NonJson;
    f.body = b;
    f.contentType = ct;
    return f;
}
Fault Fault::dropConnection() {
    Fault f;
    f.kind = Kind::DropBeforeAnswer;
    return f;
}
// A negative count cuts the body at half its size (see sendSource).
Fault Fault::dropMidBody(qint64 after) {
    Fault f;
    f.kind = Kind::DropMidBody;
    f.afterBytes = after;
    return f;
}
Fault Fault::stallMidBody(qint64 after) {
    Fault f;
    f.kind = Kind::StallMidBody;
    f.afterBytes = after;
    return f;
}
Fault Fault::delay(int ms) {
    Fault f;
    f.delayMs = ms;
    return f;
}
Fault Fault::throttle(qint64 bps) {
    Fault f;
    f.bytesPerSecond = bps;
    return f;
}
Fault Fault::withoutLength() {
    Fault f;
    f.noLength = true;
    return f;
}

// ---------------------------------------------------------------- LoopbackServer

namespace {

const QByteArray JsonType = "application/json; charset=utf-8";
// Bodies are read from their source and handed to the socket at most 256 KiB at a time.
constexpr size_t ChunkSize = 256 * 1024;

void shutdownServerSockets(quint16 serverPort, int peerPort);

} // namespace

// Reads [offset, offset + length) of the answer's body, from memory or from a file.
struct LoopbackServer::BodySource {
    QByteArray bytes;
    QString file;
    qint64 base = 0; // first byte of the answer within the bytes or the file
    qint64 size = 0; // bytes of the answer
    // Opened on the first read and shared by every copy of the provider lambdas. It stays open as
    // long as the source is referenced.
    std::shared_ptr<QFile> handle;

    // A short read returns false. The provider then fails and the connection closes instead of
    // sending fewer bytes than announced.
    bool read(qint64 offset, qint64 length, QByteArray &out) {
        if (file.isEmpty()) {
            out = bytes.mid(base + offset, length);
            return out.size() == length;
        }
        if (!handle) {
            handle = std::make_shared<QFile>(file);
            if (!handle->open(QIODevice::ReadOnly))
                return false;
        }
        if (!handle->seek(base + offset))
            return false;
        out = handle->read(length);
        return out.size() == length;
    }
};

LoopbackServer::LoopbackServer(Tls tls) : m_tls(tls), m_state(std::make_unique<State>()) {}

// stop runs first, so the thread no longer touches m_server. Only a non-negative lock descriptor
// is closed.
LoopbackServer::~LoopbackServer() {
    stop();
    if (m_stateLock >= 0)
        ::close(m_stateLock);
}

// Returns true at once if already running. A port of 0 binds any free port.
bool LoopbackServer::start(quint16 port) {
    if (m_running)
        return true;
    // A peer that goes away mid-answer must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);

    // The generated pair passes through memory BIOs into OpenSSL objects. The BIOs and both
    // objects are freed here whatever the outcome. A missing certificate or key leaves m_server
    // empty, and start fails.
    if (m_tls == Tls::On) {
        const SelfSignedCertificate cert = SelfSignedCertificate::generate();
        if (!cert.isValid())
            return false;
        BIO *cb = BIO_new_mem_buf(cert.certificatePem.constData(), cert.certificatePem.size());
        BIO *kb = BIO_new_mem_buf(cert.privateKeyPem.constData(), cert.privateKeyPem.size());
        X509 *x509 = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        EVP_PKEY *key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO_free(kb);
        if (x509 && key)
            m_server = std::make_unique<httplib::SSLServer>(x509, key);
        X509_free(x509);
        EVP_PKEY_free(key);
        if (!m_server || !m_server->is_valid())
            return false;
        m_certPem = cert.certificatePem;
    } else {
        m_server = std::make_unique<httplib::Server>();
    }

    // 24 worker threads. Each stalled, delayed or throttled answer occupies one until it ends.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // Times in seconds: idle keep-alive 1, reads 10, writes 30.
    m_server->set_keep_alive_timeout(1);
    // Answers go out at once: without it a keep-alive answer written in two parts waits for the
    // client's delayed acknowledgement (about 40 ms on loopback).
    m_server->set_tcp_nodelay(true);
    m_server->set_read_timeout(10);
    m_server->set_write_timeout(30);
    // Request bodies up to 64 MiB are accepted.
    m_server->set_payload_max_length(64 * 1024 * 1024);
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        handle(req, res);
    };
    // Every path goes to handle, which does its own routing.
    m_server->Post(".*", handler);
    m_server->Get(".*", handler);
    // A handler that throws still gets a 500 answer carrying errorCode 5 as JSON.
    m_server->set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            res.status = 500;
            res.set_content(jsonBytes(QJsonObject{{"errorCode", 5}}).toStdString(),
                            JsonType.toStdString());
        });

    // bind_to_any_port returns the chosen port, or a non-positive value on failure.
    int bound = -1;
    if (port == 0)
        bound = m_server->bind_to_any_port("127.0.0.1");
    else if (m_server->bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0) {
        m_server.reset();
        return false;
    }
    m_port = static_cast<quint16>(bound);
    {
        std::lock_guard lock(m_mutex);
        // m_state is read by worker threads, so it is written under m_mutex.
        m_state->baseUrl = baseUrl();
    }
    m_stopping = false;
    m_running = true;
    // The accept loop runs on its own thread.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The library's stop() does nothing until its loop runs: a stop right after start would
    // leave the loop running forever. Return only once it serves.
    QDeadlineTimer ready(5000);
    while (!m_server->is_running() && !ready.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running()) {
        // The thread may still start serving: leave it and its server alive rather than free
        // what it uses.
        m_running = false;
        m_thread.detach();
        (void)m_server.release();
        return false;
    }
    return true;
}

// m_stopping is set under m_waitMutex before the notify, so no waiter can test it and then miss
// the wake-up. Delays, throttles and stalls then give up, and their connections close. Only after
// that are the library stopped and the sockets shut, so the join can finish.
void LoopbackServer::stop() {
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_waitMutex);
        m_stopping = true;
    }
    m_waitCond.notify_all();
    m_server->stop();
    // Connections kept alive by clients would hold the workers until their keep-alive ends.
    shutdownServerSockets(m_port, 0);
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_running = false;
}

bool LoopbackServer::isRunning() const {
    return m_running;
}
quint16 LoopbackServer::port() const {
    return m_port;
}
bool LoopbackServer::isTls() const {
    return m_tls == Tls::On;
}
QByteArray LoopbackServer::certificatePem() const {
    return m_certPem;
}

QString LoopbackServer::baseUrl() const {
    return m_tls == Tls::On ? QStringLiteral("https://localhost:%1").arg(m_port)
                            : QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// ---- recording

QList<RecordedRequest> LoopbackServer::requests(const QString &path) const {
    // An empty path returns every request. Otherwise only exact path matches are returned, in
    // arrival order.
    std::lock_guard lock(m_mutex);
    if (path.isEmpty())
        return m_requests;
    QList<RecordedRequest> out;
    const QByteArray p = path.toUtf8();
    for (const RecordedRequest &r : m_requests)
        if (r.path == p)
            out.append(r);
    return out;
}

// When nothing matches, an empty recording is returned.
RecordedRequest LoopbackServer::lastRequest(const QString &path) const {
    const QList<RecordedRequest> all = requests(path);
    return all.isEmpty() ? RecordedRequest() : all.last();
}

int LoopbackServer::requestCount(const QString &path) const {
    return requests(path).size();
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Polls every millisecond while running this thread's event loop, so Qt clients on the test thread
// can send meanwhile. Returns false if the count is not reached in time.
bool LoopbackServer::waitForRequests(const QString &path, int count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount(path) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The observer is copied under the lock in handle and called outside it, on a worker thread.
void LoopbackServer::setRequestObserver(std::function<void(const RecordedRequest &)> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// ---- injection

void LoopbackServer::inject(const QString &path, const Fault &fault, int times) {
    // Faults for one path form a queue used front first. times is how many requests the head
    // serves, and a count of zero or less never runs out. For example, inject(p, A, 2) then
    // inject(p, B, 1) gives A, A, B, then normal answers.
    std::lock_guard lock(m_mutex);
    m_faults[path].append({fault, times});
}

void LoopbackServer::clearFaults(const QString &path) {
    std::lock_guard lock(m_mutex);
    if (path.isEmpty())
        m_faults.clear();
    else
        m_faults.remove(path);
}

// Raising the generation wakes every stall whose answer began before this call. Answers begun
// afterwards wait for the next release.
void LoopbackServer::releaseStalls() {
    {
        std::lock_guard lock(m_waitMutex);
        ++m_stallGeneration;
    }
    m_waitCond.notify_all();
}

bool LoopbackServer::takeFault(const QString &path, Fault &fault) {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(path);
    if (it == m_faults.end() || it->isEmpty())
        return false;
    QueuedFault &q = it->first();
    fault = q.fault;
    // Only a positive count is decremented. The head is dropped when the count reaches zero.
    if (q.remaining > 0 && --q.remaining == 0)
        it->removeFirst();
    return true;
}

// Waits up to ms, ended early only by stop. Returns true when the full wait passed without a stop.
bool LoopbackServer::waitInterruptible(int ms) {
    std::unique_lock lock(m_waitMutex);
    m_waitCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
    return !m_stopping;
}

// Closes the server's side of connections at once, without an answer: the one of a request
// (by the peer's port) or every one (peerPort 0). Connections are found among the process's
// sockets by their ports.
namespace {
// Relies on /proc/self/fd listing the process's descriptors. Standard descriptors are skipped, and
// so are "." and "..", which parse to 0. shutdown ends the connection but leaves the descriptor
// open for the library that owns it.
void shutdownServerSockets(quint16 serverPort, int peerPort) {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent *e = readdir(dir)) {
        const int fd = atoi(e->d_name);
        struct stat st {};
        if (fd <= 2 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        // Only IPv4 sockets with a peer qualify. A listening socket fails getpeername and is
        // therefore left alone.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0 ||
            local.ss_family != AF_INET || peer.ss_family != AF_INET)
            continue;
        const auto *l = reinterpret_cast<sockaddr_in *>(&local);
        const auto *p = reinterpret_cast<sockaddr_in *>(&peer);
        if (ntohs(l->sin_port) == serverPort && (peerPort == 0 || ntohs(p->sin_port) == peerPort)) {
            shutdown(fd, SHUT_RDWR);
            // A peer port names a single connection, so the search ends at the first one found.
            if (peerPort != 0)
                break;
        }
    }
    closedir(dir);
}
} // namespace

void LoopbackServer::dropConnection(const httplib::Request &req) {
    shutdownServerSockets(m_port, req.remote_port);
}

// Wraps an in-memory body as a source that covers all of its bytes.
void LoopbackServer::sendBody(httplib::Response &res, QByteArray body,
                              const QByteArray &contentType, const Fault &fault) {
    auto source = std::make_shared<BodySource>();
    source->bytes = std::move(body);
    source->size = source->bytes.size();
    sendSource(res, source, contentType, fault, {});
}

// Answers the body, whole at once or through a provider that can throttle it, cut it, hold it
// or leave out its length. `onEnd` runs once the answer is over (sent, cut or abandoned).
void LoopbackServer::sendSource(httplib::Response &res, std::shared_ptr<BodySource> src,
                                const QByteArray &contentType, const Fault &fault,
                                std::function<void()> onEnd) {
    const bool cut =
        fault.kind == Fault::Kind::DropMidBody || fault.kind == Fault::Kind::StallMidBody;
    const std::string type = contentType.toStdString();
    // With no cut, no throttle, a known length and bytes in memory, the body is set whole and
    // onEnd runs at once.
    if (!cut && fault.bytesPerSecond <= 0 && !fault.noLength && src->file.isEmpty()) {
        res.set_content(src->bytes.constData() + src->base, static_cast<size_t>(src->size), type);
        if (onEnd)
            onEnd();
        return;
    }
    qint64 cutAt = -1;
    // With afterBytes -1 and a 1000-byte body, the cut falls at 500. A count past the end is
    // clamped to the size.
    if (cut)
        cutAt = fault.afterBytes < 0 ? src->size / 2 : std::min(fault.afterBytes, src->size);
    const bool stall = fault.kind == Fault::Kind::StallMidBody;
    // Taken when the answer starts, so only a later releaseStalls frees this stall.
    quint64 generation = 0;
    {
        std::lock_guard lock(m_waitMutex);
        generation = m_stallGeneration;
    }
    const qint64 bps = fault.bytesPerSecond;
    auto write = [this, src, cutAt, stall, generation, bps](size_t offset,
                                                            httplib::DataSink &sink) -> bool {
        const qint64 off = static_cast<qint64>(offset);
        // At the cut a stall holds its worker until stop or a release. Either way it returns
        // false, and the client sees a body shorter than announced.
        if (cutAt >= 0 && off >= cutAt) {
            if (stall) {
                std::unique_lock lock(m_waitMutex);
                m_waitCond.wait(
                    lock, [&] { return m_stopping.load() || m_stallGeneration != generation; });
            }
            return false; // the connection closes
        }
        qint64 n = std::min<qint64>(ChunkSize, src->size - off);
        if (cutAt >= 0)
            n = std::min(n, cutAt - off);
        if (bps > 0) {
            // A throttled chunk holds a twentieth of a second's bytes, at least 1, and waits its
            // share of time first. At 10000 bytes/s that is 500-byte chunks, each after 50 ms.
            n = std::min<qint64>(n, std::max<qint64>(1, bps / 20));
            if (!waitInterruptible(static_cast<int>(n * 1000 / bps)))
                return false;
        }
        QByteArray chunk;
        if (!src->read(off, n, chunk))
            return false;
        return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
    };
    // The library calls this when the answer ends, whether it was completed or not, so onEnd runs
    // in every case.
    auto releaser = [onEnd](bool) {
        if (onEnd)
            onEnd();
    };
    // With no length the answer is chunked. done is sent once the offset reaches the size.
    if (fault.noLength) {
        res.set_chunked_content_provider(
            type,
            [write, src](size_t offset, httplib::DataSink &sink) {
                if (static_cast<qint64>(offset) >= src->size) {
                    sink.done();
                    return true;
                }
                return write(offset, sink);
            },
            releaser);
    } else {
        res.set_content_provider(
            static_cast<size_t>(src->size), type,
            [write](size_t offset, size_t, httplib::DataSink &sink) { return write(offset, sink); },
            releaser);
    }
}

// Records the request and hands it to the observer, applies at most one queued fault, then routes
// by method and path.
void LoopbackServer::handle(const httplib::Request &req, httplib::Response &res) {
    RecordedRequest rec;
    rec.method = QByteArray::fromStdString(req.method);
    rec.path = QByteArray::fromStdString(req.path);
    for (const auto &h : req.headers) {
        // cpp-httplib adds the peer's and its own address as headers.
        if (h.first == "REMOTE_ADDR" || h.first == "REMOTE_PORT" || h.first == "LOCAL_ADDR" ||
            h.first == "LOCAL_PORT")
            continue;
        rec.headers.append(
            {QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
    }
    rec.body = QByteArray::fromStdString(req.body);
    rec.tls = m_tls == Tls::On;
    rec.received = QDateTime::currentDateTime();
    std::function<void(const RecordedRequest &)> observer;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(rec);
        observer = m_observer;
    }
    if (observer)
        observer(rec);

    const QString path = QString::fromUtf8(rec.path);
    Fault fault;
    // With no queued fault, fault keeps its default values.
    takeFault(path, fault);
    // A delay cut short by stop drops the connection instead of answering.
    if (fault.delayMs > 0 && !waitInterruptible(fault.delayMs)) {
        dropConnection(req);
        return;
    }

    switch (fault.kind) {
    // The socket is shut before any answer is written, so the client gets none.
    case Fault::Kind::DropBeforeAnswer:
        dropConnection(req);
        res.status = 500;
        return;
    case Fault::Kind::HttpStatus:
        res.status = fault.httpStatus;
        res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
        return;
    case Fault::Kind::NonJson:
        res.status = 200;
        res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
        return;
    default:
        break;
    }

    // Every GET is an image lookup: "/images/x.png" looks up "x.png", and other paths look up an
    // empty name. An unknown name gets 404 as plain text.
    if (rec.method == "GET") {
        std::lock_guard lock(m_mutex);
        const QString name = path.startsWith("/images/") ? path.mid(8) : QString();
        if (m_state->images.contains(name)) {
            const auto &image = m_state->images[name];
            res.status = 200;
            res.set_content(image.first.toStdString(), image.second.toStdString());
        } else {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
        return;
    }

    if (path == DownloadPath) {
        handleDownload(req, res, fault);
        return;
    }

    QJsonObject reply;
    bool known = true;
    // Error-code and reply faults replace the state's answer, and the state is neither asked nor
    // saved.
    if (fault.kind == Fault::Kind::ErrorCode) {
        reply = QJsonObject{{"errorCode", fault.code}};
    } else if (fault.kind == Fault::Kind::Reply) {
        reply = fault.reply;
    } else {
        std::lock_guard lock(m_mutex);
        reply = m_state->answer(path, rec.body, QString::fromUtf8(rec.sessionCookie()), known);
        // What the call changed is kept before it is answered.
        if (!saveStateLocked()) {
            std::fprintf(stderr, "the state cannot be written: %s answered 5\n",
                         rec.path.constData());
            reply = QJsonObject{{"errorCode", 5}};
        }
    }
    // An unknown path gets 404 with the state's JSON. The fault still shapes how this body is sent
    // (cut, stall, throttle or no length).
    res.status = known ? 200 : 404;
    sendBody(res, jsonBytes(reply), JsonType, fault);
}

void LoopbackServer::handleDownload(const httplib::Request &req, httplib::Response &res,
                                    const Fault &fault) {
    // Ranges are answered here (with If-Range and 416), not by the library.
    const_cast<httplib::Request &>(req).ranges.clear();
    // Errors in this path are answered as JSON with status 200, never as an HTTP error.
    auto sendJson = [&](const QJsonObject &o) {
        res.status = 200;
        sendBody(res, jsonBytes(o), JsonType, fault);
    };
    if (fault.kind == Fault::Kind::ErrorCode) {
        sendJson(QJsonObject{{"errorCode", fault.code}});
        return;
    }
    if (fault.kind == Fault::Kind::Reply) {
        sendJson(fault.reply);
        return;
    }

    const QByteArray body = QByteArray::fromStdString(req.body);
    QByteArray session;
    {
        // Reuses the cookie parser through a scratch recording that holds only the Cookie header.
        RecordedRequest r;
        r.headers.append({"Cookie", QByteArray::fromStdString(req.get_header_value("Cookie"))});
        session = r.sessionCookie();
    }
    State::DownloadDecision d;
    QByteArray contentType;
    std::function<void()> onEnd;
    {
        std::lock_guard lock(m_mutex);
        d = m_state->decideDownload(body, QString::fromUtf8(session));
        contentType = m_state->downloadContentType;
        const QPair<qint64, int> key(d.bookId, d.type);
        // A pending archive for this book and type replaces the current one only when this answer
        // ends, whether it was sent, cut or refused with 416. The answer itself uses the archive
        // decided now.
        if (d.errorCode == 0 && m_state->pendingArchives.contains(key)) {
            onEnd = [this, key] {
                std::lock_guard l(m_mutex);
                if (m_state->pendingArchives.contains(key))
                    m_state->setArchive(key.first, key.second, m_state->pendingArchives.take(key),
                                        {});
            };
        }
    }
    if (d.errorCode != 0) {
        sendJson(QJsonObject{{"errorCode", d.errorCode}});
        return;
    }

    auto src = std::make_shared<BodySource>();
    src->bytes = d.archive.bytes;
    src->file = d.archive.file;
    // For file archives the size is read from the file now, not stored.
    const qint64 total = src->file.isEmpty() ? src->bytes.size() : QFileInfo(src->file).size();
    res.set_header("ETag", d.archive.etag.toStdString());
    res.set_header("Last-Modified", d.archive.lastModified.toStdString());
    res.set_header("Accept-Ranges", "bytes");

    const QByteArray range = QByteArray::fromStdString(req.get_header_value("Range")).trimmed();
    const QByteArray ifRange =
        QByteArray::fromStdString(req.get_header_value("If-Range")).trimmed();
    bool ranged = !range.isEmpty();
    // If-Range must equal the current ETag or Last-Modified text. Otherwise the whole archive is
    // sent with 200.
    if (ranged && !ifRange.isEmpty() && ifRange != d.archive.etag &&
        ifRange != d.archive.lastModified)
        ranged = false; // the archive changed: the whole new one
    qint64 first = 0, last = total - 1;
    if (ranged) {
        // Only one range is accepted. A list such as "bytes=0-1,5-9" fails to match and gets the
        // whole archive.
        static const QRegularExpression re(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(range));
        if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
            ranged = false; // a range we do not serve: the whole archive
        } else if (m.captured(1).isEmpty()) {
            // A suffix range counts from the end: "bytes=-100" of 1000 gives 900 to 999. A suffix
            // at least the size gives everything, and "bytes=-0" gives 416.
            const qint64 suffix = m.captured(2).toLongLong();
            first = suffix >= total ? 0 : total - suffix;
            if (suffix == 0)
                first = total; // nothing can be served
        } else {
            // "bytes=200-" gives 200 to the end. An end past the last byte is clamped, so
            // "bytes=200-5000" of 1000 gives 200 to 999. "bytes=1000-" of 1000 gives 416.
            first = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                last = std::min(last, m.captured(2).toLongLong());
        }
        // The 416 names the full size, and onEnd still runs, so a pending archive is applied.
        if (ranged && (first >= total || last < first)) {
            res.status = 416;
            res.set_header("Content-Range", QStringLiteral("bytes */%1").arg(total).toStdString());
            res.set_content("", contentType.toStdString());
            if (onEnd)
                onEnd();
            return;
        }
    }
    if (ranged) {
        res.status = 206;
        res.set_header(
            "Content-Range",
            QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(total).toStdString());
        // "bytes=200-299" of 1000 gives base 200 and size 100, announced as "bytes 200-299/1000".
        src->base = first;
        src->size = last - first + 1;
    } else {
        res.status = 200;
        src->base = 0;
        src->size = total;
    }
    sendSource(res, src, contentType, fault, onEnd);
}

} // namespace zvrtest
