#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Platform/WeakDelegate.h"
#include "Platform/net/HttpResponse.h"
#include "Services/ZVRServiceDelegate.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class HttpCall;
class HttpDownload;
} // namespace platform

// How a call's replies reach its owner.
enum class ZVRDispatchRule {
    // Code 0 to requestDidSuccess, any other code to requestDidFailed.
    EveryCode,
    // Code 0 to requestDidSuccess (requestDidFailed when the owner does not answer
    // requestDidSuccess), code 3 (login expired) to requestDidFailed, any other code to nobody.
    OnlySuccessAndLoginExpiry,
};

// What the service layer asks when the web service refuses the session a call carried (code 3,
// "登录已过期，请重新登录"): one road for every call, installed at launch (ZVRSilentLogin).
class ZVRSessionRenewal {
public:
    virtual ~ZVRSessionRenewal() = default;
    // A call that carried the session `refused` was refused. `done(true)` once a newer session
    // is stored (the call then goes again with it, once); `done(false)` when none can be had
    // (the call's owner then hears code 3). Answers on a later turn of the event loop, never
    // when `context` is gone.
    virtual void sessionRefused(const QString &refused, QObject *context,
                                std::function<void(bool renewed)> done) = 0;
};

// Base of every call to the web service: the HTTP side, untyped. A service derives from
// ZVRTypedService<Reply> below, which gives it its typed delegate and the dispatch. A
// subclass's start operation fills its request record (device fields included), prepares the
// POST with `initRequest`, adds the session cookie unless the call goes without one, and starts
// it with `startAsynRequest`. The answer comes back on the main thread:
//  - `requestFinished` with the body as a JSON object, when the status is 2xx and the body
//    is a JSON object;
//  - `requestFailed` otherwise (no answer, time-out, another status, a body that is not a
//    JSON object). Services answer such failures with error code 10.
// A call whose answer decides what the program keeps (answerDecidesWhatIsKept) reads its answer
// the one way of ZVRAnswerReading instead.
// A JSON answer with code 3 to a call that carried the session cookie first goes to the
// installed ZVRSessionRenewal: when it stores a newer session the call is sent again with it
// (once), so its owner hears the second answer; otherwise the owner hears the code 3.
// Destroying a service cancels its request; no delegate call follows. A delegate may destroy
// the service from inside a delegate call.
class ZVRService : public QObject {
    Q_OBJECT
public:
    static constexpr double kRequestTimeout = 15.0;  // seconds
    static constexpr double kDownloadTimeout = 30.0; // seconds

    explicit ZVRService(QObject *parent = nullptr);
    ~ZVRService() override;

    // The hardware model name, its device type (98 for a model not in the table, 99 for a
    // simulator "x86") and the device identifier (32 lower-case hex characters).
    static QString getPhoneModel();
    static int getDeviceType(const QString &model);
    static QString getDeviceToken();
    // Sets a record's "deviceType" and "deviceToken".
    static void fillDeviceFields(ZVRRequest &record);

    // Lower-case hexadecimal MD5 digest of the UTF-8 text (passwords travel so).
    static QString md5Hex(const QString &text);

    // The Cookie header value of the session: "JSESSIONID=" and the stored "sessionID", or
    // "(null)" when none is stored.
    static QByteArray sessionCookie();

    // Prepares (does not start) the POST of `body` to `url`.
    void initRequest(const QUrl &url, const QString &body);
    platform::HttpCall *request() const { return m_request.get(); }
    // Adds the session cookie header to the prepared request or download.
    void addSessionCookie();
    // Starts the prepared request with the 15 s time-out.
    void startAsynRequest();

    // Whether a call carries the session cookie.
    enum class Cookie { Session, None };
    // A service's start in one step: fills the record's device fields, prepares the POST of its
    // JSON text to `url`, adds the session cookie unless told not to, and starts it.
    void post(const QString &url, ZVRRequest &record, Cookie cookie);

