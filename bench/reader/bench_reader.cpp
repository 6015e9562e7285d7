// Reader layout benchmark. Builds a bilingual book of 2 x 30 chapters (about 25 KB each) and
// measures, per edition:
//  (a) opening: from the edition archive to the start chapter's pages and paragraph map
//      (ZVRData: safe unpacking, package and navigation files, one layout with paragraphs), against
//      a bare unzip (minizip) plus a new bare QWebEngineView loading the same chapter and reading
//      its scroll width;
//  (b) the whole edition: chapters per second of the pagination driver against the bare engine
//      loading the same chapters one after another in one view;
//  (c) off-screen views alive during and at the end of a run (target: one per driver).
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRPage.h"
#include "Platform/Folders.h"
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
    bool opened = false;
    int startPages = 0;
    int further = 0;
    int maxViews = 0;
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zvrtest::TestEnvironment env;
    const int rounds = 5;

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
        warm.layOut(env.root() + "/warm/OEBPS/c.1001.html");
    }

    for (int language : {1, 2}) {
        const QString edition = bookDir + (language == 1 ? "/1zh.epub" : "/1en.epub");
        const char *name = language == 1 ? "Chinese" : "English";

        // (a) Opening.
        QList<double> ours, bare;
        for (int r = 0; r < rounds; ++r) {
            {
                QElapsedTimer t;
                t.start();
                const QString target = env.root() + QString("/bare%1-%2").arg(language).arg(r);
                bareUnzip(edition, target);
                BareView v;
                v.layOut(target + "/OEBPS/c.1001.html");
                bare.append(t.nsecsElapsed() / 1e6);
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
                ours.append(t.nsecsElapsed() / 1e6);
                driver.stopPaging();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const double a = median(ours), ab = median(bare);
        std::printf("(a) %s: open to the start chapter's pages %.1f ms, bare unzip + load + "
                    "scroll width %.1f ms, ratio %.2f (target <= 1.25)\n",
                    name, a, ab, a / ab);

        // (b) The whole edition, alternating with the bare engine; the best round of each.
        double rate = 0, bareRate = 0, webViewRate = 0;
        int viewsDuring = 0, viewsAtEnd = 0, viewsAfter = 0;
        const int viewsBefore = ZVRLayoutEngine::liveCount();
        const QString target = env.root() + QString("/barefull%1").arg(language);
        bareUnzip(edition, target);
        for (int r = 0; r < 3; ++r) {
            {
                Delegate d;
                QElapsedTimer t;
                t.start();
                ZVRData driver;
                driver.setBookId(1);
                driver.setFChapterId(1001 + kChapters / 2); // from the middle: forward, then back
                driver.loadEpub(QUrl::fromLocalFile(edition), language, 18, -1);
                driver.setDelegate(&d);
                waitUntil([&] { return driver.isFinished(); });
                rate = std::max(rate, kChapters / (t.nsecsElapsed() / 1e9));
                viewsDuring = std::max(viewsDuring, d.maxViews - viewsBefore);
                viewsAtEnd = std::max(viewsAtEnd, ZVRLayoutEngine::liveCount() - viewsBefore);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            viewsAfter = std::max(viewsAfter, ZVRLayoutEngine::liveCount() - viewsBefore);
            {
                BareView v;
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < kChapters; ++i)
                    v.layOut(target + QString("/OEBPS/c.%1.html").arg(1001 + i));
                bareRate = std::max(bareRate, kChapters / (t.nsecsElapsed() / 1e9));
            }
            {
                platform::WebView v;
                v.setAttribute(Qt::WA_DontShowOnScreen);
                v.resize(ZVRData::layoutWindow().size().toSize());
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < kChapters; ++i) {
                    bool done = false;
                    auto c = QObject::connect(
                        &v, &platform::WebView::pageLoadFinished, [&](quint64, bool) {
                            v.evaluateScript("document.documentElement.scrollWidth", &v,
                                             [&](const QVariant &) { done = true; });
                        });
                    v.loadFile(target + QString("/OEBPS/c.%1.html").arg(1001 + i));
                    waitUntil([&] { return done; });
                    QObject::disconnect(c);
                }
                webViewRate = std::max(webViewRate, kChapters / (t.nsecsElapsed() / 1e9));
            }
        }
        std::printf("(b) %s: whole edition %.1f chapters/s, bare engine %.1f chapters/s, ratio "
                    "%.2f (target >= 0.8); the program's web view alone %.1f chapters/s\n",
                    name, rate, bareRate, rate / bareRate, webViewRate);
        std::printf("(c) %s: off-screen views of the driver: at most %d during the run, %d at its "
                    "end, %d once it is gone (target <= 1)\n",
                    name, viewsDuring, viewsAtEnd, viewsAfter);
    }
    return 0;
}
