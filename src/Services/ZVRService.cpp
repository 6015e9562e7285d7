/*
 * Base of every web service call. post fills the device fields, builds one HttpCall, adds the
 * session cookie when asked and starts it; its answer runs through onRequestFinished and
 * handleAnswer into the overridden requestFinished or requestFailed. A lapsed login (code
 * LoginExpired) may ask the process-wide ZVRSessionRenewal once per call and resend the same url
 * and body with the renewed cookie. Process-wide state also tracks whether a call went unanswered,
 * and AnswersAgainNotification is posted when the web service answers again. Book downloads take a
 * parallel path through startDownloadRequest and onDownloadFinished.
 */
#include "Services/ZVRService.h"

#include "Models/ZVRJSONValue.h"
#include "Platform/Device.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpCall.h"
#include "Platform/net/HttpClient.h"
#include "Platform/net/HttpDownload.h"
#include "Services/ZVRAnswerReading.h"
#include "Utils/ZVRFileManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>

namespace {
// Set while a service calls a delegate operation; the delegate's default bodies mark it.
bool *g_unanswered = nullptr;
// Set through setSessionRenewal; while it is null no refused session is renewed, and a lapsed
// login goes straight to requestFinished.
ZVRSessionRenewal *g_renewal = nullptr;
// A call went unanswered since the web service last answered one.
bool g_webServiceMissed = false;

// Caps a logged body at 2000 characters plus an ellipsis, so a large answer does not flood the
// debug log.
QString shortened(const QByteArray &body) {
    QString text = QString::fromUtf8(body);
    if (text.size() > 2000)
        text = text.left(2000) + QStringLiteral("…");
    return text;
}
} // namespace

// Outside callAnswers g_unanswered is null, so a default delegate body run then marks nothing.
void zvrNoteUnansweredDelegateCall() {
    if (g_unanswered)
        *g_unanswered = true;
}

// Points the mark at a local flag for the length of the call and restores the previous target
// afterwards, so nested calls each see only their own. True when no default delegate body ran.
bool ZVRService::callAnswers(const std::function<void()> &call) {
    bool unanswered = false;
    bool *previous = g_unanswered;
    g_unanswered = &unanswered;
    call();
    g_unanswered = previous;
    return !unanswered;
}

ZVRService::ZVRService(QObject *parent) : QObject(parent) {}

// release() before deleteLater keeps the unique_ptr from deleting an object that may be emitting;
// disconnect keeps its later signals from reaching this dying service.
ZVRService::~ZVRService() {
    // Cancel silently; the objects may be inside one of their own signals.
    if (m_request) {
        m_request->abort();
        m_request->disconnect(this);
        m_request.release()->deleteLater();
    }
    if (m_download) {
        m_download->abort();
        m_download->disconnect(this);
        m_download.release()->deleteLater();
    }
}

QString ZVRService::getPhoneModel() {
    return platform::Device::hardwareModel();
}

int ZVRService::getDeviceType(const QString &model) {
    static const QHash<QString, int> types = {
        {QStringLiteral("iPhone2,1"), 4},  {QStringLiteral("iPhone3,1"), 5},
        {QStringLiteral("iPhone3,2"), 6},  {QStringLiteral("iPhone3,3"), 7},
        {QStringLiteral("iPhone4,1"), 8},  {QStringLiteral("iPhone5,1"), 9},
        {QStringLiteral("iPhone5,2"), 10}, {QStringLiteral("iPhone5,3"), 11},
        {QStringLiteral("iPhone5,4"), 12}, {QStringLiteral("iPhone6,1"), 13},
        {QStringLiteral("iPhone6,2"), 14}, {QStringLiteral("iPhone7,1"), 15},
        {QStringLiteral("iPhone7,2"), 16}, {QStringLiteral("x86"), 99},
    };
    // An exact model string is looked up; any model not in the table gives 98.
    return types.value(model, 98);
}

QString ZVRService::getDeviceToken() {
    return platform::Device::identifier();
}

void ZVRService::fillDeviceFields(ZVRRequest &record) {
    record.deviceType = getDeviceType(getPhoneModel());
    record.deviceToken = getDeviceToken();
}

