// Downloads a 200 MB book archive from the loopback web service through the download manager
// and with curl in the same run, and measures what a resume after an interruption at half fetches.

#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/net/HttpDownload.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRDownloadService.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRURLUtil.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {
constexpr qint64 kLocalId = 1;
constexpr qint64 kServerId = 1001;
constexpr int kRounds = 5;

// Sorts a copy and returns the element at index size/2, so for the five rounds here it is the
// third smallest, and for an even count the upper of the two middle values; callers always pass
// kRounds entries.
qint64 median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Streams the file through QCryptographicHash::addData and returns the hex digest, or an empty
// array when the file cannot be opened.
QByteArray md5Of(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return hash.result().toHex();
}

// The finished archive: the save folder of the local book id plus "<id>.zip", which is where the
// size and digest checks look.
QString archivePath() {
    return ZVRFileManager::getBookSavePath(kLocalId) + QStringLiteral("/%1.zip").arg(kLocalId);
}
// The partial file in the temporary folder that an interrupted download leaves and a resume
// extends; forgetDownload also removes its ".validator" companion.
QString partialPath() {
    return ZVRFileManager::getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(kLocalId);
}

// Filled by runDownload only for the resumed attempt: status from responseReceived, offset from
// the first progress report (-1 until one arrives), last from the latest one, so last - offset is
// what that answer delivered.
struct Answer {
    int status = 0;
    qint64 offset = -1; // bytes of the file before this answer's body
    qint64 last = 0;    // bytes of the file when the answer ended
};

// Runs the manager on book 1 until it is downloaded or failed; returns the final state.
int runDownload(QObject &observer, Answer *answer = nullptr) {
    // The handler is registered before startDownloadBook so that no status change of this start is
    // missed; statuses other than 4 and 7 leave the loop running, and main treats 4 as downloaded
    // and 7 as the failure after an interruption.
    QEventLoop loop;
    int state = 0;
    ZVREventManager::Register(
        &observer,
        [&](const platform::Notification &n) {
            const int s = n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt();
            if (s == 4 || s == 7) {
                state = s;
                loop.quit();
            }
        },
        ZVREventManager::BookDownloadStatusDidChangedNotification);
    // A ten-minute cap (600000 ms): if neither status arrives, the loop quits with state still 0,
    // which every caller reports as a failure.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    ZVRDownloadManager::share().startDownloadBook(kLocalId);
    if (answer) {
        // The HttpDownload is taken after startDownloadBook and its signals are connected before
        // loop.exec, with the observer as context so the connections are tied to its lifetime.
        platform::HttpDownload *d =
            ZVRDownloadManager::share().downloadService()->downloadRequest();
        QObject::connect(d, &platform::HttpDownload::responseReceived, &observer,
                         [answer](const platform::HttpResponse &h) { answer->status = h.status; });
        QObject::connect(d, &platform::HttpDownload::progress, &observer,
                         [answer](qint64 received, qint64) {
                             // Only the first report sets offset; every later one moves last
                             // forward.
                             if (answer->offset < 0)
                                 answer->offset = received;
                             answer->last = received;
                         });
    }
    loop.exec();
    // Dropping the handler keeps a later runDownload from quitting on notifications meant for this
    // one.
    ZVREventManager::Unregister(&observer);
    return state;
}

