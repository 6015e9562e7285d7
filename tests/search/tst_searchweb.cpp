// In-book search on the real web engine: a fixture edition laid out as the pagination lays it
// out, searched by the script resource "SearchWebView" in one reused off-screen view; hits on the
// pages of the page list, queries that look like script or mark-up found literally and never
// run, the context cut at a surrogate pair, and the search screen used with typing and clicks.
#include "Logic/Reading/ZVRSearchEngine.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Models/ZVRSearchResult.h"
#include "Platform/Screen.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "SearchFixtures.h"
#include "Utils/ZVRData.h"
#include "Views/Reading/searching/SearchWebView.h"
#include "Views/Reading/searching/ZVRMarkupLabel.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"
#include "Views/Reading/searching/ZVRWebSearchEngine.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace searchtest;

namespace {

// The paragraph of a chapter with the given id.
std::shared_ptr<ZVRParagraph> paragraphOf(const ZVRChapter &c, int id) {
    for (const auto &p : c.paragraphArray())
        if (p->paragraphId == id)
            return p;
    return nullptr;
}

class Jump : public QObject, public ZVRSearchReadingViewControllerDelegate {
public:
    void loadSpine(int chapterIndex, int pageIndex,
                   const std::shared_ptr<ZVRSearchResult> &result) override {
        chapter = chapterIndex;
        page = pageIndex;
        this->result = result;
        ++calls;
    }
    int chapter = -1, page = -1, calls = 0;
    std::shared_ptr<ZVRSearchResult> result;
};

} // namespace

