#pragma once

#include "Models/Requests/ZVRDownload.h"
#include "Services/ZVRService.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <optional>

class ZVRDownloadProgressDelegate;
class ZVRDownloadQueue;

// The server call of one book download ("/Download.svc/DownloadBook"). It posts the book's
// ZVRDownload record and lets the HTTP client stream the archive into "temp/<id>.zip.temp"
// (resuming a partial file left by an earlier attempt) and move it to "books/<id>/<id>.zip"
// once complete.
//
// The answer is judged by its Content-Type when its headers arrive: an archive
// ("application/zip;charset=utf-8" or "application/octet-stream") gets `errorCode` 0 and the
// size of the WHOLE archive is stored as the book's size (from Content-Range for a resumed
// answer); anything else is a refusal whose JSON record names the error code.
//
// The delegate hears `requestDidSuccess` with a ZVRDownload of code 0 when the archive lies
// complete in the book's folder, else `requestDidFailed` with a ZVRDownload carrying the code
// (the refusal's "errorCode", or 10 when there is no usable one: transport failures, time-outs,
// answers that are not a small JSON record), the receipt the request went with and the HTTP
// status of its answer (0 when none came). Both carry the book of the request that ended.
//
// A refusal of the session the download carried (code 3) takes the road of every call to the
// web service (ZVRSessionRenewal): one silent re-login, then the download starts once more with
// the new session (resuming what it had). When no new session can be had the delegate hears
// code 3 once the reader has been signed out and told; when the re-login did not reach the web
// service (still signed in), code 10, as any download the web service did not take.
class ZVRDownloadService : public ZVRTypedService<ZVRDownload> {
    Q_OBJECT
public:
    // Refusal answers larger than this are not read.
    static constexpr qint64 kMaxErrorAnswerBytes = 64 * 1024;
    // Book sizes are kept in megabytes of this many bytes.
    static constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

    using ZVRTypedService::ZVRTypedService;

    qint64 bookID = -1; // local id of the current download
    int errorCode = 0;  // judged from the current answer's headers

    // Builds the request of book `bookId` and adds it to `queue`, which starts it.
    void startDownload(qint64 bookId, ZVRDownloadQueue *queue,
                       ZVRDownloadProgressDelegate *progressDelegate);
    void startDownload(qint64 bookId, ZVRDownloadQueue *queue,
                       ZVRDownloadProgressDelegate *progressDelegate, const QString &receiptData);
    // Hands the progress receiver to the running request (null: none). The receiver must be a
    // QObject; it is not owned.
    void setDownloadProgressDelegate(ZVRDownloadProgressDelegate *progressDelegate);
    // The download in hand is given up (paused, stopped): a re-login it waits for does not start
    // it again. Its request is the queue's to cancel.
    void dropDownload();

    // Whether a Content-Type names the archive (compared as exact text).
    static bool isArchiveContentType(const QByteArray &contentType);
    // The size in bytes of the whole file an archive answer belongs to: the total of
    // Content-Range (or its first byte + Content-Length) for a 206, Content-Length for a 200;
    // -1 when the answer does not say; no value when its numbers are out of range.
    static std::optional<qint64> announcedTotalBytes(const platform::HttpResponse &headers);
    // The error code of an answer that is not the archive, read the one way of ZVRAnswerReading
    // (the verification of a receipt reads its answers alike): a refusal's code (a JSON object
    // of at most kMaxErrorAnswerBytes, below HTTP 500, with an integer code other than 0), else
    // 10 (an absence: no usable code, a code 0 without an archive, a server error status).
    static ZVRErrorCode errorCodeOfAnswer(const QByteArray &answer, int httpStatus);

protected:
    void didReceiveResponseHeaders(const platform::HttpResponse &headers) override;
    void downloadFinished(const platform::HttpResponse &response) override;
    void requestFailed(const platform::HttpResponse &response) override;

private:
    void start(qint64 bookId, ZVRDownloadQueue *queue, const QString &receiptData);
    // A refusal of the download's session: to the re-login; false when it does not go there.
    bool renewRefusedDownload(qint64 bookId);
    void reportProgress(qint64 received, qint64 total);
    void fail(qint64 bookId, ZVRErrorCode code, int httpStatus = 0);
    qint64 requestBookId() const;

    platform::WeakDelegate<ZVRDownloadProgressDelegate> m_progressDelegate;
    // The download in hand, to start it again after a re-login.
    QPointer<ZVRDownloadQueue> m_queue;
    QString m_receiptData;
};