QString ZVRService::md5Hex(const QString &text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray ZVRService::sessionCookie() {
    const QString session =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
    // The cookie always has a value: with no stored sessionID it carries the literal text (null).
    return QByteArrayLiteral("JSESSIONID=") +
           (session.isNull() ? QByteArrayLiteral("(null)") : session.toUtf8());
}

// One request per service: a call still in flight is aborted and disconnected, so its late answer
// never reaches this service. beginCall(false) records that no session has been sent yet;
// addSessionCookie sets that afterwards.
void ZVRService::initRequest(const QUrl &url, const QString &body) {
    if (m_request) {
        m_request->abort();
        m_request->disconnect(this);
        m_request.release()->deleteLater();
    }
    m_request = std::make_unique<platform::HttpCall>(url, body.toUtf8());
    connect(m_request.get(), &platform::HttpCall::finished, this, &ZVRService::onRequestFinished);
    beginCall(false, QString());
}

void ZVRService::beginCall(bool sessionSent, const QString &session) {
    m_sessionSent = sessionSent;
    m_sentSession = session;
    // A renewal's resend stays the same call: m_call and the renewal flags are kept, so the resent
    // call cannot ask for renewal again. Any other start bumps m_call, which voids any renewal
    // answer still pending.
    if (!m_resending) {
        m_renewalAsked = false;
        m_renewing = false;
        ++m_call;
    }
}

// The session text sent is remembered so that a refusal reports to the renewal exactly the session
// that was refused.
void ZVRService::addSessionCookie() {
    const QString session =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
    if (m_request) {
        m_request->setCookie(sessionCookie());
        m_sessionSent = true;
        m_sentSession = session;
    }
    if (m_download) {
        m_download->setCookie(sessionCookie());
        m_sessionSent = true;
        m_sentSession = session;
    }
}

void ZVRService::setSessionRenewal(ZVRSessionRenewal *renewal) {
    g_renewal = renewal;
}

ZVRSessionRenewal *ZVRService::sessionRenewal() {
    return g_renewal;
}

void ZVRService::resetAnswerWatch() {
    g_webServiceMissed = false;
}

void ZVRService::noteUnanswered() {
    g_webServiceMissed = true;
}

void ZVRService::noteAnswered() {
    // Nothing without an application or without a miss; clearing the flag first means one
    // notification per run of misses.
    if (!g_webServiceMissed || !QCoreApplication::instance())
        return;
    g_webServiceMissed = false;
    // Later: the call in hand goes to its owner first, and observers may start calls.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { platform::NotificationCenter::defaultCenter().post(AnswersAgainNotification); },
        Qt::QueuedConnection);
}

bool ZVRService::askSessionRenewal(std::function<void(bool renewed)> answered) {
    // At most one renewal per call: none without a renewal object, without a session sent, once
    // this call has asked, or when the subclass opts out (sign-ins). m_renewing holds callEnded
    // back until the renewal answers.
    if (!g_renewal || !m_sessionSent || m_renewalAsked || !renewsRefusedSession())
        return false;
    m_renewalAsked = true;
    m_renewing = true;
    // The call number captured here lets an answer that arrives after forgetCall or a newer call
    // be dropped.
    const quint64 call = m_call;
    g_renewal->sessionRefused(m_sentSession, this,
                              [this, call, answered = std::move(answered)](bool renewed) {
                                  if (call != m_call)
                                      return; // another call was started, or this one dropped
                                  m_renewing = false;
                                  answered(renewed);
                              });
    return true;
}

void ZVRService::resendRenewed(const std::function<void()> &send) {
    m_resending = true;
    send();
    m_resending = false;
}

void ZVRService::forgetCall() {
    // Any renewal in flight is abandoned: its answer finds another m_call and does nothing.
    ++m_call;
    m_renewing = false;
}

// The refused request's url and body are kept so a resend posts the same content. When renewal
// fails, the original lapsed answer reaches requestFinished after all, and callEnded, held back by
// onRequestFinished, is emitted here; the QPointer guards against requestFinished deleting the
// service.
bool ZVRService::renewRefusedSession(const QJsonObject &json) {
    if (!m_request)
        return false;
    const QUrl url = m_request->url();
    const QString body = QString::fromUtf8(m_request->body());
    return askSessionRenewal([this, url, body, json](bool renewed) {
        if (!renewed) {
            QPointer<ZVRService> self(this);
            requestFinished(json);
            if (self)
                emit callEnded();
            return;
        }
        // Inside resendRenewed, beginCall keeps this call's number and m_renewalAsked stays set,
        // and addSessionCookie sends the renewed session; a second lapse is therefore not renewed.
        resendRenewed([&] {
            initRequest(url, body);
            addSessionCookie();
            startAsynRequest();
        });
    });
}