    // Prepares (does not start) the download of the book archive of local id `bookid`: the
    // POST of `body` with the session cookie and the 30 s time-out, into the book's
    // "<id>.zip" through "temp/<id>.zip.temp", resuming a partial file; user info
    // {"bookID": id}. Progress goes to `progress` (bytes so far, total or -1).
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;
    platform::HttpDownload *startDownloadRequest(const QUrl &url, const QString &body,
                                                 qint64 bookid, ProgressHandler progress = {});
    platform::HttpDownload *downloadRequest() const { return m_download.get(); }
    void setDownloadProgressHandler(ProgressHandler progress);

    // The last answer of this service's request (status, headers, raw body).
    const platform::HttpResponse &lastResponse() const { return m_lastResponse; }

    // Runs one delegate call; false when the delegate did not answer it (its default body ran).
    static bool callAnswers(const std::function<void()> &call);

    // The road of refused sessions (not owned; null: none, owners hear code 3 at once).
    static void setSessionRenewal(ZVRSessionRenewal *renewal);
    static ZVRSessionRenewal *sessionRenewal();

    // Posted on the default notification centre (no object, on a later turn of the event loop)
    // when the web service answers a call again after a call it did not answer (no answer at
    // all, or a server error status): what waits for it (purchases paid meanwhile) may go on.
    static inline const QString AnswersAgainNotification = QStringLiteral("WebServiceAnswersAgain");
    // Test hook: forgets that a call went unanswered.
    static void resetAnswerWatch();

signals:
    // The call is over: its answer or failure was handed on (or went to nobody by the dispatch
    // rule). Not emitted while a refused session is being renewed, nor when the service went
    // inside its owner's call.
    void callEnded();

protected:
    // Whether this call's answer makes the program delete or overwrite what it keeps (a receipt,
    // notes, reviews, reading states, reading time). Such an answer is read the one way of
    // ZVRAnswerReading, whatever its status: a refusal with an HTTP error status below 500 goes
    // to requestFinished with its code, and an answer without a usable code to requestFailed (an
    // absence, code 10), never as a yes.
    virtual bool answerDecidesWhatIsKept() const { return false; }
    // Whether a refused session of this call goes to the renewal. The sign-in calls answer for
    // themselves (the renewal signs in through one of them).
    virtual bool renewsRefusedSession() const { return true; }

    virtual void requestFinished(const QJsonObject &json);
    virtual void requestFailed(const platform::HttpResponse &response);
    // Download: the answer's headers, and its end with an answer (any status: see
    // platform::HttpDownload). A transport failure goes to requestFailed.
    virtual void didReceiveResponseHeaders(const platform::HttpResponse &headers);
    virtual void downloadFinished(const platform::HttpResponse &response);

    // Hands `reply` to `owner` (when there is one) by `rule`.
    template <class Reply>
    void dispatchTo(ZVRServiceDelegate<Reply> *owner, const std::shared_ptr<Reply> &reply,
                    ZVRDispatchRule rule) const;
    // Reads a reply of class Reply from the answer and hands it to `owner` by `rule`.
    template <class Reply>
    void answerTo(ZVRServiceDelegate<Reply> *owner, const QJsonObject &json,
                  ZVRDispatchRule rule) const;
    // Hands a new Reply with error code 10 to `owner`'s requestDidFailed.
    template <class Reply> void failTo(ZVRServiceDelegate<Reply> *owner) const;

