/*
 * Tests ZVRContentViewController against the real web engine, using one book written to a
 * temporary folder. The book has two editions, 1 Chinese and 2 English, each with two chapters of
 * 30 paragraphs, and a stylesheet that lays every page out as one 320 px column. initTestCase
 * builds a single controller on a host widget. The test slots run in declaration order and share
 * that controller and its web view, so each slot starts from the page and state the previous one
 * left behind. pageOf makes the pages the slots ask for. The offset it sets (320 × page id) is the
 * scrollX the slots expect once the page shows.
 */
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ProgressHUD.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace zvrtest;

namespace {
// A fixed height and a 320 px column width with no gap give one page per column, so page n starts
// at scrollX 320 × n. A fixed line height keeps the layout the same from run to run.
const char kCss[] = "html{height:468px;-webkit-column-width:320px;-webkit-column-gap:0}"
                    "body{margin:0}p{margin:0;font-size:18px;line-height:25px}";

// Paragraph ids start at 1 and each text starts with word and the id, e.g. "Zh 1: …", which the
// slots match with startsWith. The stylesheet link is relative, so it resolves only against the
// chapter's base path.
QString chapterHtml(const QString &word, int paragraphs) {
    QString body;
    for (int i = 1; i <= paragraphs; ++i)
        body += QStringLiteral("<p id='%1'>%2 %1: a paragraph long enough to take a few lines of "
                               "the narrow page of the reader.</p>")
                    .arg(i)
                    .arg(word);
    return QStringLiteral("<html><head><link rel='stylesheet' href='stylesheet.css'></head>"
                          "<body id='7'>%1</body></html>")
        .arg(body);
}

// A failed open records a test failure and returns from this helper only, without writing; the
// caller goes on.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class TestContentViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        m_dir = std::make_unique<QTemporaryDir>();
        m_book = std::make_shared<ZVRBook>();
        m_book->bookId = 3;
        m_book->bookServerId = 77;
        m_book->bookChineseTitle = QStringLiteral("中文书名");
        m_book->bookEnglishTitle = QStringLiteral("English Title");
        // Each edition gets its own folder, 3/UnzippedChineseEpub/OEBPS or
        // 3/UnzippedEnglishEpub/OEBPS, holding c.100.html for chapter 0 and c.101.html for chapter
        // 1.
        for (int lang : {1, 2}) {
            const QString oebps = m_dir->filePath(
                QStringLiteral("3/%1/OEBPS")
                    .arg(lang == 1 ? "UnzippedChineseEpub" : "UnzippedEnglishEpub"));
            writeFile(oebps + "/stylesheet.css", kCss);
            auto edition = lang == 1 ? m_book->chineseBookEdition : m_book->englishBookEdition;
            for (int c = 0; c < 2; ++c) {
                const QString path = oebps + QStringLiteral("/c.%1.html").arg(100 + c);
                writeFile(path, chapterHtml(lang == 1 ? "Zh" : "En", 30).toUtf8());
                auto chapter = ZVRChapter::initWithPath(path, QString(), c, 3);
                // The base path is the OEBPS folder, so the chapter's relative stylesheet link
                // finds stylesheet.css.
                chapter->setBasePath(oebps);
                edition->chapters << chapter;
            }
        }
        m_host = std::make_unique<QWidget>();
        // The host is one column wide, so exactly one page shows.
        m_host->resize(320, platform::Screen::height());
        m_vc = new ZVRContentViewController(m_host.get());
        m_vc->setReadingBook(m_book);
        m_vc->setLangType(1);
        // With page number 41, the first slot expects the page label to read "42".
        m_vc->setPageNum(41);
        m_vc->setCanChange(true);
        // The controller starts on page 1 of chapter 0, so scrollX is 320.
        m_vc->setPage(pageOf(1, 0, 1));
    }
    // The controller is deleted before the host widget it was built on, then the environment goes
    // last.
    void cleanupTestCase() {
        delete m_vc;
        m_host.reset();
        m_env.reset();
    }

    void firstPageIsLaidOutAndShown() {
        // The spy is attached before the view is first asked for and placed in the host, so it
        // catches a pageReady sent from then on.
        QSignalSpy ready(m_vc->theWebView(), &ZVRWebView::pageReady);
        QWidget *root = m_vc->view();
        root->setParent(m_host.get());
        QVERIFY(ready.wait(15000));
        QCOMPARE(m_vc->pagelabel()->text(), QString("42"));
        QCOMPARE(m_vc->titlelabel()->text(), QStringLiteral("中文书名"));
        QCOMPARE(m_vc->theWebView()->geometry(), QRect(0, 50, 320, platform::Screen::pageHeight()));
        QVERIFY(m_vc->bookMarkView()->isHidden());
        m_vc->setBookMarkState(true);
        QVERIFY(!m_vc->bookMarkView()->isHidden());
        m_vc->setBookMarkState(false);
        // 320 is page 1's column, set by initTestCase.
        QCOMPARE(runScript(*m_vc->theWebView(), "window.scrollX").toInt(), 320);
        QVERIFY(runScript(*m_vc->theWebView(), "document.body.innerText")
                    .toString()
                    .startsWith("Zh 1"));
    }

    // Moving to another page of the chapter already shown only scrolls: the spy must see no load
    // start.
    void scrollingWithinAChapterDoesNotReload() {
        QSignalSpy started(m_vc->theWebView(), &platform::WebView::pageLoadStarted);
        m_vc->setPage(pageOf(1, 0, 0));
        m_vc->jumpToPageInChapter();
        QTRY_COMPARE(runScript(*m_vc->theWebView(), "window.scrollX").toInt(), 0);
        QCOMPARE(started.size(), 0);
    }

    // The page view shows nothing of its chapter: its engine process was killed (the chapter
    // loads again by itself), or its load failed (the next turn loads it again instead of
    // scrolling an empty page). Either way the page on screen shows, at its column.
    void thePageComesBackWhenNothingOfItShows_data() {
        // true kills the page's render process; false leaves the view on a failed load first.
        QTest::addColumn<bool>("killed");
        QTest::newRow("its process killed") << true;
        QTest::newRow("its load failed, then a turn") << false;
    }
    void thePageComesBackWhenNothingOfItShows() {
        QFETCH(bool, killed);
        ZVRWebView *view = m_vc->theWebView();
        QSignalSpy ready(view, &ZVRWebView::pageReady);
        if (killed) {
            m_vc->setPage(pageOf(1, 0, 1));
            m_vc->jumpToPageInChapter();
            QTRY_COMPARE(runScript(*view, "window.scrollX").toInt(), 320);
            // The render process id comes from the engine page; SIGKILL ends that process at once.
            const qint64 pid = static_cast<QWebEngineView *>(view)->page()->renderProcessPid();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        } else {
            // A file that does not exist makes the load fail, which leaves the view showing
            // nothing of the chapter.
            const quint64 id = view->loadFile(m_dir->filePath("3/missing.html"));
            QVERIFY(!waitForLoad(*view, id));
            QVERIFY(view->lastLoadFailed());
            // Clearing the spy means only a pageReady after the page turn counts.
            ready.clear();
            m_vc->setPage(pageOf(1, 0, 1));
            m_vc->jumpToPageInChapter();
        }
        // pageReady may already have come before wait started, so a non-empty spy also passes.
        QVERIFY(ready.wait(15000) || !ready.isEmpty());
        QVERIFY(!view->lastLoadFailed());
        QCOMPARE(runScript(*view, "window.scrollX").toInt(), 320);
        QVERIFY(runScript(*view, "document.body.innerText").toString().startsWith("Zh 1"));
    }

    // setAllParsed decides whether the other edition's matching chapter is measured before the
    // page loads.
    void otherEditionIsMeasuredOnlyWhenBothAreLaidOut() {
        ZVRChapter &english = *m_book->englishBookEdition->chapters.at(1);
        QSignalSpy ready(m_vc->theWebView(), &ZVRWebView::pageReady);
        // Not all laid out: nothing measured, the page loads at once.
        m_vc->setAllParsed(false);
        // Chapter 1 has not been shown before, so this is a real load, not a scroll.
        m_vc->webViewRefresh(pageOf(1, 1, 0));
        QVERIFY(!m_vc->measuringView());
        QVERIFY(ready.wait(15000));
        QVERIFY(english.paragraphArray().isEmpty());
        // The shown chapter got its paragraphs from the page view.
        QCOMPARE(m_book->chineseBookEdition->chapters.at(1)->paragraphArray().size(), 30);

        // Both laid out: the other edition's chapter is measured off screen first.
        m_vc->setAllParsed(true);
        // Page 1 of chapter 1 with both editions laid out: the English chapter 1 is measured off
        // screen.
        m_vc->webViewRefresh(pageOf(1, 1, 1));
        QVERIFY(m_vc->measuringView());
        QCOMPARE(m_vc->chapter2().get(), &english);
        QVERIFY(ready.wait(15000));
        QCOMPARE(english.paragraphArray().size(), 30);
        QVERIFY(english.paragraphArray().first()->paragString.startsWith("En 1"));
        QCOMPARE(english.paragraphArray().first()->langType, 2);
        QVERIFY(!english.paragraphEndDict().isEmpty());
        QTRY_VERIFY(!m_vc->measuringView());
        QVERIFY(runScript(*m_vc->theWebView(), "document.body.innerText")
                    .toString()
                    .startsWith("Zh 1"));
        QCOMPARE(runScript(*m_vc->theWebView(), "window.scrollX").toInt(), 320);

        // Measured once: the next page of that chapter loads at once.
        m_vc->webViewRefresh(pageOf(1, 1, 0));
        QVERIFY(!m_vc->measuringView());
        QVERIFY(ready.wait(15000));
    }

    // Another page asked for while the other edition's chapter is still being measured: the
    // measurement is dropped, so it cannot load the earlier page over the later one when it ends.
    void aLaterPageDropsARunningMeasurement() {
        // English chapter 0 has never been measured, because setAllParsed was false whenever
        // chapter 0 was shown before.
        ZVRChapter &english0 = *m_book->englishBookEdition->chapters.at(0);
        QVERIFY(english0.paragraphArray().isEmpty());
        m_vc->setAllParsed(true);
        QSignalSpy started(m_vc->theWebView(), &platform::WebView::pageLoadStarted);
        QSignalSpy ready(m_vc->theWebView(), &ZVRWebView::pageReady);
        m_vc->webViewRefresh(pageOf(1, 0, 0));
        QPointer<platform::WebView> measuring = m_vc->measuringView();
        QVERIFY(measuring);
        m_vc->webViewRefresh(pageOf(1, 1, 1)); // its other-edition chapter is measured
        QVERIFY(!m_vc->measuringView());
        QTRY_VERIFY(!measuring);
        QVERIFY(ready.wait(15000));
        // Only the later page reached the page view; the dropped measurement loaded nothing into
        // it.
        QCOMPARE(started.size(), 1);
        QCOMPARE(m_vc->page()->chapterId, 1);
        QCOMPARE(runScript(*m_vc->theWebView(), "window.scrollX").toInt(), 320);
        QVERIFY(english0.paragraphArray().isEmpty());
        m_vc->setAllParsed(false);
    }

    void swipeDownAsksForTheOtherEdition() {
        QList<int> posted;
        QObject observer;
        // The observer records the object of each "changeLanguage" notification, i.e. the edition
        // asked for.
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, "changeLanguage",
            [&posted](const platform::Notification &n) { posted << n.object.toInt(); });
        m_vc->setLangType(1);
        m_vc->changeLanguage();
        m_vc->changeLanguage();
        // Starting from language 1, two swipes ask for 2, then 1.
        QCOMPARE(posted, (QList<int>{2, 1}));
        QCOMPARE(m_vc->langType(), 1);
        QCOMPARE(m_vc->theWebView()->langType(), 1);
        QCOMPARE(platform::ui::frame(m_vc->view()).y(), 0.0); // bounced back

        // One edition only: a short message, no request.
        m_vc->setCanChange(false);
        // With canChange false, no notification is posted; a HUD on the host shows the message
        // instead.
        m_vc->changeLanguage();
        QCOMPARE(posted.size(), 2);
        const auto huds = platform::ui::ProgressHUD::allHUDsForView(m_host.get());
        QCOMPARE(huds.size(), 1);
        QCOMPARE(huds.first()->labelText(), QStringLiteral("抱歉,本书没有对应译文版本"));
        m_vc->setCanChange(true);
    }

private:
    // Pages come from the edition and chapter index given, so chapter must be 0 or 1. Example:
    // pageId 1 gives pageOffset 320 and pageOffsetH one screen page height.
    std::shared_ptr<ZVRPage> pageOf(int language, int chapter, int pageId) {
        auto edition = language == 1 ? m_book->chineseBookEdition : m_book->englishBookEdition;
        auto c = edition->chapters.at(chapter);
        auto p = std::make_shared<ZVRPage>();
        p->chapterId = chapter;
        p->pageId = pageId;
        p->pageOffset = 320.0f * pageId;
        p->pageOffsetH = float(platform::Screen::pageHeight()) * pageId;
        p->pageUrl = c->spinePath();
        p->baseURL = c->basePath();
        return p;
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<ZVRBook> m_book;
    std::unique_ptr<QWidget> m_host;
    // Raw pointer built on m_host; cleanupTestCase deletes it before resetting m_host.
    ZVRContentViewController *m_vc = nullptr;
};

// Returns qExec's result, which main adds to the totals of the other suites.
int runContentViewControllerTests(int argc, char **argv) {
    TestContentViewController t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_contentviewcontroller.moc"
