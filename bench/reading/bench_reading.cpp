// Time to the first page of a bilingual book of 2 x 30 chapters (from "StartReadingEvent" to the
// page shown by the reading screen's page view), opened in each edition, and the time until both
// editions are laid out; then the time of an edition switch that lays the chapter out again with
// a spacer (from the switch to the new page shown). Each against the bare engine doing the same
// layouts in the same run: a bare QWebEngineView loads the chapter files under the edition's style
// sheet and reads them with one script, plus the program's page view showing the page. Openings
// alternate with their baseline; medians and minimums of several rounds are printed.
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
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
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {

// Waits in the event loop (a busy loop would take a processor from the engine).
bool waitFor(const std::function<bool()> &cond, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The bare engine: a view loads chapter files (under the edition's own style sheet, which lies
// beside them) and reads each with one script, as the reader's measuring script does.
class BareLayout {
public:
    BareLayout() {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(320, int(platform::Screen::pageHeight()));
    }
    void layOut(const QString &page, bool withChildren) {
        bool done = false;
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
            view.page()->runJavaScript(ZVRLayoutMath::measureScript(withChildren), 0,
                                       [&](const QVariant &) { done = true; });
        });
        view.load(QUrl::fromLocalFile(page));
        waitFor([&] { return done; });
        QObject::disconnect(c);
    }
    QWebEngineView view;
};

// A new bare view lays out one chapter file with its paragraphs.
double bareLayoutMs(const QString &page) {
    QElapsedTimer t;
    t.start();
    BareLayout bare;
    bare.layOut(page, true);
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}
double minimum(const QList<double> &v) {
    return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end());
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

    // ---- Opening, in each edition ----
    // The page view posts "ContinueToPage" once a page is set up and on screen.
    int shownCount = 0;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("ContinueToPage"),
        [&shownCount](const platform::Notification &) { ++shownCount; });
    ZVRReadingViewController *r = nullptr;
    auto open = [&](int language, double *allLaidOutMs) -> double {
        // The reading position decides the edition: none opens Chinese, one in English opens
        // English.
        auto &db = ZVRDBAction::sharedDBAction();
        db.deleteBookStateByBookId(4);
        if (language == 2) {
            ZVRCurrentBookState state;
            state.bookId = 4;
            state.serverBookId = 704;
            state.accountId = QStringLiteral("0");
            state.chapterNo = 1001;
            state.pageNumber = -1;
            state.languageType = 2;
            db.saveCurrentState(state);
        }
        const int shownBefore = shownCount;
        QElapsedTimer t;
        t.start();
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QStringLiteral("4")}});
        if (!waitFor([&] { return shownCount > shownBefore; }))
            return -1;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        r = qobject_cast<ZVRReadingViewController *>(nav->topViewController());
        if (!r || r->session()->currentLang() != language)
            return -1;
        if (allLaidOutMs) {
            if (!waitFor([&] { return r->session()->editions()->allParsed(); }, 300000))
                return -1;
            *allLaidOutMs = double(t.nsecsElapsed()) / 1e6;
        }
        return ms;
    };
    auto leave = [&] {
        r->session()->backAction();
        // The hub may keep more than the shelf under the reading screen (the start menu).
        waitFor([&] { return nav->topViewController() != r; });
        r = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    const int rounds = 5;
    QString page0[3], base0[3];
    for (int language : {1, 2}) {
        QList<double> program, bare;
        for (int round = 0; round < rounds; ++round) {
            const double ms = open(language, nullptr);
            if (ms < 0) {
                std::printf("the book did not open in language %d\n", language);
                return 1;
            }
            program << ms;
            const auto chapter0 = r->session()->currentBookEdition()->chapters.at(0);
            page0[language] = chapter0->spinePath();
            base0[language] = chapter0->basePath();
            // The bare engine, while the edition's files (and style sheet) are in place.
            const double layout = bareLayoutMs(page0[language]);
            const double show = bareShowMs(page0[language], base0[language]);
            bare << layout + show;
            leave();
        }
        std::printf("Opening a bilingual book of 2 x 30 chapters to its first page, %s edition\n",
                    language == 1 ? "Chinese" : "English");
        std::printf("  program: %.1f ms (min %.1f; StartReadingEvent to the page shown)\n",
                    median(program), minimum(program));
        std::printf("  bare engine: %.1f ms (min %.1f; a new view lays out the start chapter, a "
                    "new page view shows it)\n",
                    median(bare), minimum(bare));
        std::printf("  ratio: %.2f (of the minimums %.2f; target <= 1.25)\n",
                    median(program) / median(bare), minimum(program) / minimum(bare));
    }

    // ---- The whole book laid out (both editions), from the opening ----
    {
        QList<double> program, bare;
        for (int round = 0; round < 3; ++round) {
            double all = -1;
            if (open(1, &all) < 0) {
                std::printf("the book did not lay out\n");
                return 1;
            }
            program << all;
            // The bare engine: one view lays out every chapter of both editions (the start
            // chapter with its paragraphs), plus a new page view showing the first page.
            QElapsedTimer t;
            t.start();
            {
                BareLayout view;
                for (const auto &edition : {r->session()->readingBook()->chineseBookEdition,
                                            r->session()->readingBook()->englishBookEdition})
                    for (const auto &c : edition->chapters)
                        view.layOut(c->spinePath(), c->chapterIndex() == 0);
            }
            bareShowMs(page0[1], base0[1]);
            bare << double(t.nsecsElapsed()) / 1e6;
            leave();
        }
        std::printf("Both editions laid out, from StartReadingEvent\n");
        std::printf("  program: %.1f ms (min %.1f)\n", median(program), minimum(program));
        std::printf("  bare engine: %.1f ms (min %.1f; 60 chapters in one view and the first "
                    "page shown)\n",
                    median(bare), minimum(bare));
        std::printf("  ratio: %.2f (of the minimums %.2f)\n", median(program) / median(bare),
                    minimum(program) / minimum(bare));
    }

    if (open(1, nullptr) < 0)
        return 1;
    // ---- Edition switch with a spacer ----
    waitFor([&] { return r->session()->editions()->allParsed(); }, 300000);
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
        r->session()->editions()->segmentAction(2);
        const bool spacer = r->session()->editions()->changeChapterOffset() > 0 &&
                            r->session()->editions()->changeEditionTimes() == 0;
        waitFor([&] {
            return ready && (!spacer || r->session()->editions()->changeEditionTimes() == 1);
        });
        const double ms = double(s.nsecsElapsed()) / 1e6;
        QObject::disconnect(c);
        if (spacer && r->session()->editions()->changeEditionTimes() == 1)
            switchMs = ms;
        r->session()->editions()->segmentAction(1);
        waitFor([&] { return r->session()->currentLang() == 1; });
        QTest::qWait(100);
    }
    if (switchMs < 0) {
        std::printf("no switch needed a spacer\n");
        return 1;
    }
    const auto en0 = r->session()->readingBook()->englishBookEdition->chapters.at(0);
    const double layoutEn = bareLayoutMs(en0->spinePath());
    const double showEn = bareShowMs(en0->spinePath(), en0->basePath());
    const double switchBase = layoutEn + showEn;
    std::printf("Edition switch with a spacer re-layout\n");
    std::printf("  program: %.1f ms (switch to the new page shown)\n", switchMs);
    std::printf("  bare engine: %.1f ms (layout %.1f + showing %.1f of the chapter)\n", switchBase,
                layoutEn, showEn);
    std::printf("  ratio: %.2f (target <= 1.5)\n", switchMs / switchBase);
    r->session()->backAction();
    waitFor([&] { return nav->topViewController() != r; });
    delete nav;
    return 0;
}
