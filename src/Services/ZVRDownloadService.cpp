/*
 * Sends one book's download request and turns its outcome into a ZVRDownload reply for the
 * delegate. start remembers the book, queue and receipt, builds the JSON record from the stored
 * book, and hands the HttpDownload to the queue or starts it directly. The response headers are
 * checked for a success status, an archive content type and a usable size, which is stored as
 * megabytes. downloadFinished reports success only when the file is complete and the headers
 * passed; otherwise it reads the refusal's error code. An expired login asks for a session renewal
 * and restarts with the same queue and receipt; every other failure goes through fail, which
 * carries the receipt and HTTP status back.
 */
#include "Services/ZVRDownloadService.h"

#include "Models/Requests/ZVRDownload.h"
#include "Models/ZVRBook.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpDownload.h"
#include "Services/ZVRAnswerReading.h"
#include "Services/ZVRDownloadProgressDelegate.h"
#include "Services/ZVRDownloadQueue.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRURLUtil.h"

#include <QFile>
#include <QFileInfo>

void ZVRDownloadService::startDownload(qint64 bookId, ZVRDownloadQueue *queue,
                                       ZVRDownloadProgressDelegate *progressDelegate) {
    setDownloadProgressDelegate(progressDelegate);
    // This form sends no receipt.
    start(bookId, queue, QString());
}

void ZVRDownloadService::startDownload(qint64 bookId, ZVRDownloadQueue *queue,
                                       ZVRDownloadProgressDelegate *progressDelegate,
                                       const QString &receiptData) {
    setDownloadProgressDelegate(progressDelegate);
    start(bookId, queue, receiptData);
}

void ZVRDownloadService::setDownloadProgressDelegate(
    ZVRDownloadProgressDelegate *progressDelegate) {
    m_progressDelegate = progressDelegate;
    // A receiver that is not a QObject is dropped with a log line; null is taken silently as "no
    // receiver".
    if (progressDelegate && !m_progressDelegate.isQObject()) {
        ZVRLOG(QStringLiteral("download progress receiver ignored: it is not a QObject"));
        m_progressDelegate = nullptr;
    }
}

void ZVRDownloadService::start(qint64 bookId, ZVRDownloadQueue *queue, const QString &receiptData) {
    // Book, queue and receipt are kept so the renewal path can call start again with the same
    // arguments.
    bookID = bookId;
    // Reset because didReceiveResponseHeaders sets it anew for each answer.
    errorCode = 0;
    m_queue = queue;
    m_receiptData = receiptData;
    const auto book = ZVRDBAction::sharedDBAction().queryBookByID(bookId);

    ZVRDownload record;
    record.bookId = bookId;
    if (book) {
        record.sourceId = QString::number(book->bookServerId);
        record.type = book->bookType;
    } else {
        // An unknown local id still sends a request, with source id "0" and the record's type left
        // as built.
        record.sourceId = QStringLiteral("0");
    }
    record.receiptData = receiptData;
    fillDeviceFields(record);
    // A partial file resumes only for the book and type it was started for.
    ZVRFileManager::claimBookTempPartFile(
        bookId, QStringLiteral("%1:%2").arg(record.sourceId).arg(record.type));
    const QString json = record.getJSONString();
    ZVRDEBUG(QStringLiteral("download request: %1").arg(json));

    platform::HttpDownload *download = startDownloadRequest(
        QUrl(ZVRURLUtil::getDownloadUrl()), json, bookId,
        [this](qint64 received, qint64 total) { reportProgress(received, total); });
    // The same content-type test as didReceiveResponseHeaders, given to the download as its file
    // check.
    download->setFileCheck([](const platform::HttpResponse &headers) {
        return isArchiveContentType(headers.header("Content-Type"));
    });
    // Through the queue, the manager can find the download by book and cancel it.
    if (queue)
        queue->addOperation(download);
    else
        download->start();
}

void ZVRDownloadService::reportProgress(qint64 received, qint64 total) {
    if (ZVRDownloadProgressDelegate *d = m_progressDelegate.get())
        d->setProgress(requestBookId(), received, total > 0 ? total : -1);
}

bool ZVRDownloadService::isArchiveContentType(const QByteArray &contentType) {
    // These are exact, case-sensitive byte matches: "application/zip; charset=utf-8" (with a
    // space) or plain "application/zip" fails.
    return contentType == "application/zip;charset=utf-8" ||
           contentType == "application/octet-stream";
}

std::optional<qint64>
ZVRDownloadService::announcedTotalBytes(const platform::HttpResponse &headers) {
    return platform::announcedFileSize(headers);
}

ZVRErrorCode ZVRDownloadService::errorCodeOfAnswer(const QByteArray &answer, int httpStatus) {
    // A body over the limit is not parsed and counts as a general request failure.
    if (answer.size() > kMaxErrorAnswerBytes)
        return ZVRErrorCode::RequestFailed;
    const ZVRAnswerReading reading = ZVRAnswerReading::of(httpStatus, answer);
    // Only an answer classified as a refusal keeps its own code; anything else becomes
    // RequestFailed.
    return reading.isRefusal() ? ZVRErrorCode(reading.code) : ZVRErrorCode::RequestFailed;
}

