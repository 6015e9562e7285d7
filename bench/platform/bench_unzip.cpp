// Unpacking a downloaded book (the archive and both edition archives in it) with
// ZVRFileManager::unzipBook, against the `unzip` command doing the same three extractions,
// measured in the same run. Prints the best of several rounds and the ratio.
#include "Platform/Log.h"
#include "Utils/ZVRFileManager.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

namespace {

// An edition of `chapters` chapters of about 30 KB of mixed text, plus a few images.
QByteArray edition(int chapters, const QString &lang) {
    // An EPUB-like zip built in memory: a stored mimetype first, a container file, the chapters,
    // then five 200 KB random images stored uncompressed; the fixed seed gives both editions the
    // same images.
    zvrtest::ZipBuilder b;
    b.addFile("mimetype", "application/epub+zip", zvrtest::ZipBuilder::Method::Stored);
    b.addFile("META-INF/container.xml", "<container/>");
    QRandomGenerator rng(42);
    for (int c = 0; c < chapters; ++c) {
        QString page;
        // Paragraphs are appended until the page holds at least 30000 UTF-16 units, so every
        // chapter ends just over that length.
        for (int p = 0; page.size() < 30000; ++p)
            page += QStringLiteral("<p id=\"%1\">%2 第%3段 paragraph %3 of chapter %4.</p>\n")
                        .arg(p)
                        .arg(lang)
                        .arg(p)
                        .arg(c);
        b.addFile(QStringLiteral("OEBPS/ch%1.html").arg(c), page.toUtf8());
    }
    for (int i = 0; i < 5; ++i) {
        QByteArray img(200 * 1024, '\0');
        for (char &ch : img)
            ch = char(rng.generate() & 0xff);
        b.addFile(QStringLiteral("OEBPS/img%1.jpg").arg(i), img,
                  zvrtest::ZipBuilder::Method::Stored);
    }
    return b.toBytes();
}

// -o overwrites without asking and -d picks the target folder; waitForFinished(-1) waits with no
// time limit.
bool unzipCommand(const QString &archive, const QString &dir) {
    QProcess p;
    p.start("unzip", {"-q", "-o", archive, "-d", dir});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    platform::setLoggingEnabled(false);
    zvrtest::TestEnvironment env;

    const int chapters = 120;
    // The archive goes into the save folder of book 1, the id passed to unzipBook.
    const QString bookDir = ZVRFileManager::getBookSavePath(1);
    const QString archive = bookDir + "/1.zip";
    zvrtest::ZipBuilder book;
    book.addFile("1-zh.epub", edition(chapters, "中文"), zvrtest::ZipBuilder::Method::Stored);
    book.addFile("1-en.epub", edition(chapters, "English"), zvrtest::ZipBuilder::Method::Stored);
    if (!book.writeTo(archive)) {
        std::fprintf(stderr, "cannot build the book: %s\n", qPrintable(book.errorString()));
        return 1;
    }
    // The baseline runs only when unzip is on the PATH; otherwise only unzipBook is timed.
    const bool haveUnzip = !QStandardPaths::findExecutable("unzip").isEmpty();

    // -1 marks no round measured yet; each round keeps the minimum.
    qint64 best = -1, bestBaseline = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        if (!ZVRFileManager::unzipBook(1)) {
            std::fprintf(stderr, "unzipBook failed\n");
            return 1;
        }
        const qint64 ours = t.nsecsElapsed();
        best = best < 0 ? ours : std::min(best, ours);

        if (haveUnzip) {
            const QString base = env.root() + "/baseline";
            // The baseline folder is removed before the timer restarts, so every round extracts
            // into an empty folder and the removal is not timed.
            QDir(base).removeRecursively();
            t.restart();
            bool ok = unzipCommand(archive, base);
            // The same three extractions: the outer archive, then each edition into its own
            // folder.
            ok = ok && unzipCommand(base + "/1-zh.epub", base + "/UnzippedChineseEpub");
            ok = ok && unzipCommand(base + "/1-en.epub", base + "/UnzippedEnglishEpub");
            const qint64 theirs = t.nsecsElapsed();
            if (!ok) {
                std::fprintf(stderr, "unzip failed\n");
                return 1;
            }
            bestBaseline = bestBaseline < 0 ? theirs : std::min(bestBaseline, theirs);
        }
    }
    std::printf("book: %d chapters per edition, archive %.1f MB\n", chapters,
                QFileInfo(archive).size() / 1048576.0);
    std::printf("unzipBook (safe extraction): %8.2f ms\n", best / 1e6);
    if (haveUnzip) {
        std::printf("unzip command (baseline):    %8.2f ms\n", bestBaseline / 1e6);
        std::printf("ratio: %.2f\n", double(best) / double(bestBaseline));
    } else {
        std::printf("unzip command not found: no baseline\n");
    }
    return 0;
}
