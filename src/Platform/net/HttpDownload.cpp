/*
 * Runs one resumable download through a fixed path: `send` asks (ranged when a partial file
 * exists), `onMetaData` reads the first status and headers and picks a Mode that says where the
 * body goes, `onReadyRead` writes to the partial or destination file or buffers into memory, and
 * `onFinished` checks the outcome. Every end passes through `finishWith`, which stops the timer,
 * drops the reply and emits `finished` once. `restartFromScratch` may replace the reply in
 * mid-flight, once per download, so handlers re-read `m_reply` after any call that can restart.
 * The partial file and its validator file persist across attempts and are removed only on restart
 * or after a successful move.
 */
#include "Platform/net/HttpDownload.h"

#include "Platform/net/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace platform {

namespace {
// Most of a non-file answer's body that is kept (1 MiB); the rest is read and discarded.
constexpr qint64 kMemoryCap = 1024 * 1024;
// Size of the reused read buffer in bytes.
constexpr qint64 kChunkSize = 256 * 1024;

} // namespace

HttpDownload::HttpDownload(const QUrl &url, const QByteArray &body, const QString &destinationPath,
                           const QString &partialPath, QObject *parent)
    : HttpRequest(url, body, HttpClient::kDownloadTimeoutMs, parent),
      m_destination(destinationPath), m_partial(partialPath) {}

HttpDownload::~HttpDownload() {
    // Cancels without emitting `finished` and keeps the partial file for a later resume.
    abort();
}

QString HttpDownload::validatorPath(const QString &partialPath) {
    return partialPath + QStringLiteral(".validator");
}

void HttpDownload::setFileCheck(FileCheck check) {
    m_check = std::move(check);
}

void HttpDownload::start() {
    // A second start does nothing; a refused URL fails on the next event-loop turn, after `start`
    // has returned.
    if (!begin())
        return;
    if (!allowedOrRefuse(QStringLiteral("download"),
                         [this] { fail(HttpError::Refused, QStringLiteral("URL not allowed")); }))
        return;
    // Both directories must exist before the partial file is opened here or the finished file is
    // renamed into place.
    QDir().mkpath(QFileInfo(m_partial).absolutePath());
    QDir().mkpath(QFileInfo(m_destination).absolutePath());
    send(true);
}

void HttpDownload::send(bool ranged) {
    // Per-answer state is reset here because a restart sends again on the same object.
    m_mode = Mode::None;
    m_written = 0;
    m_total = -1;
    m_answer = HttpResponse();
    m_offset = 0;
    const QFileInfo partial(m_partial);
    // Only a ranged attempt resumes: restartFromScratch sends with `ranged` false after deleting
    // the partial file.
    if (ranged && partial.exists())
        m_offset = partial.size();

    // Byte offsets must mean bytes of the file, never of a compressed transfer.
    HttpHeaders extra{{"Accept-Encoding", "identity"}};
    if (m_offset > 0) {
        // A 5000-byte partial file asks for "bytes=5000-", everything from that byte on.
        extra.append({"Range", QByteArray("bytes=") + QByteArray::number(m_offset) + "-"});
        QFile validator(validatorPath(m_partial));
        if (validator.open(QIODevice::ReadOnly)) {
            const QByteArray value = validator.readAll().trimmed();
            // Without a stored validator the range is asked unconditionally, so a changed file can
            // only be noticed by the Content-Range check.
            if (!value.isEmpty())
                extra.append({"If-Range", value});
        }
    }
    m_reply = post(extra);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
}

// A missing status attribute reads as 0.
HttpResponse HttpDownload::headersOf(QNetworkReply *reply) const {
    HttpResponse r;
    r.url = url();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.headers = reply->rawHeaderPairs();
    return r;
}

