// The reader's layout on the real web engine: fixture books laid out chapter by chapter, the
// pagination driver over a whole edition with one view, the edition-switch spacer, a chapter
// bigger than 2 MB, hostile pages, and the sample book.
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/web/WebView.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVRZipArchive.h"
#include "Views/Reading/ZVRWebLayoutEngine.h"
#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <QTimer>
#include <csignal>

#include <cmath>

using zvrtest::EpubBuilder;
using zvrtest::EpubEdition;

namespace {

// Waits in a real event loop: the engine's loads crawl under QTest::qWaitFor's polling.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class ChapterWaiter : public QObject, public ZVRChapterDelegate {
public:
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &) override { ++reports; }
    void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &) override {
        ++reports;
        ++failures;
    }
    int reports = 0;
    int failures = 0;
};

class Recorder : public QObject, public ZVRDataDelegate {
public:
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) override {
        events.append(QStringLiteral("open:%1").arg(languageType));
        startPages = int(pages.size());
        if (onOpen)
            onOpen();
    }
    void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                   const QString &location) override {
        events.append(QStringLiteral("%1:%2").arg(location).arg(chapter->chapterIndex()));
        maxViews = std::max(maxViews, ZVRLayoutEngine::liveCount());
    }
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                 const QString &location) override {
        events.append(QStringLiteral("failed:%1:%2").arg(location).arg(chapter->chapterIndex()));
    }
    QStringList events;
    int startPages = 0;
    int maxViews = 0;
    std::function<void()> onOpen;
};

// Checks what must hold for every chapter laid out with paragraphs.
void checkConsistent(const ZVRChapter &c, float h) {
    QVERIFY(c.pageCount() >= 1);
    QCOMPARE(c.pageArray().size(), c.pageCount());
    const auto &ps = c.paragraphArray();
    QSet<int> ids{0};
    for (int i = 0; i < ps.size(); ++i) {
        const auto &p = ps.at(i);
        ids.insert(p->paragraphId);
        QVERIFY(double(p->paragraphEndOffset) >= p->paragraphStartOffset);
        QVERIFY(p->paragraphEndPage >= p->paragraphStartPage);
        QVERIFY(p->paragraphEndPage < c.pageCount());
        // The page a paragraph starts on is the column of its first line.
        QCOMPARE(p->paragraphStartPage, int(std::floor(p->paragraphStartOffset / h)));
        if (i > 0) {
            QVERIFY(p->paragraphStartOffset >= ps.at(i - 1)->paragraphStartOffset);
            QVERIFY(p->paragraphStartPage >= ps.at(i - 1)->paragraphStartPage);
        }
        QVERIFY(c.paragraphEndDict()
                    .value(QString::number(p->paragraphEndPage))
                    .contains(p->paragraphId));
    }
    if (!ps.isEmpty()) // the last column holds the end of the last paragraph
        QCOMPARE(ps.last()->paragraphEndPage, c.pageCount() - 1);
    QCOMPARE(c.paragraphEndDict().size(), c.pageCount());
    for (int page = 0; page < c.pageCount(); ++page) {
        const QList<int> list = c.paragraphEndDict().value(QString::number(page));
        QVERIFY(!list.isEmpty());
        for (int id : list)
            QVERIFY(ids.contains(id));
    }
}

} // namespace