void ZVRService::startAsynRequest() {
    if (!m_request)
        return;
    m_request->setTimeout(int(kRequestTimeout * 1000));
    ZVRDEBUG(QStringLiteral("request %1 %2")
                 .arg(m_request->url().toString(), QString::fromUtf8(m_request->body())));
    m_request->start();
}

void ZVRService::post(const QString &url, ZVRRequest &record, Cookie cookie) {
    // The device fields are written into the caller's record before it is serialized, so the
    // caller sees them set.
    fillDeviceFields(record);
    initRequest(QUrl(url), record.getJSONString());
    if (cookie == Cookie::Session)
        addSessionCookie();
    startAsynRequest();
}

void ZVRService::onRequestFinished(const platform::HttpResponse &response) {
    // A handler may delete the service, hence the QPointer. While a renewal is pending callEnded
    // waits; the renewal path or the resent call's own answer emits it.
    QPointer<ZVRService> self(this);
    handleAnswer(response);
    if (self && !m_renewing)
        emit callEnded();
}

void ZVRService::handleAnswer(const platform::HttpResponse &response) {
    m_lastResponse = response;
    // No answer at all (network error, timeout) counts as a miss and fails the call.
    if (!response.answered()) {
        ZVRLOG(QStringLiteral("request %1 failed: %2 %3")
                   .arg(response.url.toString(), platform::httpErrorName(response.error),
                        response.errorString));
        noteUnanswered();
        requestFailed(response);
        return;
    }
    ZVRDEBUG(QStringLiteral("answer %1 %2: %3")
                 .arg(response.url.toString())
                 .arg(response.status)
                 .arg(shortened(response.body)));
    // Calls whose answer decides what is kept take their own reading, with its own rules on what
    // counts as no answer.
    if (answerDecidesWhatIsKept()) {
        handleDecidingAnswer(response);
        return;
    }
    if (!response.isSuccessStatus()) {
        ZVRLOG(QStringLiteral("request %1 failed: HTTP status %2")
                   .arg(response.url.toString())
                   .arg(response.status));
        // Only a 5xx counts as a miss; other failing statuses neither mark a miss nor clear one.
        if (response.status >= 500)
            noteUnanswered();
        requestFailed(response);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // Anything but a JSON object fails the call, but it does not mark the web service as missed.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ZVRLOG(QStringLiteral("request %1 failed: the answer is not a JSON object")
                   .arg(response.url.toString()));
        requestFailed(response);
        return;
    }
    const QJsonObject json = document.object();
    noteAnswered();
    // The code is read once, here, for the log and the lapsed sign-in; the reply record reads
    // the answer for its owner (and says so when a number of it, the code included, is out of
    // range).
    const std::optional<int> code =
        zvrjson::exactIntegerOf<int>(json.value(QStringLiteral("errorCode")));
    // An absent or non-integer errorCode gives no value: nothing is logged, no renewal is tried,
    // and the reply record judges the answer.
    if (code && *code != 0)
        ZVRLOG(QStringLiteral("request %1 failed: error code %2")
                   .arg(response.url.toString())
                   .arg(*code));
    // A lapsed login reaches requestFinished here only when no renewal was asked; otherwise the
    // renewal's answer decides.
    if (code == int(ZVRErrorCode::LoginExpired) && renewRefusedSession(json))
        return;
    requestFinished(json);
}

void ZVRService::handleDecidingAnswer(const platform::HttpResponse &response) {
    const ZVRAnswerReading reading = ZVRAnswerReading::of(response);
    if (reading.isAbsence()) {
        ZVRLOG(QStringLiteral("request %1 failed: no usable answer (HTTP status %2)")
                   .arg(response.url.toString())
                   .arg(response.status));
        // Without a JSON object the call fails as an unanswered one would, a 5xx also marking a
        // miss.
        if (!reading.isObject) {
            if (response.status >= 500)
                noteUnanswered();
            requestFailed(response);
            return;
        }
        // A JSON object without a usable code: the web service answered, but said nothing the
        // program may act on. Its owner hears code 10, by the call's dispatch rule.
        noteAnswered();
        const QJsonValue code = reading.json.value(QStringLiteral("errorCode"));
        // Only a numeric errorCode that codeOf cannot read is logged as out of range.
        if (code.isDouble() && !ZVRAnswerReading::codeOf(reading.json))
            ZVRLOG(QStringLiteral("reply refused: numbers out of range in errorCode"));
        // The code is overwritten with RequestFailed, so the owner gets a reply record through the
        // dispatch rule rather than a failure.
        QJsonObject unusable = reading.json;
        unusable.insert(QStringLiteral("errorCode"), int(ZVRErrorCode::RequestFailed));
        requestFinished(unusable);
        return;
    }
    noteAnswered();
    if (reading.isRefusal())
        ZVRLOG(QStringLiteral("request %1 failed: error code %2 (HTTP status %3)")
                   .arg(response.url.toString())
                   .arg(reading.code)
                   .arg(response.status));
    // The same single renewal as for other answers; a refusal that is not a lapsed login goes on
    // to requestFinished unchanged.
    if (reading.code == int(ZVRErrorCode::LoginExpired) && renewRefusedSession(reading.json))
        return;
    requestFinished(reading.json);
}