void HttpDownload::onMetaData() {
    QNetworkReply *reply = m_reply;
    // Mode stays None until a status is known, so this runs once per answer; later metadata
    // changes are ignored.
    if (!reply || m_mode != Mode::None)
        return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Metadata may change before any status has arrived; the next signal tries again.
    if (!statusValue.isValid())
        return;
    m_answer = headersOf(reply);
    const int status = m_answer.status;
    const ContentRange range = parseContentRange(m_answer.header("Content-Range"));
    const bool emptyBody = m_answer.header("Content-Length").trimmed() == "0";

    if (status == 416 || (status == 206 && (range.unsatisfied || emptyBody))) {
        // Asked from the end of the file: the total says whether it is all there.
        if (m_offset > 0 && range.valid && range.total == m_offset) {
            m_total = m_offset;
            m_mode = Mode::Done;
            return;
        }
        restartFromScratch();
        return;
    }
    if (status >= 200 && status < 300) {
        // The check runs on every 2xx before the range logic, so a refused answer goes to the
        // destination even when it came as a 206, and the partial file is not touched.
        if (m_check && !m_check(m_answer)) {
            m_file.setFileName(m_destination);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                fail(HttpError::File, m_file.errorString());
                return;
            }
            m_mode = Mode::Record;
            emit responseReceived(m_answer);
            return;
        }
        if (status == 206) {
            // "bytes a-b/*": the file ends where this answer's body ends. Numbers that do not
            // fit or do not add up are no ground to append on: start over.
            const std::optional<qint64> total = announcedFileSize(m_answer);
            // A 206 starting elsewhere cannot be appended: with a 5000-byte partial, "bytes
            // 5000-9999/10000" appends and gives a total of 10000, while "bytes 0-9999/10000"
            // starts over.
            if (!range.valid || range.first != m_offset || !total) {
                restartFromScratch();
                return;
            }
            m_file.setFileName(m_partial);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                fail(HttpError::File, m_file.errorString());
                return;
            }
            m_total = *total;
        } else {
            // The whole file: whatever was there before is not part of it.
            m_offset = 0;
            m_file.setFileName(m_partial);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                fail(HttpError::File, m_file.errorString());
                return;
            }
            m_total = announcedFileSize(m_answer).value_or(-1);
            // ETag is preferred as the If-Range validator; without either header a stale validator
            // file is removed so it cannot pair with the new partial file.
            QByteArray validator = m_answer.header("ETag");
            if (validator.isEmpty())
                validator = m_answer.header("Last-Modified");
            QFile file(validatorPath(m_partial));
            if (validator.isEmpty())
                file.remove();
            else if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(validator);
        }
        m_mode = Mode::File;
        emit responseReceived(m_answer);
        // A receiver of responseReceived may have aborted the download, in which case no progress
        // follows.
        if (m_running)
            emit progress(m_offset, m_total);
        return;
    }
    // Any status outside 2xx, including a 3xx that is not followed, is kept as an answer body in
    // memory.
    m_mode = Mode::Memory;
    emit responseReceived(m_answer);
}

void HttpDownload::onReadyRead() {
    // readyRead can arrive before metaDataChanged was handled; the mode must be chosen before any
    // byte is read.
    if (m_mode == Mode::None)
        onMetaData();
    // Read again after onMetaData, which may have failed or replaced the reply with a new one.
    QNetworkReply *reply = m_reply;
    if (!reply || !reply->isOpen() || !m_running)
        return;
    switch (m_mode) {
    case Mode::File:
    case Mode::Record: {
        // Through one reused buffer: a fresh allocation for every arrival costs more than the
        // copy itself at loopback speeds.
        if (m_chunk.isEmpty())
            m_chunk.resize(kChunkSize);
        qint64 arrived = 0;
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(m_chunk.data(), m_chunk.size());
            // A read error or nothing read ends the loop; what was read so far still counts.
            if (n <= 0)
                break;
            if (m_file.write(m_chunk.constData(), n) != n) {
                fail(HttpError::File, m_file.errorString());
                return;
            }
            arrived += n;
        }
        if (arrived == 0)
            return;
        m_written += arrived;
        // Record answers are not the file, so they report no progress.
        if (m_mode == Mode::File)
            emit progress(m_offset + m_written, m_total);
        break;
    }
    case Mode::Memory: {
        // Read in full even past the cap so the reply's buffer empties: with 1,048,000 bytes kept
        // and 10,000 arriving, only 576 are appended.
        const QByteArray data = reply->readAll();
        if (m_answer.body.size() < kMemoryCap)
            m_answer.body.append(data.left(kMemoryCap - m_answer.body.size()));
        break;
    }
    case Mode::None:
    case Mode::Done:
        // Bodies of Done answers and unclassified answers are drained and dropped.
        reply->readAll();
        break;
    }
}

