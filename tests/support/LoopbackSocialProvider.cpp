#include "support/LoopbackSocialProvider.h"
#include "support/LoopbackJson.h"

#include <httplib.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace zvrtest {

using Network = LoopbackSocialProvider::Network;
using Endpoint = LoopbackSocialProvider::Endpoint;

namespace {

// answer() tries the networks in this order. Douban is in the list for its authorize and token
// paths.
const QList<Network> kNetworks = {Network::Sina, Network::Tencent, Network::RenRen,
                                  Network::Douban};

// Two random 64-bit numbers written in base 36 make the codes and tokens, so two of them are very
// unlikely to be the same.
QString randomText() {
    return QString::number(QRandomGenerator::global()->generate64(), 36) +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Form text (query or body): names and values percent-decoded, "+" a space.
QMultiMap<QString, QString> parseForm(const QByteArray &text) {
    // Plus signs become spaces before percent-decoding, so an encoded %2B still comes out as a
    // real plus: "a=b+c%2Bd" gives a -> "b c+d". A pair with no "=" gets an empty value, and empty
    // pairs from "&&" are skipped. Repeated names are all kept.
    QMultiMap<QString, QString> out;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
    }
    return out;
}

// bind_to_any_port picks a free port and returns it, or a value of 0 or less on failure. The
// server then listens on its own thread, and this function polls every millisecond for up to 5 s
// until is_running() is true. On a false return the thread may still have been started, and stop()
// joins it.
bool startServer(httplib::Server &server, const char *host, quint16 &port, std::thread &thread) {
    const int bound = server.bind_to_any_port(host);
    if (bound <= 0)
        return false;
    port = quint16(bound);
    // The thread holds the server by reference, so the server must outlive it; stop() joins the
    // thread before Impl is destroyed.
    thread = std::thread([&server] { server.listen_after_bind(); });
    QDeadlineTimer ready(5000);
    while (!server.is_running() && !ready.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
}

} // namespace

// Holds everything the server threads and the test thread share. The mutex guards the tables and
// recordings, and waitMutex guards only stopping.
struct LoopbackSocialProvider::Impl {
    struct NetworkState {
        QString userId;
        QString userName;
        // The token lifetime in seconds, reported as expires_in.
        int lifetime = 7200;
        RedirectFault redirectFault = RedirectFault::None;
        QStringList posts;
        QList<QByteArray> pictures;
        // Counts the tokens issued by answerToken for this network.
        int issued = 0;
    };
    // A code records the network it was issued for and the redirect URI in its fully encoded form.
    struct Code {
        Network network;
        QString redirect;
    };
    struct Token {
        Network network;
        QString userId;
        // expireTokens sets this flag. The token stays known, so API calls get an expired-token
        // error and not an invalid-token one.
        bool expired = false;
    };
    struct QueuedFault {
        Fault fault;
        // A positive count is how many requests still get this fault; zero or less keeps it in
        // place until clearFaults().
        int remaining;
    };

    httplib::Server server;
    httplib::Server redirectServer;
    std::thread thread, redirectThread;
    quint16 port = 0, redirectPort = 0;
    bool running = false;
    bool embedRedirect = false;

    // A delayed fault waits on waitMutex, not on this mutex, so the other handlers and the test's
    // queries are not blocked while it waits.
    mutable std::mutex mutex;
    QMap<Network, NetworkState> networks;
    QMap<QString, Code> codes;
    QMap<QString, Token> tokens;
    QList<RecordedRequest> requests;
    QList<RecordedRequest> redirectRequests;
    QMap<QString, QList<QueuedFault>> faults;

    std::mutex waitMutex;
    std::condition_variable waitCond;
    bool stopping = false;

