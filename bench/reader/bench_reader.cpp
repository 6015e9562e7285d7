// Reader layout benchmark. Builds a bilingual book of 2 x 30 chapters (about 25 KB each) and
// measures, per edition:
//  (a) opening: from the edition archive to the start chapter's pages and paragraph map
//      (ZVRData: safe unpacking, package and navigation files, one layout with paragraphs), against
//      a bare unzip (minizip) plus the edition's style sheet written beside the chapters and a new
//      bare QWebEngineView loading the same chapter and reading its scroll width;
//  (b) the whole edition: chapters per second of the pagination driver (from the edition archive
//      to the last chapter reported) against the bare engine loading the same chapter files, under
//      the same style sheet (columns 320 points wide, html height the page height), one after
//      another in one view, and against the program's own web view doing the same with the
//      edition's folder allowed (nothing blocked);
//  (c) off-screen views alive during and at the end of a run (target: one per driver).
// Every figure is the median of alternating rounds; the minimum is printed beside it.
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRPage.h"
#include "Platform/Folders.h"
#include "Platform/Screen.h"
#include "Platform/web/WebView.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kChapters = 30;

void waitUntil(const std::function<bool()> &done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// CPU time (user + system, milliseconds) of this process and every process below it (the web
// engine's zygote, renderer and GPU processes), finished children included. On a shared machine
// wall time drifts with the load; CPU time shows the work done.
double treeCpuMs() {
    QHash<int, int> parent;
    QHash<int, double> cpu;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString &e : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (!ok)
            continue;
        QFile f("/proc/" + e + "/stat");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 15)
            continue;
        parent.insert(pid, fields.at(1).toInt());
        // utime, stime, cutime, cstime: fields 14 to 17 of the file, 11 to 14 after the name.
        cpu.insert(pid, (fields.at(11).toDouble() + fields.at(12).toDouble() +
                         fields.at(13).toDouble() + fields.at(14).toDouble()) *
                            1000.0 / tick);
    }
    const int self = int(getpid());
    double total = 0;
    for (auto it = cpu.constBegin(); it != cpu.constEnd(); ++it) {
        for (int p = it.key(), guard = 0; p > 1 && guard < 64; p = parent.value(p, 0), ++guard) {
            if (p == self) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

// The plainest extraction: every entry written as it comes (no checks).
bool bareUnzip(const QString &archive, const QString &target) {
    unzFile z = unzOpen64(QFile::encodeName(archive).constData());
    if (!z)
        return false;
    bool ok = unzGoToFirstFile(z) == UNZ_OK;
    char name[1024];
    QByteArray buf(256 * 1024, Qt::Uninitialized);
    while (ok) {
        unz_file_info64 info;
        unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        const QString path = target + u'/' + QString::fromUtf8(name);
        if (!path.endsWith(u'/')) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            ok = unzOpenCurrentFile(z) == UNZ_OK && out.open(QIODevice::WriteOnly);
            int n = 0;
            while (ok && (n = unzReadCurrentFile(z, buf.data(), int(buf.size()))) > 0)
                out.write(buf.constData(), n);
            unzCloseCurrentFile(z);
        }
        const int next = unzGoToNextFile(z);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        ok = ok && next == UNZ_OK;
    }
    unzClose(z);
    return ok;
}

// The style sheet the reader writes into an edition, so that the bare engine lays the chapters
// out in the same columns.
void writeStyleSheet(const QString &oebps, int language) {
    QFile f(oebps + "/stylesheet.css");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(ZVREPub::styleSheetText(float(platform::Screen::pageHeight()), 18,
                                        language == 1 ? 2 : 0)
                    .toUtf8());
}

// A bare engine view: load a file, read the scroll width.
class BareView {
public:
    BareView() {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(ZVRData::layoutWindow().size().toSize());
    }
    double layOut(const QString &file) {
        bool done = false;
        double width = 0;
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
            view.page()->runJavaScript("document.documentElement.scrollWidth", 0,
                                       [&](const QVariant &v) {
                                           width = v.toDouble();
                                           done = true;
                                       });
        });
        view.load(QUrl::fromLocalFile(file));
        waitUntil([&] { return done; });
        QObject::disconnect(c);
        return width;
    }
    QWebEngineView view;
};