qint64 ZVRDownloadService::requestBookId() const {
    const qint64 id = ZVRDownloadQueue::bookIdOf(downloadRequest());
    // The request's own "bookID" wins; the stored bookID is used when there is no current request
    // or it carries none.
    return id >= 0 ? id : bookID;
}

void ZVRDownloadService::didReceiveResponseHeaders(const platform::HttpResponse &headers) {
    const QByteArray contentType = headers.header("Content-Type");
    if (!headers.isSuccessStatus() || !isArchiveContentType(contentType)) {
        // Marking 1 makes downloadFinished treat the answer as a refusal even if a file was
        // written.
        errorCode = 1;
        ZVRLOG(QStringLiteral("download of book %1 refused: status %2, Content-Type %3")
                   .arg(requestBookId())
                   .arg(headers.status)
                   .arg(QString::fromLatin1(contentType)));
        return;
    }
    const std::optional<qint64> total = announcedTotalBytes(headers);
    if (!total) {
        // Sizes beyond 64 bits, or a start and length that overflow: nothing to check the
        // finished file against, and nothing to store as its size.
        errorCode = 1;
        ZVRLOG(QStringLiteral("download of book %1 refused: its size headers are out of range")
                   .arg(requestBookId()));
        return;
    }
    // Set explicitly, so a later good answer clears an earlier mark.
    errorCode = 0;
    // The whole archive's size, so the finished file can be checked byte for byte; 0 when the
    // answer does not say.
    ZVRDBAction::sharedDBAction().updateBookSize(
        requestBookId(), *total > 0 ? double(*total) / kBytesPerMegabyte : 0.0);
}

void ZVRDownloadService::downloadFinished(const platform::HttpResponse &response) {
    platform::HttpDownload *download = downloadRequest();
    const qint64 bookId = requestBookId();
    // Success needs both a complete file and headers that passed; its reply carries no receipt.
    if (download && download->isFileComplete() && errorCode == 0) {
        auto reply = std::make_shared<ZVRDownload>();
        reply->bookId = bookId;
        reply->setErrorCode(ZVRErrorCode::Success);
        // Without a delegate, the result is dropped.
        if (Delegate *d = delegate())
            d->requestDidSuccess(reply);
        return;
    }
    // A refusal: its record went to the book's "<id>.zip" (a 2xx answer) or came back with the
    // answer (any other status). Only a small record is read.
    ZVRErrorCode code = ZVRErrorCode::RequestFailed;
    if (download && download->isRecordAnswer()) {
        QFile file(download->destinationPath());
        // The size is checked before opening, so an oversized file is never read; a file that
        // fails either check leaves RequestFailed.
        if (file.size() <= kMaxErrorAnswerBytes && file.open(QIODevice::ReadOnly))
            code = errorCodeOfAnswer(file.readAll(), response.status);
    } else {
        code = errorCodeOfAnswer(response.body, response.status);
    }
    ZVRLOG(QStringLiteral("download of book %1 failed with status %2, error code %3")
               .arg(bookId)
               .arg(response.status)
               .arg(int(code)));
    // Only an expired login is retried, and only when askSessionRenewal takes the request;
    // otherwise it fails below with the HTTP status.
    if (code == ZVRErrorCode::LoginExpired && renewRefusedDownload(bookId))
        return;
    fail(bookId, code, response.status);
}

bool ZVRDownloadService::renewRefusedDownload(qint64 bookId) {
    // The callback runs once the renewal outcome is known, after downloadFinished has returned.
    return askSessionRenewal([this, bookId](bool renewed) {
        if (renewed) {
            ZVRLOG(QStringLiteral("download of book %1 starts again with the renewed session")
                       .arg(bookId));
            // The restart reuses the queue and receipt kept by the first start, so the new request
            // is queued and cancellable like the first.
            resendRenewed([&] { start(bookId, m_queue, m_receiptData); });
            return;
        }
        // Signed out (and told so): the lapsed sign-in. Still signed in: the re-login did not
        // reach the web service, which is what the download meets too.
        const bool signedOut =
            platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID")).isEmpty();
        fail(bookId, signedOut ? ZVRErrorCode::LoginExpired : ZVRErrorCode::RequestFailed);
    });
}

void ZVRDownloadService::dropDownload() {
    // The manager calls this when it pauses or stops a book, including one waiting for a session
    // renewal.
    forgetCall();
}

void ZVRDownloadService::requestFailed(const platform::HttpResponse &response) {
    ZVRLOG(QStringLiteral("download of book %1 broke off: %2 %3")
               .arg(requestBookId())
               .arg(platform::httpErrorName(response.error), response.errorString));
    // A transport break always becomes RequestFailed, sent without an HTTP status.
    fail(requestBookId(), ZVRErrorCode::RequestFailed);
}

void ZVRDownloadService::fail(qint64 bookId, ZVRErrorCode code, int httpStatus) {
    auto reply = std::make_shared<ZVRDownload>();
    reply->bookId = bookId;
    reply->setErrorCode(code);
    // Receipt and status go back so the manager can pass them to ZVRIAPManager::downloadFailed.
    reply->receiptData = m_receiptData;
    reply->httpStatus = httpStatus;
    if (Delegate *d = delegate())
        d->requestDidFailed(reply);
}