// Removes the archive, the partial file and its validator and sets the book's stored download
// state to 1, so the next start fetches the whole archive instead of resuming or finding it done.
void forgetDownload() {
    QFile::remove(archivePath());
    QFile::remove(partialPath());
    QFile::remove(partialPath() + QStringLiteral(".validator"));
    ZVRDBAction::sharedDBAction().updateBookDownloadState(kLocalId, 1);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    zvrtest::TestEnvironment env;
    platform::setLoggingEnabled(false);
    ZVRDBAction::sharedDBAction().startMergeData();

    // A 200 MB archive of incompressible data.
    const QString source = env.root() + QStringLiteral("/bench-archive.zip");
    {
        // A 100 MiB buffer filled twice from a seeded generator gives two stored entries of
        // different, incompressible data, about 200 MB in all; the seed makes every run build the
        // same archive, and size/4 quint32 values cover the buffer exactly.
        QByteArray data(100 * 1024 * 1024, Qt::Uninitialized);
        zvrtest::ZipBuilder zip;
        QRandomGenerator rng(7);
        rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        zip.addFile(QStringLiteral("1zh.epub"), data, zvrtest::ZipBuilder::Method::Stored);
        rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        zip.addFile(QStringLiteral("1en.epub"), data, zvrtest::ZipBuilder::Method::Stored);
        if (!zip.writeTo(source)) {
            std::fprintf(stderr, "cannot write the archive: %s\n", qPrintable(zip.errorString()));
            return 1;
        }
    }
    // The real file size, zip headers included, is what every size check, rate and missing-byte
    // count uses.
    const qint64 size = QFileInfo(source).size();
    const QByteArray sourceMd5 = md5Of(source);

    LoopbackServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback web service\n");
        return 1;
    }
    // The host override points the manager's service URLs at the loopback web service.
    ZVRURLUtil::setHostOverride(server.baseUrl());
    zvrtest::ServerBook serverBook;
    serverBook.id = kServerId;
    serverBook.title = QStringLiteral("基准");
    serverBook.englishTitle = QStringLiteral("Benchmark");
    server.addBook(serverBook);
    server.setBookArchiveFile(kServerId, source);

    ZVRBook book;
    book.bookId = kLocalId;
    book.bookServerId = kServerId;
    book.bookType = 1;
    ZVRDBAction::sharedDBAction().saveBook(book);

    // The curl baseline repeats the manager's request: the same download URL and a compact JSON
    // body with sourceId, type 1 and the device token.
    const QString url = ZVRURLUtil::getDownloadUrl();
    const QByteArray body =
        QJsonDocument(QJsonObject{{"sourceId", QString::number(kServerId)},
                                  {"type", 1},
                                  {"deviceToken", ZVRService::getDeviceToken()}})
            .toJson(QJsonDocument::Compact);
    const QString curlOut = env.root() + QStringLiteral("/curl-out.zip");

    QObject observer;
    QList<qint64> managerMs, curlMs;
    for (int round = 0; round < kRounds; ++round) {
        // curl: one POST, the answer written to a file.
        QFile::remove(curlOut);
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        // --data-binary sends the body unchanged and makes the request a POST; -s silences
        // progress, -o writes the answer to the file.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), curlOut, QStringLiteral("-H"),
                    QStringLiteral("Content-Type: application/json; charset=utf-8"),
                    QStringLiteral("--data-binary"), QString::fromUtf8(body), url});
        // The round aborts if curl does not finish within ten minutes, exits non-zero or writes a
        // file of a different size than the source.
        if (!curl.waitForFinished(600000) || curl.exitCode() != 0 ||
            QFileInfo(curlOut).size() != size) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlMs.append(timer.elapsed());

        // The download manager: request, stream to the partial file, move into place, check.
        forgetDownload();
        timer.restart();
        const int state = runDownload(observer);
        managerMs.append(timer.elapsed());
        // Success needs status 4 and an archive of the full size; the digest is checked once,
        // after the last round.
        if (state != 4 || QFileInfo(archivePath()).size() != size) {
            std::fprintf(stderr, "the download manager failed (state %d)\n", state);
            return 1;
        }
        std::printf("round %d: manager %lld ms, curl %lld ms\n", round + 1,
                    static_cast<long long>(managerMs.last()),
                    static_cast<long long>(curlMs.last()));
    }
    if (md5Of(archivePath()) != sourceMd5) {
        std::fprintf(stderr, "the downloaded archive differs from the source\n");
        return 1;
    }
    // Best times are clamped to at least 1 ms so the rates never divide by zero; e.g. 200 MiB in
    // 400 ms gives 500 MB/s.
    const qint64 bestManager =
        std::max<qint64>(1, *std::min_element(managerMs.begin(), managerMs.end()));
    const qint64 bestCurl = std::max<qint64>(1, *std::min_element(curlMs.begin(), curlMs.end()));
    const double mb = double(size) / (1024.0 * 1024.0);
    const double managerRate = mb / (double(bestManager) / 1000.0);
    const double curlRate = mb / (double(bestCurl) / 1000.0);
    std::printf("archive: %lld bytes (%.1f MB), best of %d rounds\n", static_cast<long long>(size),
                mb, kRounds);
    std::printf("download manager: %lld ms, %.0f MB/s\n", static_cast<long long>(bestManager),
                managerRate);
    std::printf("curl:             %lld ms, %.0f MB/s\n", static_cast<long long>(bestCurl),
                curlRate);
    // Both ratios point the same way: manager rate over curl rate, and curl time over manager time
    // for the medians, so a value above 1 means the manager was faster.
    std::printf("throughput ratio (manager / curl): %.2f (target >= 0.9); of the medians "
                "(%lld ms, %lld ms): %.2f\n",
                managerRate / curlRate, static_cast<long long>(median(managerMs)),
                static_cast<long long>(median(curlMs)),
                double(median(curlMs)) / double(std::max<qint64>(1, median(managerMs))));

    // Resume: the connection drops at half; the next start must fetch only the missing half.
    forgetDownload();
    // The injected fault drops the connection after size/2 bytes of body, and this first attempt
    // must end with status 7.
    server.inject(LoopbackServer::DownloadPath, Fault::dropMidBody(size / 2));
    if (runDownload(observer) != 7) {
        std::fprintf(stderr, "the interrupted download did not fail\n");
        return 1;
    }
    // kept is what survived in the partial file; a resume that fetches only the rest delivers
    // exactly size - kept bytes.
    const qint64 kept = QFileInfo(partialPath()).size();
    // Clearing the recorded requests makes lastRequest return the resume's request, whose Range
    // header is printed.
    server.clearRequests();
    QElapsedTimer timer;
    timer.start();
    Answer answer;
    const int state = runDownload(observer, &answer);
    const qint64 resumeMs = timer.elapsed();
    const QByteArray range = server.lastRequest(LoopbackServer::DownloadPath).header("Range");
    // Bytes that arrived in the resumed answer (its body), counted as they were written.
    const qint64 fetched = answer.last - answer.offset;
    const bool whole = state == 4 && md5Of(archivePath()) == sourceMd5;
    std::printf(
        "resume after an interruption at %lld bytes: request \"Range: %s\", answer %d, "
        "fetched %lld bytes, missing %lld bytes (%.1f%% of the archive), %lld ms, archive %s\n",
        static_cast<long long>(kept), range.constData(), answer.status,
        static_cast<long long>(fetched), static_cast<long long>(size - kept),
        100.0 * double(fetched) / double(size), static_cast<long long>(resumeMs),
        whole ? "identical" : "DIFFERENT");
    ZVRDownloadManager::reset();
    // Exit code 0 only if the archive matches the source and the resumed answer carried exactly
    // the missing bytes, e.g. kept = size/2 requires fetched = size - size/2.
    return whole && fetched == size - kept ? 0 : 1;
}