// The defaults only log; subclasses override both to reach their delegates.
void ZVRService::requestFinished(const QJsonObject &) {
    ZVRLOG(QStringLiteral("requestFinished: %1").arg(metaObject()->className()));
}

void ZVRService::requestFailed(const platform::HttpResponse &response) {
    ZVRLOG(QStringLiteral("requestFailed: %1 %2")
               .arg(metaObject()->className(), platform::httpErrorName(response.error)));
}

void ZVRService::didReceiveResponseHeaders(const platform::HttpResponse &) {}

void ZVRService::downloadFinished(const platform::HttpResponse &) {}

platform::HttpDownload *ZVRService::startDownloadRequest(const QUrl &url, const QString &body,
                                                         qint64 bookid, ProgressHandler progress) {
    // One download per service: an earlier one is aborted, disconnected and deleted later, like
    // the request.
    if (m_download) {
        m_download->abort();
        m_download->disconnect(this);
        m_download.release()->deleteLater();
    }
    const QString id = QString::number(bookid);
    // For book 42 the data goes to 42.zip.temp in the temporary path and ends as 42.zip in the
    // book's save path.
    const QString destination =
        ZVRFileManager::getBookSavePath(bookid) + QStringLiteral("/%1.zip").arg(id);
    const QString partial =
        ZVRFileManager::getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(id);
    m_download = std::make_unique<platform::HttpDownload>(url, body.toUtf8(), destination, partial);
    m_download->setCookie(sessionCookie());
    // A download always sends the session, so a lapsed login met during it may be renewed.
    beginCall(true, platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID")));
    m_download->setTimeout(int(kDownloadTimeout * 1000));
    m_download->setUserInfo(QVariantMap{{QStringLiteral("bookID"), bookid}});
    m_progress = std::move(progress);
    connect(m_download.get(), &platform::HttpDownload::responseReceived, this,
            [this](const platform::HttpResponse &headers) {
                // The headers already tell whether the web service answered: a success clears a
                // miss, a 5xx marks one, and other statuses leave the mark as it is.
                if (headers.isSuccessStatus())
                    noteAnswered();
                else if (headers.status >= 500)
                    noteUnanswered();
                didReceiveResponseHeaders(headers);
            });
    connect(m_download.get(), &platform::HttpDownload::progress, this,
            [this](qint64 received, qint64 total) {
                // The handler is read on each signal, so setDownloadProgressHandler can replace it
                // or clear it mid-download.
                if (m_progress)
                    m_progress(received, total);
            });
    connect(m_download.get(), &platform::HttpDownload::finished, this,
            &ZVRService::onDownloadFinished);
    return m_download.get();
}

void ZVRService::setDownloadProgressHandler(ProgressHandler progress) {
    m_progress = std::move(progress);
}

void ZVRService::onDownloadFinished(const platform::HttpResponse &response) {
    m_lastResponse = response;
    // Only a download that got no answer fails here; an answered one, whatever its status, goes to
    // downloadFinished for the subclass to judge.
    if (!response.answered()) {
        ZVRLOG(QStringLiteral("download %1 failed: %2 %3")
                   .arg(response.url.toString(), platform::httpErrorName(response.error),
                        response.errorString));
        noteUnanswered();
        requestFailed(response);
        return;
    }
    downloadFinished(response);
}

void ZVRService::logDropped(ZVRErrorCode code) const {
    // A dropped code is only written to the debug log; the owner hears nothing of it.
    ZVRDEBUG(QStringLiteral("%1: error code %2 not passed on")
                 .arg(metaObject()->className())
                 .arg(int(code)));
}
