#pragma once

#include "Platform/net/HttpRequest.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

namespace platform {

// A resumable file download by POST of a JSON body (the web service's book downloads).
//
// The file grows in `partialPath`; when the answer is complete it is moved to
// `destinationPath` (replacing what was there). A partial file left by an earlier attempt is
// resumed: the request carries "Range: bytes=<size>-" and, when the earlier answer named a
// validator (ETag or Last-Modified, kept beside the partial file), "If-Range" with it.
//  - 206 whose Content-Range starts at the partial size: appended; its total is the file size.
//  - 200 to a ranged request: the whole file again; the partial file is truncated first.
//  - 416, or an empty 206, at the end of the file: the total of Content-Range decides; equal
//    to the partial size means the file is complete, otherwise the download starts over.
//  - A 206 for another offset starts over from the beginning (once).
//  - A 2xx answer that the file check refuses (an error record instead of the file) is
//    written to `destinationPath` as it is; the partial file stays for a later resume.
//  - Any other status: nothing is written; the body (up to 1 MB) comes back in `finished`.
// A transport failure or time-out (30 s without data unless set) keeps the partial file.
// Data is read only while the reply is open. Signals arrive on the main thread. `abort()` or
// destroying the download cancels it silently and keeps the partial file.
class HttpDownload : public HttpRequest {
    Q_OBJECT
public:
    // Decides from an answer's status and headers whether its body is the file.
    using FileCheck = std::function<bool(const HttpResponse &headers)>;

    HttpDownload(const QUrl &url, const QByteArray &body, const QString &destinationPath,
                 const QString &partialPath, QObject *parent = nullptr);
    ~HttpDownload() override;

    QString destinationPath() const { return m_destination; }
    QString partialPath() const { return m_partial; }

    void setFileCheck(FileCheck check);
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }
    QVariantMap userInfo() const { return m_userInfo; }

    void start();
    void abort();
    // After `finished`: whether the file now lies complete at the destination.
    bool isFileComplete() const { return m_complete; }
    // After `finished`: whether the answer went to the destination as a non-file record.
    bool isRecordAnswer() const { return m_mode == Mode::Record; }

    // The text of the validator file kept beside the partial file.
    static QString validatorPath(const QString &partialPath);

signals:
    // Status and headers of the answer whose body is about to arrive.
    void responseReceived(const platform::HttpResponse &headers);
    // Bytes of the whole file so far (the resumed part included) and its size (-1 unknown).
    void progress(qint64 received, qint64 total);
    void finished(const platform::HttpResponse &response);

private:
    enum class Mode { None, File, Record, Memory, Done };
    void send(bool ranged);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onTimeout() override;
    void restartFromScratch();
    void fail(HttpError error, const QString &message);
    void complete();
    void finishWith(HttpResponse response);
    void dropReply();
    HttpResponse headersOf(QNetworkReply *reply) const;

    QString m_destination;
    QString m_partial;
    FileCheck m_check;
    QVariantMap m_userInfo;

    bool m_timedOut = false;
    bool m_complete = false;
    bool m_restarted = false;
    Mode m_mode = Mode::None;
    qint64 m_offset = 0;  // bytes of the file before this answer's body
    qint64 m_total = -1;  // size of the whole file, when known
    qint64 m_written = 0; // bytes of this answer written
    HttpResponse m_answer;
    QFile m_file;
    QByteArray m_chunk; // read buffer, reused for every arrival
    QPointer<QNetworkReply> m_reply;
};

} // namespace platform