class TestSearchWeb : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::shared_ptr<ZVRBookEdition> m_en, m_zh;
    int m_enginesMade = 0;
    int m_mostEngines = 0;

    // A factory of web engines that counts them.
    ZVRSearchEngine::Factory countingFactory() {
        return [this](const QSizeF &size) {
            ++m_enginesMade;
            auto e = ZVRWebSearchEngine::factory()(size);
            m_mostEngines = std::max(m_mostEngines, ZVRSearchEngine::liveCount());
            return e;
        };
    }

    // Searches an edition and waits for the end.
    bool search(ZVRSearchResultsModel &model, const std::shared_ptr<ZVRBookEdition> &edition,
                const QString &query) {
        model.setEngineFactory(countingFactory());
        model.setEdition(edition);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(query);
        return zvrtest::waitUntil([&] { return finished.count() == 1; }, 60000);
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        const QString dir = m_env->root() + "/caches/books/61/61";
        QVERIFY(searchBook().writeEditions(dir, "61"));
        m_en = laidOutEdition(dir + "/61en.epub", 2, 61, ZVRData::layoutWindow());
        m_zh = laidOutEdition(dir + "/61zh.epub", 1, 61, ZVRData::layoutWindow());
        QVERIFY(m_en && m_zh);
        QCOMPARE(m_en->chapters.size(), 4);
        QVERIFY(m_en->chapters.at(0)->pageCount() >= 3); // hits on several pages
    }
    void cleanupTestCase() {
        m_en.reset();
        m_zh.reset();
        m_env.reset();
    }

    void findsEveryCaseOnThePagesOfThePageList() {
        ZVRSearchResultsModel model;
        m_enginesMade = 0;
        m_mostEngines = 0;
        QVERIFY(search(model, m_en, QStringLiteral("ZeBrA")));
        // Chapter 2002 lacks the word: it is never rendered. One view serves the search.
        QCOMPARE(model.renderedChapters(), (QList<int>{0, 2, 3}));
        QCOMPARE(m_enginesMade, 1);
        QCOMPARE(m_mostEngines, 1);
        QTRY_COMPARE(ZVRSearchEngine::liveCount(), 0);

        const auto &results = model.results();
        QCOMPARE(results.size(), 6);
        // Hits at the start of paragraphs 1, 13 and 26 of chapter 0, 6 and 21 of chapter 2, and
        // the one of chapter 3, in that order; each on the page its paragraph shows it on.
        const QList<QPair<int, int>> where = {{0, 1}, {0, 13}, {0, 26}, {2, 6}, {2, 21}, {3, 1}};
        for (int i = 0; i < results.size(); ++i) {
            const auto &r = *results.at(i);
            QCOMPARE(r.chapterIndex, where.at(i).first);
            const auto &chapter = *m_en->chapters.at(r.chapterIndex);
            const auto p = paragraphOf(chapter, where.at(i).second);
            QVERIFY(p);
            const int before = ZVRSearchResultsModel::pagesBefore(*m_en, r.chapterIndex);
            QVERIFY2(r.pageIndex >= before + p->paragraphStartPage &&
                         r.pageIndex <= before + p->paragraphEndPage,
                     qPrintable(QStringLiteral("hit %1 on page %2, paragraph on %3..%4")
                                    .arg(i)
                                    .arg(r.pageIndex)
                                    .arg(before + p->paragraphStartPage)
                                    .arg(before + p->paragraphEndPage)));
            if (where.at(i).second != 21) // the word starts its paragraph
                QCOMPARE(r.pageIndex, before + p->paragraphStartPage);
            // The page list's page at that index is the hit's page, and the jump lands there.
            const auto &page = *m_en->pageArray.at(r.pageIndex);
            QCOMPARE(page.chapterId, r.chapterIndex);
            QCOMPARE(page.pageId, r.pageInChapter);
            QCOMPARE(ZVRSearchResultsModel::jumpTarget(*m_en, r), r.pageIndex);
            QVERIFY(r.neighboringText.contains(QStringLiteral("zebra"), Qt::CaseInsensitive));
        }
        // Hits on the first page of a chapter, and on later pages.
        QCOMPARE(results.at(0)->pageIndex, 0);
        QVERIFY(results.at(2)->pageIndex > results.at(1)->pageIndex);
        // The different-case hits show the whole text in the last part of the row.
        QVERIFY(model.rowMarkup(0).contains(QStringLiteral("color:red\"></span>")));
    }

    // A search started as soon as the last one has ended, before the event loop turns again:
    // the last one's view goes before the next is made, so one view is alive at most.
    void oneViewAcrossSearches() {
        ZVRSearchResultsModel model;
        m_enginesMade = 0;
        m_mostEngines = 0;
        model.setEngineFactory(countingFactory());
        model.setEdition(m_en);
        for (const char *query : {"ZeBrA", "crossing"}) {
            QEventLoop loop;
            connect(&model, &ZVRSearchResultsModel::searchFinished, &loop, &QEventLoop::quit);
            model.searchString(QString::fromLatin1(query));
            loop.exec();
        }
        QCOMPARE(m_enginesMade, 2);
        QCOMPARE(m_mostEngines, 1);
        QTRY_COMPARE(ZVRSearchEngine::liveCount(), 0);
    }

    void literalQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("hits");
        QTest::newRow("double quotes and apostrophe") << "\"it's\"" << 1;
        QTest::newRow("backslash") << "back\\slash" << 1;
        QTest::newRow("mark-up") << "<b>bold</b>" << 1;
        QTest::newRow("end of a script element") << "x</script>y" << 1;
        QTest::newRow("percent escape in the text") << "100%41" << 1;
        QTest::newRow("accent and a pair") << QStringLiteral("Café 100%41 😀") << 1;
        QTest::newRow("a script that would close the call") << "'); window.__hit = 1; ('" << 0;
        QTest::newRow("a line break") << "back\nslash" << 0;
    }
    void literalQueries() {
        QFETCH(QString, query);
        QFETCH(int, hits);
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_en, query));
        QCOMPARE(model.rowCount(), hits);
        if (hits == 0)
            return;
        const auto &r = *model.results().first();
        QCOMPARE(r.chapterIndex, 2);
        QVERIFY2(r.neighboringText.contains(query), qPrintable(r.neighboringText));
        // The row shows the query as typed.
        ZVRMarkupLabel label(QRectF(0, 0, 208, 30));
        label.setMarkup(model.rowMarkup(0));
        QVERIFY(label.plainText().contains(query));
    }

    // A row's text shows whole lines only: what does not fit in the 30 points is left out,
    // never cut through the middle of a line.
    void rowTextShowsWholeLines() {
        ZVRMarkupLabel label(QRectF(0, 0, 208, 30));
        label.setMarkup(QStringLiteral("<font size=12>short</font>"));
        QCOMPARE(label.visibleLineCount(), 1);
        label.setMarkup(QStringLiteral("<font size=12>%1</font>").arg(QString(400, QChar(u'字'))));
        const int lines = label.visibleLineCount();
        QVERIFY(lines >= 1 && lines <= 2);
        QVERIFY(lines * QFontMetricsF(label.font()).height() <= 30 * 1.5);
    }

    void neighbouringTextIsDecodedOnce() {
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_en, QStringLiteral("100%41")));
        QCOMPARE(model.rowCount(), 1);
        const QString text = model.results().first()->neighboringText;
        QVERIFY2(text.contains(QStringLiteral("then Café 100%41 😀 zebra crossing.")),
                 qPrintable(text));
        // The text of the next paragraph is set apart, not run into this one.
        QVERIFY2(text.contains(QStringLiteral("crossing. ")), qPrintable(text));
    }

    // The text around a hit starts and ends with whole words ("back\\slash <b>bold</b> …"
    // cut 12 characters before "bold" would start inside "back").
    void neighbouringTextKeepsWholeWords() {
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_en, QStringLiteral("bold")));
        QCOMPARE(model.rowCount(), 1);
        const QString text = model.results().first()->neighboringText;
        QVERIFY2(text.startsWith(QStringLiteral("\\slash <b>bold")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("then")), qPrintable(text));
    }

    void hitsNeverRunAcrossParagraphs() {
        // "crossing." ends paragraph 21; the next paragraph starts with its own words.
        const QString next = m_en->chapters.at(2)->paragraphArray().at(21)->paragString.left(5);
        QVERIFY(!next.isEmpty());
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_en, QStringLiteral("crossing.") + next));
        QCOMPARE(model.rowCount(), 0);
    }

    void contextCutKeepsSurrogatePairsWhole() {
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_en, QStringLiteral("at the end")));
        QCOMPARE(model.rowCount(), 1);
        const QString text = model.results().first()->neighboringText;
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.front().isLowSurrogate());
        QVERIFY(!text.back().isHighSurrogate());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate())
                QVERIFY(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
            if (text.at(i).isLowSurrogate())
                QVERIFY(i > 0 && text.at(i - 1).isHighSurrogate());
        }
        QVERIFY(text.startsWith(QStringLiteral("😀")));
    }

    void noHit() {
        ZVRSearchResultsModel model;
        m_enginesMade = 0;
        QVERIFY(search(model, m_en, QStringLiteral("giraffe")));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(m_enginesMade, 0); // no chapter holds it: nothing is rendered
    }

    void chineseEdition() {
        ZVRSearchResultsModel model;
        QVERIFY(search(model, m_zh, QStringLiteral("斑马")));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.results().first()->pageIndex, 0);
        QVERIFY(model.rowMarkup(0).contains(QStringLiteral(">斑马</span>")));
    }

    void queryIsNeverRunAsScript_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("single quote") << "'); window.__pwned = 1; ('";
        QTest::newRow("double quote") << "\"); window.__pwned = 1; (\"";
        QTest::newRow("line break") << "x\n window.__pwned = 1; //";
        QTest::newRow("script element") << "</script><script>window.__pwned = 1</script>";
        QTest::newRow("backslash before quote") << "\\'); window.__pwned = 1; //";
    }
    void queryIsNeverRunAsScript() {
        QFETCH(QString, query);
        platform::WebView view;
        view.resize(320, platform::Screen::pageHeight());
        QVERIFY(zvrtest::loadHtmlAndWait(
            view,
            QStringLiteral("<html><body><p>plain text with ") + query.toHtmlEscaped() +
                QStringLiteral(" inside and again ") + query.toHtmlEscaped() +
                QStringLiteral("</p></body></html>"),
            QUrl::fromLocalFile(m_env->root() + u'/')));
        bool done = false;
        SearchWebView::Outcome outcome;
        SearchWebView::highlightAllOccurencesOfString(view, query, &view,
                                                      [&](const SearchWebView::Outcome &o) {
                                                          outcome = o;
                                                          done = true;
                                                      });
        QVERIFY(zvrtest::waitUntil([&] { return done; }, 10000));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.count, 2);
        QCOMPARE(zvrtest::runScript(view, "typeof window.__pwned").toString(),
                 QStringLiteral("undefined"));
        QCOMPARE(zvrtest::runScript(view, "document.querySelectorAll('span.MyAppHighlight').length")
                     .toInt(),
                 outcome.count);
        // The marks leave the text as it was.
        QCOMPARE(zvrtest::runScript(view, "document.body.textContent").toString(),
                 QStringLiteral("plain text with ") + query + QStringLiteral(" inside and again ") +
                     query);
    }

    // The engine's process that draws the search view ends (kill -9) as the first chapter has
    // loaded: the chapter is searched again and the search finds every hit (a script sent to the
    // ended process never answers, and the chapter's time bound would end the search there).
    void aSearchGoesOnWhenItsPageProcessEnds() {
        ZVRSearchResultsModel model;
        bool killed = false;
        model.setEngineFactory([&killed](const QSizeF &size) {
            auto e = ZVRWebSearchEngine::factory()(size);
            platform::WebView *view = static_cast<ZVRWebSearchEngine *>(e.get())->view();
            QObject::connect(view, &platform::WebView::pageLoadFinished, view,
                             [view, &killed](quint64, bool ok) {
                                 if (!ok || killed)
                                     return;
                                 killed = true;
                                 ::kill(pid_t(view->page()->renderProcessPid()), SIGKILL);
                             });
            return e;
        });
        model.setEdition(m_en);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(QStringLiteral("ZeBrA"));
        QVERIFY(zvrtest::waitUntil([&] { return finished.count() == 1; }, 60000));
        QVERIFY(killed);
        QCOMPARE(model.results().size(), 6);
        QTRY_COMPARE(ZVRSearchEngine::liveCount(), 0);
    }

    void failedChapterEndsTheSearch() {
        // Chapter 2's page file cannot be read (its text was read before): the search ends
        // with the hits of chapter 0.
        auto ed = ZVRBookEdition::initWithLanguageType(2);
        ed->chapters = m_en->chapters;
        ed->pageArray = m_en->pageArray;
        auto broken = m_en->chapters.at(2)->copy();
        broken->setSpinePath(m_env->root() + QStringLiteral("/caches/books/61/gone/c.2003.html"));
        broken->setText(QStringLiteral("zebra"));
        ed->chapters[2] = broken;
        ZVRSearchReadingModel screen;
        screen.results()->setEngineFactory(countingFactory());
        screen.setCurrentBookEdition(ed);
        QSignalSpy finished(screen.results(), &ZVRSearchResultsModel::searchFinished);
        screen.setSearchText(QStringLiteral("zebra"));
        QVERIFY(zvrtest::waitUntil([&] { return finished.count() == 1; }, 60000));
        QCOMPARE(finished.first().first().toInt(), 3);
        QCOMPARE(screen.results()->renderedChapters(), (QList<int>{0, 2}));
        QVERIFY(!screen.waiting());
        QCOMPARE(screen.resultTitle(), QStringLiteral("已找到3条结果"));
    }

    // The screen as the reading screen makes it searches in the web engine, with no engine set
    // by anyone (a screen without one ended every search with no hit).
    void searchScreenSearchesWithTheWebEngineByItself() {
        ZVRSearchReadingViewController search;
        search.setCurrentBookEdition(m_en);
        search.setSearchText(QStringLiteral("zebra"));
        QVERIFY(zvrtest::waitUntil([&] { return !search.model()->waiting(); }, 60000));
        QCOMPARE(search.model()->results()->results().size(), 6);
    }

    void searchScreenByTypingAndClicking() {
        platform::ui::Window window;
        platform::ui::ViewController host;
        window.setRootViewController(&host);
        window.makeKeyAndVisible();
        ZVRSearchReadingViewController search;
        search.setModalPresentationStyle(platform::ui::ModalPresentationStyle::OverCurrentContext);
        search.model()->results()->setEngineFactory(countingFactory());
        Jump jump;
        search.setBookTitleText(QStringLiteral("<b>Fixture</b> & co"));
        search.setCurrentBookEdition(m_en);
        host.presentViewController(&search, false);
        search.setCurrentLang(2);
        search.setDelegate(&jump);
        search.setSearchText(QString());
        // The top bar's empty text: the hint, no table.
        QVERIFY(search.label()->isVisible());
        QVERIFY(!search.resultsViewController()->view()->isVisible());
        QCOMPARE(search.bookTitle()->text(), QStringLiteral("<b>Fixture</b> & co"));

        auto *field = search.mySearchBar()->textField();
        QTest::mouseClick(field, Qt::LeftButton);
        field->typeText(QStringLiteral("zebra\n"));
        QVERIFY(search.dimmingView()->isVisible());
        QVERIFY(search.waitingLabel()->isVisible());
        QCOMPARE(search.waitingLabel()->text(), QStringLiteral("努力搜寻中…"));
        QVERIFY(!field->hasFocus());
        QVERIFY(zvrtest::waitUntil([&] { return !search.model()->waiting(); }, 60000));
        QVERIFY(!search.dimmingView()->isVisible());
        QVERIFY(search.resultTitle()->isVisible());
        QCOMPARE(search.resultTitle()->text(), QStringLiteral("已找到6条结果"));
        QVERIFY(!search.noResultView()->isVisible());

        // The rows: "page %d" and the text with the hit.
        auto *table = search.resultsViewController()->resultsTableView();
        QVERIFY(table->isVisible());
        QCOMPARE(table->numberOfRowsInSection(0), 6);
        auto *cell = table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(3, 0));
        QVERIFY(cell);
        auto *page = qobject_cast<platform::ui::Label *>(platform::ui::viewWithTag(
            cell->contentView(), ZVRSearchResultsViewController::kPageLabelTag));
        QVERIFY(page);
        const auto hit = search.model()->results()->results().at(3);
        QCOMPARE(page->text(), QStringLiteral("page %1").arg(hit->pageIndex + 1));
        auto *text = qobject_cast<ZVRMarkupLabel *>(platform::ui::viewWithTag(
            cell->contentView(), ZVRSearchResultsViewController::kTextLabelTag));
        QVERIFY(text && text->plainText().contains(QStringLiteral("zebra")));
        // It reads as the book's text, and keeps the row's margins: it ends where the dotted
        // line does, as far from the right edge as the row starts from the left.
        QCOMPARE(text->plainText().simplified(), hit->neighboringText.simplified());
        auto *dots = platform::ui::viewWithTag(cell->contentView(),
                                               ZVRSearchResultsViewController::kDotLineTag);
        QVERIFY(dots);
        QCOMPARE(text->x() + text->width(), dots->x() + dots->width());
        QCOMPARE(cell->contentView()->width() - (text->x() + text->width()), dots->x());

        // Choosing the row hands its page to the reading screen.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(150, 20));
        QCOMPARE(jump.calls, 1);
        QCOMPARE(jump.chapter, hit->chapterIndex);
        QCOMPARE(jump.page, hit->pageIndex);

        // A text nowhere in the book: the no-result view.
        field->clear();
        field->typeText(QStringLiteral("giraffe\n"));
        QVERIFY(zvrtest::waitUntil([&] { return !search.model()->waiting(); }, 60000));
        QVERIFY(search.noResultView()->isVisible());
        QVERIFY(!search.resultTitle()->isVisible());
        QCOMPARE(table->numberOfRowsInSection(0), 0);

        // Cancel closes the screen.
        QTest::mouseClick(search.mySearchBar()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!host.presentedViewController());
    }
};

QTEST_MAIN(TestSearchWeb)
#include "tst_searchweb.moc"