    // Only the first queued fault for the exact path applies. For example, inject(path, f, 2)
    // gives f to the next two requests and removes it before the third; a later fault queued for
    // the same path then takes its turn.
    bool takeFault(const QString &path, Fault &fault) {
        auto it = faults.find(path);
        if (it == faults.end() || it->isEmpty())
            return false;
        QueuedFault &q = it->first();
        fault = q.fault;
        if (q.remaining > 0 && --q.remaining == 0)
            it->removeFirst();
        return true;
    }
};

// Every network starts with a preset user, a 7200 s token lifetime and no redirect fault, so
// value() lookups below never come back empty for any of the four.
LoopbackSocialProvider::LoopbackSocialProvider() : d(std::make_unique<Impl>()) {
    d->networks[Network::Sina] = {QStringLiteral("1904178193"),
                                  QStringLiteral("新浪读者"),
                                  7200,
                                  RedirectFault::None,
                                  {},
                                  {},
                                  0};
    d->networks[Network::Tencent] = {QStringLiteral("B5C1A0D0E0F0A1B2C3D4E5F6A7B8C9D0"),
                                     QStringLiteral("qq_reader"),
                                     7200,
                                     RedirectFault::None,
                                     {},
                                     {},
                                     0};
    d->networks[Network::RenRen] = {QStringLiteral("290331105"),
                                    QStringLiteral("人人读者"),
                                    7200,
                                    RedirectFault::None,
                                    {},
                                    {},
                                    0};
    d->networks[Network::Douban] = {QStringLiteral("58613244"),
                                    QStringLiteral("豆瓣读者"),
                                    7200,
                                    RedirectFault::None,
                                    {},
                                    {},
                                    0};
}

// Stopping here joins the server threads before Impl and its servers are freed.
LoopbackSocialProvider::~LoopbackSocialProvider() {
    stop();
}

QString LoopbackSocialProvider::networkName(Network network) {
    switch (network) {
    case Network::Sina:
        return QStringLiteral("sina");
    case Network::Tencent:
        return QStringLiteral("tencent");
    case Network::RenRen:
        return QStringLiteral("renren");
    case Network::Douban:
        return QStringLiteral("douban");
    }
    // This line is reached only for a value outside the four networks.
    return QString();
}

QString LoopbackSocialProvider::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QString LoopbackSocialProvider::redirectBaseUrl() const {
    return QStringLiteral("http://127.0.0.2:%1").arg(d->redirectPort);
}

// For example, Sina's id is "sina-app-key".
QString LoopbackSocialProvider::clientId(Network network) const {
    return QStringLiteral("%1-app-key").arg(networkName(network));
}

QString LoopbackSocialProvider::clientSecret(Network network) const {
    // Characters that must be escaped in a form.
    return QStringLiteral("%1 s&e=c+r%%et/").arg(networkName(network));
}

// The redirect URI uses the second server's address and port, so anything that follows it lands on
// the recording server and never on the provider.
QUrl LoopbackSocialProvider::redirectUri(Network network) const {
    return QUrl(redirectBaseUrl() + QStringLiteral("/%1/callback").arg(networkName(network)));
}

// The path layouts differ per network, as the client must handle. Tencent posts text and pictures
// to the same path, and Douban has only authorize and token paths; its other endpoints give an
// empty string.
QString LoopbackSocialProvider::path(Network network, Endpoint endpoint) const {
    const QString n = QLatin1Char('/') + networkName(network);
    switch (network) {
    case Network::Sina:
        switch (endpoint) {
        case Endpoint::Authorize:
            return n + QStringLiteral("/oauth2/authorize");
        case Endpoint::Token:
            return n + QStringLiteral("/oauth2/access_token");
        case Endpoint::UserInfo:
            return n + QStringLiteral("/2/users/show.json");
        case Endpoint::Post:
            return n + QStringLiteral("/2/statuses/update.json");
        case Endpoint::Upload:
            return n + QStringLiteral("/2/statuses/upload.json");
        }
        break;
    case Network::Tencent:
        switch (endpoint) {
        case Endpoint::Authorize:
            return n + QStringLiteral("/oauth2/authorize");
        case Endpoint::Token:
            return n + QStringLiteral("/oauth2/access_token");
        case Endpoint::UserInfo:
            return n + QStringLiteral("/api/user/info");
        case Endpoint::Post:
        case Endpoint::Upload:
            return n + QStringLiteral("/api/t/add");
        }
        break;
    case Network::RenRen:
        switch (endpoint) {
        case Endpoint::Authorize:
            return n + QStringLiteral("/oauth/authorize");
        case Endpoint::Token:
            return n + QStringLiteral("/oauth/token");
        case Endpoint::UserInfo:
            return n + QStringLiteral("/v2/user/login/get");
        case Endpoint::Post:
            return n + QStringLiteral("/v2/status/put");
        case Endpoint::Upload:
            return n + QStringLiteral("/v2/photo/upload");
        }
        break;
    case Network::Douban:
        switch (endpoint) {
        case Endpoint::Authorize:
            return n + QStringLiteral("/service/auth2/auth");
        case Endpoint::Token:
            return n + QStringLiteral("/service/auth2/token");
        default:
            return QString();
        }
    }
    return QString();
}

QUrl LoopbackSocialProvider::url(Network network, Endpoint endpoint) const {
    return QUrl(baseUrl() + path(network, endpoint));
}

// answer() strips this prefix from the path and passes the rest to answerApi. Douban's prefix is
// not routed there, so requests under it get 404.
QUrl LoopbackSocialProvider::apiBase(Network network) const {
    switch (network) {
    case Network::Sina:
        return QUrl(baseUrl() + QStringLiteral("/sina/2/"));
    case Network::Tencent:
        return QUrl(baseUrl() + QStringLiteral("/tencent/api/"));
    case Network::RenRen:
        return QUrl(baseUrl() + QStringLiteral("/renren/v2/"));
    case Network::Douban:
        return QUrl(baseUrl() + QStringLiteral("/douban/v2/"));
    }
    return QUrl();
}

// Builds the client's settings from the same values the handlers check, so a correct client is
// accepted as it is.
platform::OAuthConfig LoopbackSocialProvider::config(Network network) const {
    platform::OAuthConfig c;
    c.clientId = clientId(network);
    c.clientSecret = clientSecret(network);
    c.authorizeUrl = url(network, Endpoint::Authorize);
    c.tokenUrl = url(network, Endpoint::Token);
    c.redirectUri = redirectUri(network);
    c.apiBase = apiBase(network);
    return c;
}

// Tencent's redirect is given under "App URL", and Douban gets only a server base instead of full
// authorize and token URLs. RenRenAppID and SharingKitAppKey are fixed values that no handler here
// checks.
QVariantMap LoopbackSocialProvider::configuration() const {
    auto s = [](const QUrl &u) { return u.toString(); };
    return {
        {QStringLiteral("SinaOAuthConsumerKey"), clientId(Network::Sina)},
        {QStringLiteral("SinaOAuthConsumerSecret"), clientSecret(Network::Sina)},
        {QStringLiteral("SinaOAuthRedirectURI"), s(redirectUri(Network::Sina))},
        {QStringLiteral("SinaOAuthAuthorizeURL"), s(url(Network::Sina, Endpoint::Authorize))},
        {QStringLiteral("SinaOAuthTokenURL"), s(url(Network::Sina, Endpoint::Token))},
        {QStringLiteral("SinaAPIURL"), s(apiBase(Network::Sina))},
        {QStringLiteral("QqOAuthConsumerKey"), clientId(Network::Tencent)},
        {QStringLiteral("QqOAuthConsumerSecret"), clientSecret(Network::Tencent)},
        {QStringLiteral("App URL"), s(redirectUri(Network::Tencent))},
        {QStringLiteral("QqOAuthAuthorizeURL"), s(url(Network::Tencent, Endpoint::Authorize))},
        {QStringLiteral("QqOAuthTokenURL"), s(url(Network::Tencent, Endpoint::Token))},
        {QStringLiteral("QqAPIURL"), s(apiBase(Network::Tencent))},
        {QStringLiteral("QqClientIP"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("RenRenAppID"), QStringLiteral("168802")},
        {QStringLiteral("RenRenAppKey"), clientId(Network::RenRen)},
        {QStringLiteral("RenRenSecretKey"), clientSecret(Network::RenRen)},
        {QStringLiteral("RenRenOAuthRedirectURI"), s(redirectUri(Network::RenRen))},
        {QStringLiteral("RenRenOAuthAuthorizeURL"), s(url(Network::RenRen, Endpoint::Authorize))},
        {QStringLiteral("RenRenOAuthTokenURL"), s(url(Network::RenRen, Endpoint::Token))},
        {QStringLiteral("RenRenAPIURL"), s(apiBase(Network::RenRen))},
        {QStringLiteral("DoubanOAuthConsumerKey"), clientId(Network::Douban)},
        {QStringLiteral("DoubanOAuthConsumerSecret"), clientSecret(Network::Douban)},
        {QStringLiteral("DoubanOAuthRedirectURI"), s(redirectUri(Network::Douban))},
        {QStringLiteral("DoubanOAuthServer"), baseUrl() + QStringLiteral("/douban")},
        {QStringLiteral("SharingKitAppKey"), QStringLiteral("a1b2c3d4e5f6")},
    };
}

// This runs under the mutex because the server threads read the user when they issue tokens and
// answer calls. A token keeps the user id it was issued with.
void LoopbackSocialProvider::setUser(Network network, const QString &id, const QString &name) {
    std::lock_guard lock(d->mutex);
    d->networks[network].userId = id;
    d->networks[network].userName = name;
}

// Only tokens issued after this call report the new lifetime.
void LoopbackSocialProvider::setTokenLifetime(Network network, int seconds) {
    std::lock_guard lock(d->mutex);
    d->networks[network].lifetime = seconds;
}

// The fault applies to every later approve or deny on the authorize page of this network.
void LoopbackSocialProvider::setRedirectFault(Network network, RedirectFault fault) {
    std::lock_guard lock(d->mutex);
    d->networks[network].redirectFault = fault;
}

void LoopbackSocialProvider::setPageEmbedsRedirectPicture(bool embeds) {
    std::lock_guard lock(d->mutex);
    d->embedRedirect = embeds;
}

// Only tokens that exist now are marked; tokens issued later start out valid.
void LoopbackSocialProvider::expireTokens(Network network) {
    std::lock_guard lock(d->mutex);
    for (Impl::Token &t : d->tokens)
        if (t.network == network)
            t.expired = true;
}

QStringList LoopbackSocialProvider::posts(Network network) const {
    std::lock_guard lock(d->mutex);
    return d->networks.value(network).posts;
}

QList<QByteArray> LoopbackSocialProvider::pictures(Network network) const {
    std::lock_guard lock(d->mutex);
    return d->networks.value(network).pictures;
}

int LoopbackSocialProvider::issuedTokenCount(Network network) const {
    std::lock_guard lock(d->mutex);
    return d->networks.value(network).issued;
}

// A path gets its faults in the order they were queued; see takeFault for how times is counted.
void LoopbackSocialProvider::inject(const QString &path, const Fault &fault, int times) {
    std::lock_guard lock(d->mutex);
    d->faults[path].append({fault, times});
}

void LoopbackSocialProvider::clearFaults() {
    std::lock_guard lock(d->mutex);
    d->faults.clear();
}

// An empty path returns every request. Otherwise the bytes of the request path are compared
// exactly, and the query string is not part of that path.
QList<RecordedRequest> LoopbackSocialProvider::requests(const QString &path) const {
    std::lock_guard lock(d->mutex);
    if (path.isEmpty())
        return d->requests;
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : d->requests)
        if (r.path == path.toUtf8())
            out.append(r);
    return out;
}

// When no request matched, a default-built RecordedRequest is returned.
RecordedRequest LoopbackSocialProvider::lastRequest(const QString &path) const {
    const QList<RecordedRequest> all = requests(path);
    return all.isEmpty() ? RecordedRequest() : all.last();
}

int LoopbackSocialProvider::requestCount(const QString &path) const {
    return int(requests(path).size());
}

QList<RecordedRequest> LoopbackSocialProvider::redirectRequests() const {
    std::lock_guard lock(d->mutex);
    return d->redirectRequests;
}

namespace {
// httplib adds REMOTE_/LOCAL_ address and port entries to the headers. They change with each
// connection, so they are left out and recordings compare from run to run.
RecordedRequest recordOf(const httplib::Request &req) {
    RecordedRequest rec;
    rec.method = QByteArray::fromStdString(req.method);
    rec.path = QByteArray::fromStdString(req.path);
    for (const auto &h : req.headers) {
        if (h.first == "REMOTE_ADDR" || h.first == "REMOTE_PORT" || h.first == "LOCAL_ADDR" ||
            h.first == "LOCAL_PORT")
            continue;
        rec.headers.append(
            {QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
    }
    rec.body = QByteArray::fromStdString(req.body);
    rec.received = QDateTime::currentDateTime();
    return rec;
}

// The JSON is sent as UTF-8 with the given status, including error statuses.
void sendJson(httplib::Response &res, int status, const QJsonObject &o) {
    res.status = status;
    res.set_content(jsonBytes(o).toStdString(), "application/json; charset=utf-8");
}

// The title is HTML-escaped here, but the body goes in as it is, so callers escape any values
// inside it.
QString htmlPage(const QString &title, const QString &body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\">"
                          "<title>%1</title><style>"
                          "body{font-family:sans-serif;margin:0;padding:60px 20px 20px;"
                          "background:#f4f4f4;color:#222}"
                          "h1{font-size:20px}p{font-size:15px;line-height:1.5}"
                          "button{display:block;width:100%;font-size:18px;padding:12px;"
                          "margin:12px 0;border-radius:6px;border:1px solid #888}"
                          "#approve{background:#e8452c;color:#fff;border-color:#c33}"
                          "</style></head><body>%2</body></html>")
        .arg(title.toHtmlEscaped(), body);
}
} // namespace

// Calling start() a second time does nothing once the servers are running.
bool LoopbackSocialProvider::start() {
    if (d->running)
        return true;
    // This applies to the whole process: writing to a socket whose client has gone would otherwise
    // end the test process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Impl *p = d.get();
    // This runs on the server thread. It records every request before the fault or the normal
    // answer decides the reply, so even faulted requests appear in requests().
    auto handler = [this, p](const httplib::Request &req, httplib::Response &res) {
        const RecordedRequest rec = recordOf(req);
        Fault fault;
        bool hasFault = false;
        {
            // The recording and the fault lookup happen under one lock, and the lock is let go
            // before any delay.
            std::lock_guard lock(p->mutex);
            p->requests.append(rec);
            hasFault = p->takeFault(QString::fromUtf8(rec.path), fault);
        }
        // The wait ends early when stop() sets stopping. The handler then returns without setting
        // a response.
        if (hasFault && fault.delayMs > 0) {
            std::unique_lock lock(p->waitMutex);
            p->waitCond.wait_for(lock, std::chrono::milliseconds(fault.delayMs),
                                 [p] { return p->stopping; });
            if (p->stopping)
                return;
        }
        // Each kind below answers at once and skips answer(). Other kinds fall through to the
        // normal answer, after any delay they asked for.
        if (hasFault) {
            switch (fault.kind) {
            case Fault::Kind::HttpStatus:
                res.status = fault.httpStatus;
                res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
                return;
            case Fault::Kind::NonJson:
                res.status = 200;
                res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
                return;
            case Fault::Kind::Reply:
                sendJson(res, 200, fault.reply);
                return;
            case Fault::Kind::ErrorCode:
                sendJson(res, 200, QJsonObject{{"error_code", fault.code}, {"error", "fault"}});
                return;
            // The reply is a 500 with no body and Connection: close.
            case Fault::Kind::DropBeforeAnswer:
                res.status = 500;
                res.set_header("Connection", "close");
                return;
            default:
                break;
            }
        }
        answer(req, res);
    };
    // The pattern ".*" matches every path, so the handler does its own routing in answer().
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    // One request per connection: nothing waits for an idle connection when the provider stops.
    d->server.set_keep_alive_max_count(1);
    // The redirect server also takes one request per connection, so stop() does not wait on idle
    // connections.
    d->redirectServer.set_keep_alive_max_count(1);
    // The redirect server answers every request with 404, after recording it for
    // redirectRequests().
    auto redirectHandler = [p](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(p->mutex);
            p->redirectRequests.append(recordOf(req));
        }
        res.status = 404;
        res.set_content("not here", "text/plain");
    };
    d->redirectServer.Get(".*", redirectHandler);
    d->redirectServer.Post(".*", redirectHandler);
    // Clearing stopping lets the provider start again after a stop().
    d->stopping = false;
    // Because of short-circuiting, the redirect server is not started if the main one failed;
    // stop() then joins whichever thread exists.
    if (!startServer(d->server, "127.0.0.1", d->port, d->thread) ||
        !startServer(d->redirectServer, "127.0.0.2", d->redirectPort, d->redirectThread)) {
        stop();
        return false;
    }
    d->running = true;
    return true;
}

// Waking the delayed handlers first keeps a server's stop and join from waiting out a long fault
// delay.
void LoopbackSocialProvider::stop() {
    {
        std::lock_guard lock(d->waitMutex);
        d->stopping = true;
    }
    d->waitCond.notify_all();
    d->server.stop();
    d->redirectServer.stop();
    if (d->thread.joinable())
        d->thread.join();
    if (d->redirectThread.joinable())
        d->redirectThread.join();
    d->running = false;
}

} // namespace zvrtest

