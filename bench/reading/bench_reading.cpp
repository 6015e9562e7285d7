// Time to the first page of a bilingual book of 2 x 30 chapters (from "StartReadingEvent" to the
// page shown by the reading screen's page view), and the time of an edition switch that lays the
// chapter out again with a spacer (from the switch to the new page shown), each against the bare
// engine's load and layout of the chapters involved, measured in the same run.
#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebLayoutEngine.h"
#include "Views/Reading/ZVRWebView.h"
#include "ZVRRootViewController.h"
#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &cond, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The bare engine: a new off-screen view lays out one chapter file (load and measure).
double bareLayoutMs(const QString &page, const QString &base, bool withChildren) {
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QElapsedTimer t;
    t.start();
    ZVRWebLayoutEngine engine(QSizeF(320, 468));
    ZVRLayoutEngine::Request r;
    r.pagePath = page;
    r.basePath = base;
    r.html = f.readAll();
    r.allowedRoot = QFileInfo(base).absolutePath();
    r.withChildren = withChildren;
    bool done = false;
    engine.layout(r, [&done](const ZVRLayoutMath::Measurement &) { done = true; });
    waitFor([&] { return done; });
    return double(t.nsecsElapsed()) / 1e6;
}

// The bare engine showing the page: a new page view loads the chapter file and is set up.
double bareShowMs(const QString &page, const QString &base) {
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString html = QString::fromUtf8(f.readAll());
    QElapsedTimer t;
    t.start();
    ZVRWebView view;
    view.resize(320, 468);
    bool ready = false;
    QObject::connect(&view, &ZVRWebView::pageReady, [&ready](quint64) { ready = true; });
    view.loadHTMLString(html, QUrl::fromLocalFile(base + u'/'));
    waitFor([&] { return ready; });
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    zvrtest::TestEnvironment env;
    ZVRDBAction::sharedDBAction().startMergeData();
    platform::ui::Animation::setInstant(true);
    platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                 QStringLiteral("Yes"));

    ZVRBook book;
    book.bookId = 4;
    book.bookServerId = 704;
    book.bookType = 1;
    ZVRDBAction::sharedDBAction().saveBook(book);
    const auto fixture = zvrtest::EpubBuilder::plainBook(30, 40, 240);
    fixture.writeBook(ZVRFileManager::getBookSavePath(4) + QStringLiteral("/4.zip"),
                      QStringLiteral("4"));

    auto *hub = new ZVRRootViewController();
    auto *nav = new platform::ui::NavigationController(hub);
    platform::ui::Window window;
    window.setRootViewController(nav);
    window.makeKeyAndVisible();

    // Warm the engine once so that neither side pays for starting it.
    {
        ZVRWebView warm;
        warm.resize(320, 468);
        bool ready = false;
        QObject::connect(&warm, &ZVRWebView::pageReady, [&ready](quint64) { ready = true; });
        warm.loadHTMLString(QStringLiteral("<html><body><p id=\"1\">warm</p></body></html>"),
                            QUrl::fromLocalFile(QDir::tempPath() + u'/'));
        waitFor([&] { return ready; });
    }

    // ---- Opening ----
    ZVRReadingViewController *r = nullptr;
    bool shown = false;
    QObject observer;
    // The page view posts "ContinueToPage" once a page is set up and on screen.
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("ContinueToPage"),
        [&shown](const platform::Notification &) { shown = true; });
    QElapsedTimer t;
    t.start();
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("StartReadingEvent"),
        QVariantMap{{QStringLiteral("bookID"), QStringLiteral("4")}});
    waitFor([&] { return shown; });
    r = qobject_cast<ZVRReadingViewController *>(nav->topViewController());
    if (!r) {
        std::printf("the book did not open\n");
        return 1;
    }
    const double openMs = double(t.nsecsElapsed()) / 1e6;

    const auto chapter0 = r->session()->currentBookEdition()->chapters.at(0);
    const QString page0 = chapter0->spinePath();
    const QString base0 = chapter0->basePath();
    const double layout0 = bareLayoutMs(page0, base0, true);
    const double show0 = bareShowMs(page0, base0);
    const double openBase = layout0 + show0;

    std::printf("Opening a bilingual book of 2 x 30 chapters to its first page\n");
    std::printf("  program: %.1f ms (StartReadingEvent to the page shown)\n", openMs);
    std::printf("  bare engine: %.1f ms (layout %.1f + showing %.1f of the start chapter)\n",
                openBase, layout0, show0);
    std::printf("  ratio: %.2f (target <= 1.25)\n", openMs / openBase);

    // ---- Edition switch with a spacer ----
    waitFor([&] { return r->session()->allParsed(); }, 300000);
    double switchMs = -1;
    for (int page = 1; page < 6 && switchMs < 0; ++page) {
        r->session()->jumpToContent(0);
        waitFor([&] {
            return !static_cast<ZVRContentViewController *>(r->contentViewController())
                        ->theWebView()
                        ->isLoading();
        });
        for (int i = 0; i < page; ++i)
            r->session()->gotoNextPage();
        QTest::qWait(50);
        auto *area = static_cast<ZVRContentViewController *>(r->contentViewController());
        bool ready = false;
        auto c = QObject::connect(area->theWebView(), &ZVRWebView::pageReady,
                                  [&ready](quint64) { ready = true; });
        QElapsedTimer s;
        s.start();
        r->session()->segmentAction(2);
        const bool spacer =
            r->session()->changeChapterOffset() > 0 && r->session()->changeEditionTimes() == 0;
        waitFor([&] { return ready && (!spacer || r->session()->changeEditionTimes() == 1); });
        const double ms = double(s.nsecsElapsed()) / 1e6;
        QObject::disconnect(c);
        if (spacer && r->session()->changeEditionTimes() == 1)
            switchMs = ms;
        r->session()->segmentAction(1);
        waitFor([&] { return r->session()->currentLang() == 1; });
        QTest::qWait(100);
    }
    if (switchMs < 0) {
        std::printf("no switch needed a spacer\n");
        return 1;
    }
    const auto en0 = r->session()->readingBook()->englishBookEdition->chapters.at(0);
    const double layoutEn = bareLayoutMs(en0->spinePath(), en0->basePath(), true);
    const double showEn = bareShowMs(en0->spinePath(), en0->basePath());
    const double switchBase = layoutEn + showEn;
    std::printf("Edition switch with a spacer re-layout\n");
    std::printf("  program: %.1f ms (switch to the new page shown)\n", switchMs);
    std::printf("  bare engine: %.1f ms (layout %.1f + showing %.1f of the chapter)\n", switchBase,
                layoutEn, showEn);
    std::printf("  ratio: %.2f (target <= 1.5)\n", switchMs / switchBase);
    r->session()->backAction();
    waitFor([&] { return nav->viewControllers().size() == 1; });
    delete nav;
    return 0;
}