void HttpDownload::onTimeout() {
    if (!m_running || !m_reply)
        return;
    // Set before abort so that, when the cancelled reply finishes, onFinished reports a time-out
    // instead of an abort.
    m_timedOut = true;
    m_reply->abort();
}

void HttpDownload::onFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply || !m_running)
        return;
    if (m_timedOut) {
        fail(HttpError::Timeout, QStringLiteral("no data within %1 ms").arg(effectiveTimeout()));
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // A reply counts as answered when a status arrived and the only error restates that status;
    // transport failures are classified instead.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                          (error == QNetworkReply::NoError || isHttpStatusError(error));
    if (!answered) {
        fail(classify(error), reply->errorString());
        return;
    }
    // Drains bytes still buffered and, if no metadata was handled yet, chooses the mode.
    onReadyRead();
    if (!m_running || m_reply != reply)
        return; // failed while writing, or started over
    switch (m_mode) {
    case Mode::File: {
        m_file.close();
        const qint64 size = m_offset + m_written;
        // A file known to be 10000 bytes that ends at 5000 + 4000 = 9000 fails and keeps the
        // partial for a resume; an unknown total is not checked.
        if (m_total >= 0 && size != m_total) {
            fail(HttpError::Connection,
                 QStringLiteral("incomplete file: %1 of %2 bytes").arg(size).arg(m_total));
            return;
        }
        complete();
        return;
    }
    case Mode::Done:
        complete();
        return;
    case Mode::Record:
        m_file.close();
        // Only status and headers come back; the record's body is in the destination file.
        finishWith(m_answer);
        return;
    case Mode::Memory:
    case Mode::None:
        finishWith(m_answer);
        return;
    }
}

void HttpDownload::restartFromScratch() {
    // The old reply goes first so none of its remaining signals reach this download.
    dropReply();
    // A second mismatch after a fresh, unranged request means resuming against this server cannot
    // be relied on.
    if (m_restarted) {
        fail(HttpError::Connection, QStringLiteral("the server does not resume consistently"));
        return;
    }
    m_restarted = true;
    if (m_file.isOpen())
        m_file.close();
    // Partial and validator are removed so the new request is not ranged and no old If-Range
    // travels with it.
    QFile::remove(m_partial);
    QFile::remove(validatorPath(m_partial));
    send(false);
}

void HttpDownload::complete() {
    if (m_file.isOpen())
        m_file.close();
    // QFile::rename does not overwrite an existing file, so the old destination is removed first.
    QFile::remove(m_destination);
    if (!QFile::rename(m_partial, m_destination)) {
        fail(HttpError::File, QStringLiteral("cannot move the finished file into place"));
        return;
    }
    // The validator goes only after the move, so a failed rename leaves a resumable pair.
    QFile::remove(validatorPath(m_partial));
    m_complete = true;
    // Progress reports the size of the file as it now lies at the destination, which covers the
    // Done case where no body was written.
    const qint64 size = QFileInfo(m_destination).size();
    emit progress(size, size);
    finishWith(m_answer);
}

void HttpDownload::fail(HttpError error, const QString &message) {
    if (m_file.isOpen())
        m_file.close();
    HttpResponse response = m_answer;
    response.url = url();
    response.error = error;
    response.errorString = message;
    // File errors keep status and body so the caller can see which answer could not be written;
    // transport failures clear them.
    if (error != HttpError::File) {
        response.status = 0;
        response.body.clear();
    }
    finishWith(response);
}

void HttpDownload::finishWith(HttpResponse response) {
    m_timer.stop();
    // Running is cleared first so late signals and the pending timer are ignored.
    m_running = false;
    dropReply();
    response.url = url();
    HttpClient::shared().reportOutcome(url(), response.error);
    emit finished(response); // last: the receiver may destroy this download
}

void HttpDownload::dropReply() {
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        // Removes every connection from the reply to this download, including the timer-restart
        // handlers set up in HttpRequest::send.
        reply->disconnect(this);
        // Possibly inside one of the reply's own signals: abort it on the next turn.
        if (reply->isRunning())
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        // The manager does not delete replies itself, so this is their only release.
        reply->deleteLater();
    }
}

void HttpDownload::abort() {
    // Unlike finishWith, reports no outcome and emits nothing.
    m_timer.stop();
    m_running = false;
    dropReply();
    if (m_file.isOpen())
        m_file.close();
}

} // namespace platform