namespace zvrtest {

// For each network in turn, the authorize and token paths are checked before the API prefix.
void LoopbackSocialProvider::answer(const httplib::Request &req, httplib::Response &res) {
    const QString path = QString::fromStdString(req.path);
    for (Network n : kNetworks) {
        if (path == this->path(n, Endpoint::Authorize)) {
            answerAuthorize(n, req, res);
            return;
        }
        if (path == this->path(n, Endpoint::Token)) {
            answerToken(n, req, res);
            return;
        }
        const QString api = apiBase(n).path();
        if (n != Network::Douban && path.startsWith(api)) {
            // call is the rest of the path after the prefix: "/sina/2/users/show.json" gives
            // "users/show.json".
            answerApi(n, path.mid(api.size()), req, res);
            return;
        }
    }
    res.status = 404;
    res.set_content("not found", "text/plain");
}

void LoopbackSocialProvider::answerAuthorize(Network network, const httplib::Request &req,
                                             httplib::Response &res) {
    // The parameters come from the query string; the consent form also submits with GET, so the
    // decision arrives the same way.
    QMultiMap<QString, QString> q;
    for (const auto &p : req.params)
        q.insert(QString::fromStdString(p.first), QString::fromStdString(p.second));
    const QString state = q.value("state");
    const QString redirect = q.value("redirect_uri");
    // The redirect URI must match the fully encoded form exactly, so a client that sends it
    // encoded another way gets the 400 error page.
    if (req.method != "GET" || q.value("response_type") != "code" ||
        q.value("client_id") != clientId(network) ||
        redirect != redirectUri(network).toString(QUrl::FullyEncoded)) {
        res.status = 400;
        res.set_content(htmlPage("错误", "<h1>错误</h1><p>无效的授权请求。</p>").toStdString(),
                        "text/html; charset=utf-8");
        return;
    }
    const QString decision = q.value("decision");
    std::lock_guard lock(d->mutex);
    const Impl::NetworkState &ns = d->networks[network];
    // With no decision the consent page is shown. Its form sends the same four parameters back to
    // this path as hidden fields, and the button that was pressed adds decision=approve or
    // decision=deny.
    if (decision.isEmpty()) {
        QString hidden;
        for (const char *k : {"response_type", "client_id", "redirect_uri", "state"})
            hidden += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                          .arg(QLatin1String(k), q.value(QLatin1String(k)).toHtmlEscaped());
        const QString body =
            QStringLiteral("<h1>%1 授权</h1><p>应用 %2 想要使用你的账号 <b>%3</b>。</p>"
                           "<form method=\"get\" action=\"%4\">%5"
                           "<button id=\"approve\" name=\"decision\" value=\"approve\">授权"
                           "</button><button id=\"deny\" name=\"decision\" value=\"deny\">拒绝"
                           "</button></form>")
                .arg(networkName(network).toHtmlEscaped(), clientId(network).toHtmlEscaped(),
                     ns.userName.toHtmlEscaped(), path(network, Endpoint::Authorize), hidden);
        QString page = body;
        // The probe picture makes the page load something from the redirect host, so a test can
        // check whether the page's loads reach the redirect server.
        if (d->embedRedirect)
            page +=
                QStringLiteral("<img id=\"probe\" src=\"%1/probe.png\" width=\"1\" height=\"1\">")
                    .arg(redirectBaseUrl());
        res.status = 200;
        res.set_content(htmlPage(QStringLiteral("授权"), page).toStdString(),
                        "text/html; charset=utf-8");
        return;
    }
    QString target = redirectUri(network).toString(QUrl::FullyEncoded);
    QString sentState = state;
    // RedirectFault changes the state sent back or the place the browser is sent to; the code is
    // still bound to the real redirect URI.
    switch (ns.redirectFault) {
    case RedirectFault::ForeignState:
        sentState = QStringLiteral("forged-state");
        break;
    case RedirectFault::NoState:
        sentState.clear();
        break;
    case RedirectFault::OtherPath:
        target = redirectBaseUrl() + QStringLiteral("/%1/other").arg(networkName(network));
        break;
    case RedirectFault::None:
        break;
    }
    QString query;
    // Only approve creates a code, bound to this network. Any other decision value gives
    // error=access_denied.
    if (decision == QLatin1String("approve")) {
        const QString code = randomText();
        d->codes.insert(code, {network, redirectUri(network).toString(QUrl::FullyEncoded)});
        query = QStringLiteral("code=") + code;
    } else {
        query = QStringLiteral("error=access_denied");
    }
    // The state is percent-encoded, and it is left out when empty; this is how NoState drops it.
    if (!sentState.isEmpty())
        query +=
            QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(sentState));
    res.status = 302;
    res.set_header("Location", (target + u'?' + query).toStdString());
    res.set_content("", "text/plain");
}