class TestReaderWeb : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::shared_ptr<ZVRLayoutEngine> m_engine; // the one view the chapter checks share
    QRectF window() const { return ZVRData::layoutWindow(); }

    std::shared_ptr<ZVREPub> parse(const EpubEdition &e, const QString &x, int bookId) {
        const QString dir = m_env->root() + "/caches/books/" + x + "/" + x;
        QDir().mkpath(dir);
        const QString path = dir + "/" + x + (e.language == 1 ? "zh.epub" : "en.epub");
        if (!e.writeTo(path))
            return nullptr;
        return ZVREPub::initWithEPubPath(path, e.language, bookId);
    }
    // Lays one chapter out with paragraphs on the shared view and waits for the report.
    bool layOut(const std::shared_ptr<ZVRChapter> &c, int changeIndex = -1,
                const std::optional<QString> &script = std::nullopt) {
        ChapterWaiter w;
        c->setDelegate(&w);
        c->setIsParseParagraph(true);
        c->setWebview(m_engine);
        c->loadChapterWithWindowSize(window(), 18, 1, changeIndex, script);
        const bool ok = waitFor([&] { return w.reports == 1; }, 60000);
        c->setDelegate(nullptr);
        c->setWebview(nullptr);
        return ok;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_engine = ZVRLayoutEngine::create(window().size());
    }
    void cleanupTestCase() {
        m_engine.reset();
        m_env.reset();
    }

    void fixtureChapters_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Chinese") << 1;
        QTest::newRow("English") << 2;
    }
    void fixtureChapters() {
        QFETCH(int, language);
        const EpubBuilder book = EpubBuilder::fixtureBook();
        auto epub =
            parse(language == 1 ? book.zh : book.en, QString::number(20 + language), 20 + language);
        QVERIFY(epub && epub->epubValid);
        const float h = float(window().height());
        QCOMPARE(h, 468.0f);
        QList<std::shared_ptr<ZVRChapter>> cs = epub->spineArray;
        for (const auto &c : cs) {
            QVERIFY2(layOut(c), qPrintable(c->spinePath()));
            checkConsistent(*c, h);
            if (QTest::currentTestFailed())
                return;
        }
        // 101: one page.
        QCOMPARE(cs.at(0)->pageCount(), 1);
        QCOMPARE(cs.at(0)->paragraphArray().size(), 2);
        QVERIFY(!cs.at(0)->paragraphArray().first()->paragString.isEmpty());
        // 102: the long paragraph runs over at least three pages; the pages in between list it
        // alone.
        const auto &longP = cs.at(1)->paragraphArray().at(1);
        QCOMPARE(longP->paragraphId, 2);
        QVERIFY2(
            longP->paragraphEndPage - longP->paragraphStartPage >= 2,
            qPrintable(
                QString("%1..%2").arg(longP->paragraphStartPage).arg(longP->paragraphEndPage)));
        for (int page = longP->paragraphStartPage + 1; page < longP->paragraphEndPage; ++page)
            QCOMPARE(cs.at(1)->paragraphEndDict().value(QString::number(page)), QList<int>{2});
        // 103: an empty body is one page listing 0.
        QCOMPARE(cs.at(2)->pageCount(), 1);
        QVERIFY(cs.at(2)->paragraphArray().isEmpty());
        QCOMPARE(cs.at(2)->paragraphEndDict().value("0"), QList<int>{0});
        // 104: the div is one paragraph.
        QCOMPARE(cs.at(3)->paragraphArray().size(), 3);
        QCOMPARE(cs.at(3)->paragraphArray().at(1)->paragraphId, 2);
        // 105: a non-numeric id reads as 0.
        QCOMPARE(cs.at(4)->paragraphArray().at(0)->paragraphId, 0);
        QCOMPARE(cs.at(4)->paragraphArray().at(1)->paragraphId, 2);
        // 106: the picture inside the edition is loaded (it is 120 points high).
        const auto &pic = cs.at(5)->paragraphArray().at(1);
        QVERIFY2(pic->paragraphEndOffset - float(pic->paragraphStartOffset) >= 120.0f,
                 qPrintable(QString::number(pic->paragraphEndOffset - pic->paragraphStartOffset)));
    }

    void spacerMovesTheParagraphToTheNextPageTop() {
        const EpubBuilder book = EpubBuilder::plainBook(1, 30, 300);
        auto epub = parse(book.en, "30", 30);
        QVERIFY(epub && epub->epubValid);
        auto c = epub->spineArray.first();
        QVERIFY(layOut(c));
        const int h = int(window().height());
        // The first paragraph that starts inside a page, not at its top.
        std::shared_ptr<ZVRParagraph> target;
        int w = 0;
        for (const auto &p : c->paragraphArray()) {
            const int s = p->paragraphStartPage;
            const float t = c->pageArray().at(s)->pageOffsetH;
            w = int((t + float(h)) - float(p->paragraphStartOffset)) % h;
            if (s >= 1 && w > 40) {
                target = p;
                break;
            }
        }
        QVERIFY(target);
        const int page = target->paragraphStartPage;
        const int id = target->paragraphId;
        const QString spacer =
            QStringLiteral("var div = document.createElement(\"div\");div.setAttribute(\"id\", "
                           "\"%1\");div.style.height = \"%2px\";var firstchild=document.body."
                           "firstElementChild; document.body.insertBefore(div,firstchild);")
                .arg(c->chapterIndex())
                .arg(double(w), 0, 'f', 6);
        QVERIFY(layOut(c, c->chapterIndex(), spacer));
        QCOMPARE(c->paragraphArray().first()->paragraphId, 1); // the spacer is no paragraph
        std::shared_ptr<ZVRParagraph> moved;
        for (const auto &p : c->paragraphArray())
            if (p->paragraphId == id)
                moved = p;
        QVERIFY(moved);
        QCOMPARE(moved->paragraphStartPage, page + 1);
        const double top = double((page + 1) * h);
        QVERIFY2(std::abs(moved->paragraphStartOffset - top) < 30.0,
                 qPrintable(QString("%1 vs %2").arg(moved->paragraphStartOffset).arg(top)));
        checkConsistent(*c, float(h));
    }

    void chapterBiggerThanTwoMegabytes() {
        const EpubBuilder book = EpubBuilder::bigChapterBook();
        auto epub = parse(book.zh, "31", 31);
        QVERIFY(epub && epub->epubValid);
        auto c = epub->spineArray.first();
        QVERIFY(QFileInfo(c->spinePath()).size() > 2 * 1024 * 1024);
        QVERIFY(layOut(c));
        QVERIFY2(c->pageCount() > 200, qPrintable(QString::number(c->pageCount())));
        QCOMPARE(c->paragraphArray().size(), 1600);
        QCOMPARE(c->paragraphArray().last()->paragraphEndPage, c->pageCount() - 1);
    }

    void hostilePagesAreInert() {
        // A picture outside the edition (300 points high) must not load; the chapter's own
        // script must not run; a refresh to another file must not replace the page.
        const QString outside = m_env->root() + "/outside.png";
        QVERIFY(QImage(300, 300, QImage::Format_RGB32).save(outside));
        const QString secret = m_env->root() + "/secret.txt";
        {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("TOPSECRET");
        }
        EpubEdition e(2);
        e.chapters.append(zvrtest::EpubChapter{
            "c.1.html", "Hostile", "b",
            QStringLiteral("<p id=\"1\">plain</p><p id=\"2\"><img src=\"file://%1\"/></p>"
                           "<p id=\"3\"><img src=\"../../../../outside.png\"/></p>"
                           "<p id=\"4\"><img src=\"../../../outside.png\"/></p>")
                .arg(outside),
            QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=file://%2\"/>"
                           "<script>try{var x=new XMLHttpRequest();x.open('GET','file://%1',"
                           "false);x.send();}catch(e){}var p=document.createElement('p');"
                           "p.id='99';p.textContent='RAN '+(x?x.responseText:'');"
                           "document.addEventListener('DOMContentLoaded',function(){"
                           "document.body.appendChild(p);});</script>")
                .arg(secret, secret)});
        auto epub = parse(e, "32", 32);
        QVERIFY(epub && epub->epubValid);
        auto c = epub->spineArray.first();
        auto *engine = dynamic_cast<ZVRWebLayoutEngine *>(m_engine.get());
        QVERIFY(engine);
        QSignalSpy refused(engine, &ZVRWebLayoutEngine::navigationRefused);
        QVERIFY(layOut(c));
        // The refresh is tried and refused: the page stays.
        QVERIFY(waitFor(
            [&] {
                for (const auto &args : refused)
                    if (args.at(0).toUrl() == QUrl::fromLocalFile(secret))
                        return true;
                return false;
            },
            30000));
        QVERIFY(layOut(c));
        const auto &ps = c->paragraphArray();
        QCOMPARE(ps.size(), 4);
        for (const auto &p : ps) {
            QVERIFY(!p->paragString.contains("RAN"));
            QVERIFY(!p->paragString.contains("TOPSECRET"));
            QVERIFY2(p->paragraphEndOffset - float(p->paragraphStartOffset) < 100.0f,
                     "a file outside the edition was loaded");
        }
    }

    void driverRunsAnEditionOnOneView() {
        const EpubBuilder book = EpubBuilder::plainBook(8, 12, 200);
        const QString dir = m_env->root() + "/caches/books/40/40";
        QVERIFY(book.writeEditions(dir, "40"));
        const int before = ZVRLayoutEngine::liveCount();
        Recorder rec;
        auto d = std::make_unique<ZVRData>();
        d->setFChapterId(1004);
        d->setBookId(40);
        QVERIFY(d->loadEpub(QUrl::fromLocalFile(dir + "/40en.epub"), 2, 18, -1));
        d->setDelegate(&rec);
        // A hold while the start chapter is reported parks it until the page view is done.
        auto &center = platform::NotificationCenter::defaultCenter();
        rec.onOpen = [&] { center.post("HoldPage"); };
        QVERIFY(waitFor([&] { return !rec.events.isEmpty(); }, 30000));
        // Parked, with nothing under way: no further report can come before "ContinueToPage".
        QCOMPARE(rec.events, QStringList{"open:2"});
        QVERIFY(d->chapterTmp());
        QVERIFY(!d->isLayingOut());
        QVERIFY(rec.startPages >= 1);
        center.post("ContinueToPage");
        QVERIFY(waitFor([&] { return d->isFinished(); }, 60000));
        QCOMPARE(rec.events, QStringList({"open:2", "after:4", "after:5", "after:6", "after:7",
                                          "before:2", "before:1", "before:0"}));
        QVERIFY2(rec.maxViews - before <= 1, qPrintable(QString::number(rec.maxViews - before)));
        for (const auto &c : d->loadedEpub()->spineArray) {
            QVERIFY(c->pageCount() >= 1);
            QVERIFY(!c->webview());
        }
        d.reset();
        // The view goes with the next turn of the event loop.
        QVERIFY(waitFor([&] { return ZVRLayoutEngine::liveCount() == before; }, 10000));
    }

    void deeplyNestedChapterFailsAndTheRestReads() {
        // A chapter of 100,000 nested elements keeps the engine busy far longer than the bound:
        // it is reported as failed, skipped, and the next chapters lay out in a fresh view.
        const int timeoutMs = 3000;
        ZVRLayoutEngine::setFactory([timeoutMs](const QSizeF &size) {
            auto *e = new ZVRWebLayoutEngine(size);
            e->setTimeoutMs(timeoutMs);
            return std::shared_ptr<ZVRLayoutEngine>(
                e, [](ZVRLayoutEngine *p) { static_cast<ZVRWebLayoutEngine *>(p)->deleteLater(); });
        });
        auto restore = qScopeGuard([] { ZVRLayoutEngine::setFactory({}); });
        EpubBuilder book = EpubBuilder::plainBook(3, 6, 120);
        // (The end tags are left to the parser: the page stays under the unpacking rule's
        // 1 MiB for entries that pack very well.)
        const QString deep = "<p id=\"1\">before</p>" + QString("<div>").repeated(100000) + "deep";
        book.en.chapters[1].body = deep;
        const QString dir = m_env->root() + "/caches/books/41/41";
        QVERIFY(book.writeEditions(dir, "41"));
        Recorder rec;
        auto d = std::make_unique<ZVRData>();
        d->setBookId(41);
        QVERIFY(d->loadEpub(QUrl::fromLocalFile(dir + "/41en.epub"), 2, 18, -1));
        d->setDelegate(&rec);
        QVERIFY(waitFor([&] { return d->isFinished(); }, 120000));
        QCOMPARE(rec.events, QStringList({"open:2", "failed:after:1", "after:2"}));
        const auto &spine = d->loadedEpub()->spineArray;
        QCOMPARE(spine.at(1)->layoutError(), QString("layout timed out"));
        QVERIFY(spine.at(1)->pageArray().isEmpty());
        QVERIFY(spine.at(2)->pageCount() >= 1);
        // Its text is read all the same, and at once.
        QCOMPARE(spine.at(1)->text(), QString("before\ndeep"));
    }

    void aLayoutGoesOnWhenItsPageProcessEnds() {
        // The engine's process that draws the layout view ends (kill -9) once the first chapter
        // has loaded, its measuring script sent: the chapter is laid out again, and every
        // chapter lays out (a script sent to the ended process never answers, and the
        // request's time bound would fail the chapter).
        bool killed = false;
        ZVRLayoutEngine::setFactory([&killed](const QSizeF &size) {
            auto *e = new ZVRWebLayoutEngine(size);
            platform::WebView *view = e->view();
            QObject::connect(view, &platform::WebView::pageLoadFinished, view,
                             [view, &killed](quint64, bool ok) {
                                 if (!ok || killed)
                                     return;
                                 killed = true;
                                 ::kill(pid_t(view->page()->renderProcessPid()), SIGKILL);
                             });
            return std::shared_ptr<ZVRLayoutEngine>(
                e, [](ZVRLayoutEngine *p) { static_cast<ZVRWebLayoutEngine *>(p)->deleteLater(); });
        });
        auto restore = qScopeGuard([] { ZVRLayoutEngine::setFactory({}); });
        EpubBuilder book = EpubBuilder::plainBook(3, 4, 80);
        const QString dir = m_env->root() + "/caches/books/43/43";
        QVERIFY(book.writeEditions(dir, "43"));
        Recorder rec;
        auto d = std::make_unique<ZVRData>();
        d->setBookId(43);
        QVERIFY(d->loadEpub(QUrl::fromLocalFile(dir + "/43en.epub"), 2, 18, -1));
        d->setDelegate(&rec);
        QVERIFY(waitFor([&] { return d->isFinished(); }, 120000));
        QVERIFY(killed);
        QCOMPARE(rec.events, QStringList({"open:2", "after:1", "after:2"}));
        for (const auto &chapter : d->loadedEpub()->spineArray)
            QVERIFY(chapter->pageCount() >= 1);
    }

    void refreshingPagesDoNotCutInOnTheNextChapter() {
        // Every chapter asks to go elsewhere as soon as it has loaded. A refused refresh can
        // cut in on the next chapter's load just started; that load is tried again, so every
        // chapter lays out.
        EpubBuilder book = EpubBuilder::plainBook(8, 4, 80);
        for (auto &c : book.en.chapters)
            c.head =
                QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=../../x.html\"/>");
        const QString dir = m_env->root() + "/caches/books/42/42";
        QVERIFY(book.writeEditions(dir, "42"));
        Recorder rec;
        auto d = std::make_unique<ZVRData>();
        d->setBookId(42);
        QVERIFY(d->loadEpub(QUrl::fromLocalFile(dir + "/42en.epub"), 2, 18, -1));
        d->setDelegate(&rec);
        QVERIFY(waitFor([&] { return d->isFinished(); }, 120000));
        QCOMPARE(rec.events, QStringList({"open:2", "after:1", "after:2", "after:3", "after:4",
                                          "after:5", "after:6", "after:7"}));
    }

    void sampleBook() {
        const QString dir = m_env->root() + "/caches/books/0";
        QDir().mkpath(dir);
        QVERIFY(QFile::exists(":/samplebook/0.zip"));
        QVERIFY(QFile::copy(":/samplebook/0.zip", dir + "/0.zip"));
        QVERIFY(ZVRZipArchive::extract(dir + "/0.zip", dir + "/0").ok());
        QVERIFY(!QImage(":/samplebook/0Image").isNull());
        for (int language : {1, 2}) {
            auto epub = ZVREPub::initWithEPubPath(
                dir + (language == 1 ? "/0/0zh.epub" : "/0/0en.epub"), language, 0);
            QVERIFY(epub->epubValid);
            QVERIFY(epub->spineArray.size() >= 3);
            QVERIFY(!epub->spineArray.first()->title().isEmpty());
            auto c = epub->spineArray.first();
            QVERIFY(c->totalWordsInChapter() > 100);
            QVERIFY(layOut(c));
            checkConsistent(*c, float(window().height()));
            QVERIFY(c->paragraphArray().size() >= 3);
        }
    }
};

QTEST_MAIN(TestReaderWeb)
#include "tst_readerweb.moc"