class Delegate : public QObject, public ZVRDataDelegate {
public:
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int) override {
        opened = true;
        startPages = int(pages.size());
        maxViews = std::max(maxViews, ZVRLayoutEngine::liveCount());
    }
    void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &, const QString &) override {
        ++further;
        maxViews = std::max(maxViews, ZVRLayoutEngine::liveCount());
    }
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &, const QString &) override {
        ++failed;
    }
    bool opened = false;
    int startPages = 0;
    int further = 0;
    int failed = 0;
    int maxViews = 0;
};

struct Figures {
    QList<double> v;
    double median() const {
        QList<double> s = v;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s.at(s.size() / 2);
    }
    double min() const { return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double max() const { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zvrtest::TestEnvironment env;
    const int openRounds = 7;
    const int editionRounds = 5;

    const zvrtest::EpubBuilder book = zvrtest::EpubBuilder::plainBook(kChapters, 60, 400);
    const QString bookDir = env.root() + "/caches/books/1/1";
    if (!book.writeEditions(bookDir, "1")) {
        std::fprintf(stderr, "cannot write the book\n");
        return 1;
    }
    std::printf("book: 2 x %d chapters; chapter sizes %lld (zh) and %lld (en) bytes\n", kChapters,
                qint64(book.zh.chapterHtml(book.zh.chapters.first()).size()),
                qint64(book.en.chapterHtml(book.en.chapters.first()).size()));

    { // Warm the engine up once so neither side pays for its start.
        BareView warm;
        bareUnzip(bookDir + "/1zh.epub", env.root() + "/warm");
        writeStyleSheet(env.root() + "/warm/OEBPS", 1);
        warm.layOut(env.root() + "/warm/OEBPS/c.1001.html");
    }

    for (int language : {1, 2}) {
        const QString edition = bookDir + (language == 1 ? "/1zh.epub" : "/1en.epub");
        const char *name = language == 1 ? "Chinese" : "English";

        // (a) Opening.
        Figures ours, bare;
        for (int r = 0; r < openRounds; ++r) {
            {
                QElapsedTimer t;
                t.start();
                const QString target = env.root() + QString("/bare%1-%2").arg(language).arg(r);
                bareUnzip(edition, target);
                writeStyleSheet(target + "/OEBPS", language);
                BareView v;
                v.layOut(target + "/OEBPS/c.1001.html");
                bare.v.append(t.nsecsElapsed() / 1e6);
            }
            {
                Delegate d;
                QElapsedTimer t;
                t.start();
                ZVRData driver;
                driver.setBookId(1);
                driver.setFChapterId(1001);
                driver.loadEpub(QUrl::fromLocalFile(edition), language, 18, -1);
                driver.setDelegate(&d);
                waitUntil([&] { return d.opened; });
                ours.v.append(t.nsecsElapsed() / 1e6);
                driver.stopPaging();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("(a) %s: open to the start chapter's pages %.1f ms (min %.1f), bare unzip + "
                    "style sheet + load + scroll width %.1f ms (min %.1f), ratio %.2f (of the "
                    "minimums %.2f; target <= 1.25)\n",
                    name, ours.median(), ours.min(), bare.median(), bare.min(),
                    ours.median() / bare.median(), ours.min() / bare.min());

        // (b) The whole edition, alternating with the bare engine.
        Figures rate, bareRate, webViewRate, plainViewRate, parseMs, cpu, bareCpu, webViewCpu,
            plainViewCpu;
        int viewsDuring = 0, viewsAtEnd = 0, viewsAfter = 0, failed = 0;
        const int viewsBefore = ZVRLayoutEngine::liveCount();
        QString oebps;
        for (int r = 0; r < editionRounds; ++r) {
            {
                Delegate d;
                const double c0 = treeCpuMs();
                QElapsedTimer t;
                t.start();
                ZVRData driver;
                driver.setBookId(1);
                driver.setFChapterId(1001 + kChapters / 2); // from the middle: forward, then back
                driver.loadEpub(QUrl::fromLocalFile(edition), language, 18, -1);
                parseMs.v.append(t.nsecsElapsed() / 1e6);
                driver.setDelegate(&d);
                waitUntil([&] { return driver.isFinished(); });
                rate.v.append(kChapters / (t.nsecsElapsed() / 1e9));
                cpu.v.append((treeCpuMs() - c0) / kChapters);
                viewsDuring = std::max(viewsDuring, d.maxViews - viewsBefore);
                viewsAtEnd = std::max(viewsAtEnd, ZVRLayoutEngine::liveCount() - viewsBefore);
                failed += d.failed;
                // The same files the driver laid out, style sheet included.
                oebps = driver.loadedEpub()->chapterBaseFolder();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            viewsAfter = std::max(viewsAfter, ZVRLayoutEngine::liveCount() - viewsBefore);
            {
                const double c0 = treeCpuMs();
                BareView v;
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < kChapters; ++i)
                    v.layOut(oebps + QString("c.%1.html").arg(1001 + i));
                bareRate.v.append(kChapters / (t.nsecsElapsed() / 1e9));
                bareCpu.v.append((treeCpuMs() - c0) / kChapters);
            }
            for (const bool measuring : {true, false}) {
                const double c0 = treeCpuMs();
                platform::WebView v;
                v.setMeasuringMode(measuring);
                v.setAttribute(Qt::WA_DontShowOnScreen);
                v.resize(ZVRData::layoutWindow().size().toSize());
                v.setAllowedFolders({QFileInfo(oebps).absolutePath()});
                const int blocked = v.blockedRequestCount();
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < kChapters; ++i) {
                    bool done = false;
                    auto c = QObject::connect(
                        &v, &platform::WebView::pageLoadFinished, [&](quint64, bool) {
                            v.evaluateScript("document.documentElement.scrollWidth", &v,
                                             [&](const QVariant &) { done = true; });
                        });
                    v.loadFile(oebps + QString("c.%1.html").arg(1001 + i));
                    waitUntil([&] { return done; });
                    QObject::disconnect(c);
                }
                (measuring ? webViewRate : plainViewRate)
                    .v.append(kChapters / (t.nsecsElapsed() / 1e9));
                (measuring ? webViewCpu : plainViewCpu).v.append((treeCpuMs() - c0) / kChapters);
                if (v.blockedRequestCount() != blocked)
                    std::printf("    the program's web view was blocked %d times\n",
                                v.blockedRequestCount() - blocked);
            }
        }
        std::printf("(b) %s: whole edition %.1f chapters/s (best %.1f; parsing the edition %.1f "
                    "ms), bare engine %.1f chapters/s (best %.1f), ratio %.2f (of the best rounds "
                    "%.2f; target >= 0.8)%s\n",
                    name, rate.median(), rate.max(), parseMs.median(), bareRate.median(),
                    bareRate.max(), rate.median() / bareRate.median(), rate.max() / bareRate.max(),
                    failed ? " (chapters failed!)" : "");
        std::printf("    %s: the program's web view alone, in measuring mode as the driver uses it "
                    "%.1f chapters/s (best %.1f), in its ordinary mode (scripts in the "
                    "application world) %.1f chapters/s (best %.1f)\n",
                    name, webViewRate.median(), webViewRate.max(), plainViewRate.median(),
                    plainViewRate.max());
        std::printf("    %s: CPU time per chapter (all processes, median of the rounds): driver "
                    "%.1f ms, bare engine %.1f ms (ratio %.2f); web view in measuring mode %.1f "
                    "ms, in its ordinary mode %.1f ms\n",
                    name, cpu.median(), bareCpu.median(), bareCpu.median() / cpu.median(),
                    webViewCpu.median(), plainViewCpu.median());
        std::printf("(c) %s: off-screen views of the driver: at most %d during the run, %d at its "
                    "end, %d once it is gone (target <= 1)\n",
                    name, viewsDuring, viewsAtEnd, viewsAfter);
    }
    return 0;
}