void LoopbackSocialProvider::answerToken(Network network, const httplib::Request &req,
                                         httplib::Response &res) {
    const QByteArray type = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    const QMultiMap<QString, QString> f = parseForm(QByteArray::fromStdString(req.body));
    std::lock_guard lock(d->mutex);
    const QString code = f.value("code");
    // Every condition must hold, including a form content type and a secret sent exactly as set. A
    // code issued for another network is refused here and is kept.
    const bool good =
        req.method == "POST" && type.startsWith("application/x-www-form-urlencoded") &&
        f.value("grant_type") == "authorization_code" &&
        f.value("client_id") == clientId(network) &&
        f.value("client_secret") == clientSecret(network) &&
        f.value("redirect_uri") == redirectUri(network).toString(QUrl::FullyEncoded) &&
        d->codes.contains(code) && d->codes.value(code).network == network;
    if (!good) {
        sendJson(res, 400, {{"error", "invalid_grant"}, {"error_description", "refused"}});
        return;
    }
    // Removing the code makes a second exchange with the same code fail.
    d->codes.remove(code); // single use
    Impl::NetworkState &ns = d->networks[network];
    const QString token = randomText();
    // The token records the user id at this moment, but the API answers describe the network's
    // current user.
    d->tokens.insert(token, {network, ns.userId, false});
    ++ns.issued;
    // Each network adds its own user fields next to the common three, in the form that network's
    // client reads.
    QJsonObject o{
        {"access_token", token}, {"expires_in", ns.lifetime}, {"refresh_token", randomText()}};
    switch (network) {
    case Network::Sina:
        o["uid"] = ns.userId;
        break;
    case Network::Tencent:
        o["openid"] = ns.userId;
        o["name"] = ns.userName;
        break;
    case Network::RenRen:
        // toLongLong gives 0 for a RenRen user id that is not numeric.
        o["user"] = QJsonObject{{"id", ns.userId.toLongLong()}, {"name", ns.userName}};
        break;
    case Network::Douban:
        o["douban_user_id"] = ns.userId;
        o["douban_user_name"] = ns.userName;
        break;
    }
    sendJson(res, 200, o);
}