    // A refusal of the call in hand for its session (code 3) goes to the installed renewal, once
    // per call: `answered(renewed)` comes on a later turn of the event loop, unless the service
    // has started another call or dropped this one (forgetCall) meanwhile. False when the refusal
    // does not go there (the call carried no session, its refusal went there already, no
    // renewal is installed, or the call is a sign-in).
    bool askSessionRenewal(std::function<void(bool renewed)> answered);
    // Sends the call again after its session was renewed: `send` prepares and starts it as the
    // first time (the new session goes with it); its refusal does not go to the renewal again.
    void resendRenewed(const std::function<void()> &send);
    // The call in hand is dropped: a renewal it waits for no longer sends it again.
    void forgetCall();

private:
    void onRequestFinished(const platform::HttpResponse &response);
    void handleAnswer(const platform::HttpResponse &response);
    void handleDecidingAnswer(const platform::HttpResponse &response);
    void onDownloadFinished(const platform::HttpResponse &response);
    void logDropped(ZVRErrorCode code) const;
    // The answer watch: a call the web service did not answer, and one it answered.
    static void noteUnanswered();
    static void noteAnswered();
    // A new call begins (not a call sent again after a renewal): it carries `session` when it
    // carries one.
    void beginCall(bool sessionSent, const QString &session);
    // Hands a refused session of the JSON call in hand to the renewal; false when it does not
    // go there.
    bool renewRefusedSession(const QJsonObject &json);

    std::unique_ptr<platform::HttpCall> m_request;
    std::unique_ptr<platform::HttpDownload> m_download;
    ProgressHandler m_progress;
    platform::HttpResponse m_lastResponse;
    // The call in hand: the session its cookie carried (when it carried one), whether its
    // refusal went to the renewal already, and its number (a new call makes a late renewal
    // answer of the one before go nowhere).
    bool m_sessionSent = false;
    QString m_sentSession;
    bool m_renewalAsked = false;
    bool m_renewing = false; // the renewal has the call's refusal
    bool m_resending = false;
    quint64 m_call = 0;
};

// A service whose every call answers with one reply class: its owner is a
// ZVRServiceDelegate<Reply>. Answers become a Reply read from the answer's JSON and go to the
// owner by dispatchRule(); a transport failure becomes a new Reply with code 10 through
// requestDidFailed. A subclass adds only its start operations (and its rule when it is not
// EveryCode).
template <class Reply> class ZVRTypedService : public ZVRService {
public:
    using ReplyType = Reply;
    using Delegate = ZVRServiceDelegate<Reply>;
    using ZVRService::ZVRService;

    void setDelegate(Delegate *delegate) { m_delegate = delegate; }
    // The owner, or null when none was set or it is gone.
    Delegate *delegate() const { return m_delegate.get(); }

protected:
    virtual ZVRDispatchRule dispatchRule() const { return ZVRDispatchRule::EveryCode; }
    void requestFinished(const QJsonObject &json) override {
        answerTo(delegate(), json, dispatchRule());
    }
    void requestFailed(const platform::HttpResponse &) override { failTo(delegate()); }

private:
    platform::WeakDelegate<Delegate> m_delegate;
};

template <class Reply>
void ZVRService::dispatchTo(ZVRServiceDelegate<Reply> *owner, const std::shared_ptr<Reply> &reply,
                            ZVRDispatchRule rule) const {
    if (!owner)
        return;
    const ZVRErrorCode code = reply->errorCode;
    if (rule == ZVRDispatchRule::EveryCode) {
        if (code == ZVRErrorCode::Success)
            owner->requestDidSuccess(reply);
        else
            owner->requestDidFailed(reply);
    } else if (code == ZVRErrorCode::Success) {
        // The service may be gone after the call; only the owner is used afterwards, and only
        // when it did not answer (its default body touched nothing).
        if (!callAnswers([&] { owner->requestDidSuccess(reply); }))
            owner->requestDidFailed(reply);
    } else if (code == ZVRErrorCode::LoginExpired) {
        owner->requestDidFailed(reply);
    } else {
        logDropped(code);
    }
}

template <class Reply>
void ZVRService::answerTo(ZVRServiceDelegate<Reply> *owner, const QJsonObject &json,
                          ZVRDispatchRule rule) const {
    auto reply = std::make_shared<Reply>();
    reply->initWithJSONDictionary(json);
    dispatchTo(owner, reply, rule);
}

template <class Reply> void ZVRService::failTo(ZVRServiceDelegate<Reply> *owner) const {
    auto record = std::make_shared<Reply>();
    record->setErrorCode(ZVRErrorCode::RequestFailed);
    if (owner)
        owner->requestDidFailed(record);
}
