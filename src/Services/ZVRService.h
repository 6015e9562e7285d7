#pragma once

#include "Platform/net/HttpResponse.h"
#include "Services/ZVRServiceDelegate.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class ZVRRequest;

namespace platform {
class HttpCall;
class HttpDownload;
} // namespace platform

// Base of every call to the web service. A subclass's start operation fills its request
// record (device fields included), prepares the POST with `initRequest`, adds the session
// cookie unless the call goes without one, and starts it with `startAsynRequest`. The answer
// comes back on the main thread:
//  - `requestFinished` with the body as a JSON object, when the status is 2xx and the body
//    is a JSON object;
//  - `requestFailed` otherwise (no answer, time-out, another status, a body that is not a
//    JSON object). Services answer such failures with error code 10.
// Destroying a service cancels its request; no delegate call follows. A delegate may destroy
// the service from inside a delegate call.
class ZVRService : public QObject {
    Q_OBJECT
public:
    static constexpr double kRequestTimeout = 15.0;  // seconds
    static constexpr double kDownloadTimeout = 30.0; // seconds

    explicit ZVRService(QObject *parent = nullptr);
    ~ZVRService() override;

    void setDelegate(ZVRServiceDelegate *delegate);
    // The delegate, or null when none was set or it is gone.
    ZVRServiceDelegate *delegate() const;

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

    // Called by the delegate's default operations (see ZVRServiceDelegate).
    static void noteUnansweredDelegateCall();

protected:
    virtual void requestFinished(const QJsonObject &json);
    virtual void requestFailed(const platform::HttpResponse &response);
    // Download: the answer's headers, and its end with an answer (any status: see
    // platform::HttpDownload). A transport failure goes to requestFailed.
    virtual void didReceiveResponseHeaders(const platform::HttpResponse &headers);
    virtual void downloadFinished(const platform::HttpResponse &response);

    // Dispatch rule 1: code 0 to requestDidSuccess, any other code to requestDidFailed.
    void dispatchReply(const std::shared_ptr<ZVRRequest> &reply);
    // Dispatch rule 2 (calls that pass on only a lapsed login): code 0 to requestDidSuccess
    // (requestDidFailed when the delegate does not answer requestDidSuccess), code 3 to
    // requestDidFailed, any other code to nobody.
    void dispatchReplyPassingOnlyLoginExpiry(const std::shared_ptr<ZVRRequest> &reply);
    // Sets error code 10 on the record and hands it to requestDidFailed.
    void dispatchTransportFailure(const std::shared_ptr<ZVRRequest> &record);

private:
    void onRequestFinished(const platform::HttpResponse &response);
    void onDownloadFinished(const platform::HttpResponse &response);

    ZVRServiceDelegate *m_delegate = nullptr;
    std::weak_ptr<int> m_delegateToken;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    std::unique_ptr<platform::HttpCall> m_request;
    std::unique_ptr<platform::HttpDownload> m_download;
    ProgressHandler m_progress;
    platform::HttpResponse m_lastResponse;
};