void LoopbackSocialProvider::answerApi(Network network, const QString &call,
                                       const httplib::Request &req, httplib::Response &res) {
    const QByteArray auth = QByteArray::fromStdString(req.get_header_value("Authorization"));
    // Only a header starting with "Bearer " (7 characters) gives a token; any other form leaves it
    // empty, and an empty token is never known.
    const QString token = auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
    std::lock_guard lock(d->mutex);
    const bool known = d->tokens.contains(token) && d->tokens.value(token).network == network;
    const bool expired = known && d->tokens.value(token).expired;
    if (!known || expired) {
        // Each network reports a refused token in its own way. Sina uses 401 with codes 21327
        // (expired) or 21332 (invalid). Tencent uses HTTP 200 with ret 3 and errcode 37 or 36. Any
        // other network gets 401 with a nested error object.
        switch (network) {
        case Network::Sina:
            sendJson(res, 401,
                     expired
                         ? QJsonObject{{"error", "expired_token"}, {"error_code", 21327}}
                         : QJsonObject{{"error", "invalid_access_token"}, {"error_code", 21332}});
            return;
        case Network::Tencent:
            sendJson(res, 200,
                     {{"ret", 3},
                      {"errcode", expired ? 37 : 36},
                      {"msg", expired ? "token expired" : "token invalid"}});
            return;
        default:
            sendJson(
                res, 401,
                {{"error", QJsonObject{{"code", expired ? "invalid_authorization.EXPIRED-TOKEN"
                                                        : "invalid_authorization.INVALID-TOKEN"},
                                       {"message", "token refused"}}}});
            return;
        }
    }
    Impl::NetworkState &ns = d->networks[network];
    const QByteArray type = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    QMultiMap<QString, QString> params;
    // Query parameters are used by default; a POST with a form body uses only the body's fields
    // instead.
    for (const auto &p : req.params)
        params.insert(QString::fromStdString(p.first), QString::fromStdString(p.second));
    if (req.method == "POST" && type.startsWith("application/x-www-form-urlencoded"))
        params = parseForm(QByteArray::fromStdString(req.body));
    // A missing multipart field comes back as an empty part, so checking for empty content covers
    // both an absent and an empty field.
    auto fileField = [&req](const char *name) {
        return req.has_file(name) ? req.get_file_value(name) : httplib::MultipartFormData();
    };
    auto notFound = [&res] { sendJson(res, 404, {{"error", "no such call"}}); };

    if (network == Network::Sina) {
        if (call == "users/show.json" && req.method == "GET") {
            // The uid must be the network's current user id; any other id gets Sina's 20003 error.
            if (params.value("uid") != ns.userId) {
                sendJson(res, 400, {{"error", "User does not exists!"}, {"error_code", 20003}});
                return;
            }
            sendJson(res, 200,
                     {{"id", ns.userId.toLongLong()},
                      {"idstr", ns.userId},
                      {"screen_name", ns.userName},
                      {"name", ns.userName}});
        } else if (call == "statuses/update.json" && req.method == "POST") {
            const QString status = params.value("status");
            // A text post must be a form body with a non-empty status; a multipart post is refused
            // here.
            if (!type.startsWith("application/x-www-form-urlencoded") || status.isEmpty()) {
                sendJson(res, 400, {{"error", "content is null!"}, {"error_code", 20008}});
                return;
            }
            ns.posts.append(status);
            // The returned id is the number of posts after this one is added, so the first post
            // gets id 1.
            sendJson(res, 200, {{"id", qint64(ns.posts.size())}, {"text", status}});
        } else if (call == "statuses/upload.json" && req.method == "POST") {
            // The status text is optional; when it is missing an empty post is recorded next to
            // the picture.
            const auto status = fileField("status");
            const auto pic = fileField("pic");
            if (pic.content.empty()) {
                sendJson(res, 400, {{"error", "pic is null!"}, {"error_code", 20007}});
                return;
            }
            ns.posts.append(QString::fromStdString(status.content));
            ns.pictures.append(QByteArray::fromStdString(pic.content));
            sendJson(res, 200, {{"id", qint64(ns.posts.size())}});
        } else {
            notFound();
        }
        return;
    }
    if (network == Network::Tencent) {
        if (call == "user/info" && req.method == "GET") {
            sendJson(res, 200,
                     {{"ret", 0},
                      {"errcode", 0},
                      {"msg", "ok"},
                      {"data", QJsonObject{{"name", ns.userName},
                                           {"nick", ns.userName},
                                           {"openid", ns.userId}}}});
        } else if (call == "t/add" && req.method == "POST") {
            const QString content = params.value("content");
            // Tencent reports this error with HTTP 200 and a nonzero ret, and it needs format=json
            // as well as content.
            if (content.isEmpty() || params.value("format") != "json") {
                sendJson(res, 200, {{"ret", 1}, {"errcode", 4}, {"msg", "content is empty"}});
                return;
            }
            ns.posts.append(content);
            sendJson(res, 200,
                     {{"ret", 0},
                      {"errcode", 0},
                      {"msg", "ok"},
                      {"data", QJsonObject{{"id", QString::number(ns.posts.size())}}}});
        } else {
            notFound();
        }
        return;
    }
    // RenRen
    if (call == "user/login/get" && req.method == "GET") {
        // The rest of the calls are RenRen's, since Douban never reaches answerApi; a non-numeric
        // user id comes back as 0.
        sendJson(
            res, 200,
            {{"response", QJsonObject{{"id", ns.userId.toLongLong()}, {"name", ns.userName}}}});
    } else if (call == "photo/upload" && req.method == "POST") {
        const auto file = fileField("file");
        if (file.content.empty()) {
            sendJson(res, 400,
                     {{"error", QJsonObject{{"code", "invalid_request"}, {"message", "no file"}}}});
            return;
        }
        // A missing description is recorded as an empty post, so the lists of posts and pictures
        // stay the same length.
        ns.posts.append(QString::fromStdString(fileField("description").content));
        ns.pictures.append(QByteArray::fromStdString(file.content));
        sendJson(res, 200, {{"response", QJsonObject{{"id", qint64(ns.posts.size())}}}});
    } else if (call == "status/put" && req.method == "POST") {
        // RenRen status posts are not checked, so an empty or missing content is recorded as an
        // empty post.
        ns.posts.append(params.value("content"));
        sendJson(res, 200, {{"response", 1}});
    } else {
        notFound();
    }
}

} // namespace zvrtest
