#include "Platform/Clock.h"
#include "Platform/web/ScriptText.h"
#include "Platform/web/TouchBridge.h"
#include "Platform/web/WebView.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using platform::WebView;
using namespace zvrtest;

namespace {
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void writeImage(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(path, "PNG"));
}

const char kColumnCss[] = "html{height:468px;-webkit-column-width:320px;-webkit-column-gap:0}"
                          "body{margin:0}p{margin:0 0 10px 0;font-size:18px;line-height:25px}";
} // namespace

// One shared view for the whole class: the engine starts once.
class TestWebView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>();
        m_book = std::make_unique<QTemporaryDir>();
        m_outside = std::make_unique<QTemporaryDir>();
        m_view = std::make_unique<WebView>();
        m_view->resize(320, 468); // hidden, sized to the page
        m_view->setTouchBridgeEnabled(true);
        writeFile(m_book->filePath("OEBPS/stylesheet.css"), kColumnCss);
        writeImage(m_book->filePath("OEBPS/images/in.png"));
        writeImage(m_outside->filePath("secret.png"));
        writeImage(m_outside->filePath("secret2.png"));
        writeFile(m_outside->filePath("secret.txt"), "secret");
        m_view->setAllowedFolders({m_book->path()});
    }
    void cleanupTestCase() {
        m_view.reset();
        m_env.reset();
    }

    void hiddenViewLaysOutColumnsWithoutScrollBars() {
        QString body;
        for (int i = 0; i < 60; ++i)
            body += QStringLiteral("<p id='%1'>Paragraph %1 of a chapter long enough to flow "
                                   "over several columns of the page.</p>")
                        .arg(i + 1);
        const QString html = QStringLiteral("<html><head><link rel='stylesheet' "
                                            "href='stylesheet.css'></head><body>%1</body></html>")
                                 .arg(body);
        QVERIFY(!m_view->isVisible());
        QVERIFY(loadHtmlAndWait(*m_view, html, base()));
        const QJsonObject m =
            runJson(*m_view, "return {w: document.documentElement.scrollWidth,"
                             " cw: document.documentElement.clientWidth, h: window.innerHeight};")
                .toObject();
        const int w = m.value("w").toInt();
        QVERIFY2(w > 320, qPrintable(QString::number(w)));
        QCOMPARE(w % 320, 0);
        QCOMPARE(m.value("cw").toInt(), 320); // no scroll bar narrows the columns
        QCOMPARE(m.value("h").toInt(), 468);
        // Scrolling to a column turns the page.
        QCOMPARE(runScript(*m_view, "window.scrollTo(640,0); window.scrollX").toInt(), 640);
    }

    void largePageLoadsBeyondTheDataUrlLimit() {
        // About 3.6 MB of encoded data URL: setHtml alone would silently keep the old page.
        QString text;
        for (int i = 0; i < 400; ++i)
            text +=
                QStringLiteral("<p id='%1'>%2</p>").arg(i + 1).arg(QString(1000, QChar(0x4e2d)));
        const QString html = QStringLiteral("<html><head><link rel='stylesheet' href='stylesheet."
                                            "css'></head><body>%1</body></html>")
                                 .arg(text);
        QVERIFY(loadHtmlAndWait(*m_view, html, base()));
        QCOMPARE(runScript(*m_view, "document.body.children.length").toInt(), 400);
        // The relative style sheet still resolves against the base URL.
        QCOMPARE(runScript(*m_view, "getComputedStyle(document.documentElement).height").toString(),
                 QString("468px"));
        // A page file loads too.
        writeFile(m_book->filePath("OEBPS/c.7.html"),
                  "<html><body><p id='1'>file</p></body></html>");
        QVERIFY(loadFileAndWait(*m_view, m_book->filePath("OEBPS/c.7.html")));
        QCOMPARE(runScript(*m_view, "document.body.innerText").toString(), QString("file"));
    }

    void scriptResultsArriveInOrderAndFunctionsPersist() {
        QVERIFY(loadHtmlAndWait(*m_view, "<html><body><p id='1'>x</p></body></html>", base()));
        QList<int> order;
        runScript(*m_view, "var zvrCounter = 0; function bump(){ return ++zvrCounter; }");
        for (int i = 0; i < 40; ++i)
            m_view->evaluateScript("bump()", [&order](const QVariant &v) { order << v.toInt(); });
        QTRY_COMPARE(order.size(), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(order.at(i), i + 1);
        // A throwing script reports failure through the JSON form; text goes in as a literal.
        QVERIFY(runJson(*m_view, "throw new Error('x');").isUndefined());
        const QString hostile = QStringLiteral("\"); document.body.id='owned'; (\"\\\n</script>");
        QCOMPARE(
            runJson(*m_view, QStringLiteral("return %1;").arg(platform::jsStringLiteral(hostile)))
                .toString(),
            hostile);
        QVERIFY(runScript(*m_view, "document.body.id").toString() != QLatin1String("owned"));
    }

    void callbacksNeverRunAfterTheViewIsGone() {
        auto other = std::make_unique<WebView>();
        other->resize(320, 468);
        QVERIFY(loadHtmlAndWait(*other, "<html><body>x</body></html>", QUrl()));
        bool called = false;
        for (int i = 0; i < 5; ++i)
            other->evaluateScript("1+1", [&called](const QVariant &) { called = true; });
        QObject context;
        auto ctx = std::make_unique<QObject>();
        bool ctxCalled = false;
        m_view->evaluateScript("2+2", ctx.get(),
                               [&ctxCalled](const QVariant &) { ctxCalled = true; });
        ctx.reset();
        other.reset();
        // Results come in the order the scripts were issued: once a later script of the same
        // view has answered, the dropped callback's moment has passed. The gone view's results
        // can come from nowhere any more.
        QCOMPARE(runScript(*m_view, "3+3").toInt(), 6);
        QVERIFY(!called);
        QVERIFY(!ctxCalled);
    }

    void bookScriptsNeverRunAndCannotReadOutside() {
        const QString outsideFile =
            QUrl::fromLocalFile(m_outside->filePath("secret.txt")).toString();
        const QString html =
            QStringLiteral("<html><body onload=\"document.body.setAttribute('data-onload','1')\">"
                           "<p id='1'>text</p>"
                           "<script>document.body.setAttribute('data-ran','1');"
                           "var x=new XMLHttpRequest(); x.open('GET','%1',false); x.send();"
                           "document.body.setAttribute('data-read', x.responseText);</script>"
                           "<img id='in' src='images/in.png'><img id='out' src='%2'>"
                           "<img id='up' src='../../%3/secret2.png'></body></html>")
                .arg(outsideFile, QUrl::fromLocalFile(m_outside->filePath("secret.png")).toString(),
                     QFileInfo(m_outside->path()).fileName());
        const int blockedBefore = m_view->blockedRequestCount();
        QVERIFY(loadHtmlAndWait(*m_view, html, base()));
        const QJsonObject r =
            runJson(*m_view,
                    "var b=document.body; return {ran: b.getAttribute('data-ran'),"
                    " onload: b.getAttribute('data-onload'), read: b.getAttribute('data-read'),"
                    " inW: document.getElementById('in').naturalWidth,"
                    " outW: document.getElementById('out').naturalWidth,"
                    " upW: document.getElementById('up').naturalWidth};")
                .toObject();
        QVERIFY(r.value("ran").isNull());
        QVERIFY(r.value("onload").isNull());
        QVERIFY(r.value("read").isNull());
        QCOMPARE(r.value("inW").toInt(), 8);
        QCOMPARE(r.value("outW").toInt(), 0);
        QCOMPARE(r.value("upW").toInt(), 0);
        QVERIFY(m_view->blockedRequestCount() >= blockedBefore + 2);
        QVERIFY(m_view->isAllowedPath(m_book->filePath("OEBPS/images/in.png")));
        QVERIFY(!m_view->isAllowedPath(m_book->filePath("OEBPS/images/missing.png")));
        QVERIFY(!m_view->isAllowedPath(m_book->filePath("OEBPS/../../") +
                                       QFileInfo(m_outside->path()).fileName() + "/secret.png"));
    }

    void scriptPolicyGoesInFrontOfTheFirstElement_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("at"); // where the policy is written
        QTest::newRow("document type first") << "<!DOCTYPE html><html><body>x</body></html>" << 15;
        QTest::newRow("byte order mark, declaration, comment and type")
            << QString(QChar(0xFEFF)) + "<?xml version='1.0'?>\n<!-- c -->\n<!DOCTYPE html>\n<html>"
            << 50;
        QTest::newRow("a script before the html element") << "<script>x()</script><html>" << 0;
        QTest::newRow("plain text") << "just text" << 0;
        QTest::newRow("unended comment") << "<!DOCTYPE html><!-- never ends" << 15;
        QTest::newRow("empty page") << "" << 0;
    }
    void scriptPolicyGoesInFrontOfTheFirstElement() {
        QFETCH(QString, html);
        QFETCH(int, at);
        const QString out = WebView::withScriptPolicy(html);
        QVERIFY(out.mid(at).startsWith("<meta http-equiv=\"Content-Security-Policy\" "
                                       "content=\"script-src 'none'; object-src 'none'\">"));
        QCOMPARE(out.left(at), html.left(at));
        QVERIFY(out.endsWith(html.mid(at)));
        // A base for the page's links goes right behind it, before anything that links.
        const QString based =
            WebView::withScriptPolicy(html, QUrl::fromLocalFile("/books/1/OEBPS/c.1.html"));
        const qsizetype policyEnd = based.indexOf("</style>", at) + 8;
        QVERIFY(based.mid(policyEnd).startsWith("<base href=\"file:///books/1/OEBPS/c.1.html\">" +
                                                html.mid(at)));
    }

    void measuringModeRunsOnlyOurScripts() {
        // A page measured off screen: none of its own scripts run (inline, before the html
        // element, event attributes, a refresh to a script URL, an inline frame's, a framed
        // page's), a frame that loads another page is refused, and the measuring script runs
        // and reads the columns without scroll bars.
        writeFile(m_book->filePath("OEBPS/framed.html"),
                  "<html><body><script>parent.document.body.setAttribute('data-framed','1');"
                  "</script></body></html>");
        QString paragraphs;
        for (int i = 0; i < 60; ++i)
            paragraphs += QStringLiteral("<p id='%1'>Paragraph %1 of a chapter long enough to "
                                         "flow over several columns of the page.</p>")
                              .arg(i + 1);
        const QString page =
            QStringLiteral(
                "<!DOCTYPE html><script>document.documentElement.setAttribute('data-first','1');"
                "</script><html><head><link rel='stylesheet' href='stylesheet.css'>"
                "<meta http-equiv='refresh' content=\"0;url=javascript:document.body."
                "setAttribute('data-refresh','1')\"></head>"
                "<body onload=\"document.body.setAttribute('data-onload','1')\">"
                "<script>document.body.setAttribute('data-ran','1');</script>"
                "<img src='missing.png' onerror=\"document.body.setAttribute('data-error','1')\">"
                "<iframe id='f1' src='framed.html'></iframe>"
                "<iframe id='f2' srcdoc=\"<script>parent.document.body.setAttribute("
                "'data-srcdoc','1')</script>\"></iframe>%1</body></html>")
                .arg(paragraphs);
        writeFile(m_book->filePath("OEBPS/c.31.html"), page.toUtf8());
        WebView view;
        view.resize(320, 468);
        view.setMeasuringMode(true);
        view.setAllowedFolders({m_book->path()});
        QSignalSpy refused(&view, &WebView::navigationRefused);
        QVERIFY(loadFileAndWait(view, m_book->filePath("OEBPS/c.31.html")));
        // Both frames are tried and refused: the moment for their scripts has passed.
        // The framed page is tried and refused: the moment for its script has passed. The inline
        // frame's content came with the page, under the page's policy.
        QVERIFY(waitUntil(
            [&] {
                for (const auto &args : refused)
                    if (args.at(0).toUrl().fileName() == QLatin1String("framed.html"))
                        return true;
                return false;
            },
            15000));
        const QJsonObject r =
            runJson(view, "var b=document.body, d=document.documentElement;"
                          "return {first: d.getAttribute('data-first'),"
                          " ran: b.getAttribute('data-ran'), onload: b.getAttribute('data-onload'),"
                          " error: b.getAttribute('data-error'),"
                          " refresh: b.getAttribute('data-refresh'),"
                          " framed: b.getAttribute('data-framed'),"
                          " srcdoc: b.getAttribute('data-srcdoc'), mode: document.compatMode,"
                          " w: d.scrollWidth, cw: d.clientWidth};")
                .toObject();
        for (const char *key : {"first", "ran", "onload", "error", "refresh", "framed", "srcdoc"})
            QVERIFY2(r.value(key).isNull(), key);
        QCOMPARE(r.value("mode").toString(), QString("CSS1Compat")); // the document type holds
        QCOMPARE(r.value("cw").toInt(), 320);
        QVERIFY(r.value("w").toInt() > 320);
        QCOMPARE(r.value("w").toInt() % 320, 0);
        // The touch bridge stays off in this mode.
        view.setTouchBridgeEnabled(true);
        QVERIFY(!view.touchBridgeEnabled());
    }

    void supersededLoadsAreNeverReported() {
        QSignalSpy finished(m_view.get(), &WebView::pageLoadFinished);
        const quint64 first =
            m_view->loadHtml("<html><body><p id='1'>one</p></body></html>", base());
        const quint64 second =
            m_view->loadHtml("<html><body><p id='1'>two</p></body></html>", base());
        QVERIFY(second != first);
        QVERIFY(waitForLoad(*m_view, second));
        // A third load, reported in turn, follows anything the first could still send.
        const quint64 third =
            m_view->loadHtml("<html><body><p id='1'>three</p></body></html>", base());
        QVERIFY(waitForLoad(*m_view, third));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().at(0).toULongLong(), third);
        finished.removeLast();
        for (const auto &args : finished)
            QCOMPARE(args.at(0).toULongLong(), second);
        QCOMPARE(runScript(*m_view, "document.body.innerText").toString(), QString("three"));
    }

    // A load asked for while the engine still navigates to an earlier one (begun, committed)
    // finishes and shows its page; the earlier one is never reported. The engine is given the
    // second navigation only once the first has ended (it dropped one handed over meanwhile,
    // and that page never finished).
    void aLoadWhileTheEngineNavigates_data() {
        QTest::addColumn<QString>("when"); // "at once", "begun" or "committed"
        QTest::addColumn<bool>("secondFromFile");
        for (const char *when : {"at once", "begun", "committed"})
            for (const bool file : {false, true})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, then a %2").arg(when, file ? "file" : "page text")))
                    << QString::fromLatin1(when) << file;
    }
    void aLoadWhileTheEngineNavigates() {
        QFETCH(QString, when);
        QFETCH(bool, secondFromFile);
        QVERIFY(loadHtmlAndWait(*m_view, "<html><body><p>before</p></body></html>", base()));
        QSignalSpy finished(m_view.get(), &WebView::pageLoadFinished);
        QString first = "<html><body>";
        for (int i = 0; i < 400; ++i)
            first += QStringLiteral("<p id='%1'>first page, paragraph %1</p>").arg(i);
        first += "</body></html>";
        quint64 secondId = 0;
        QMetaObject::Connection asked;
        // The second load is asked for in the moment itself.
        const auto askSecond = [&] {
            QObject::disconnect(asked);
            if (secondFromFile) {
                const QString path = m_book->filePath("OEBPS/second.html");
                writeFile(path, "<html><body><p>second</p></body></html>");
                secondId = m_view->loadFile(path);
            } else {
                secondId = m_view->loadHtml("<html><body><p>second</p></body></html>", base());
            }
        };
        const quint64 firstId = m_view->loadHtml(first, base());
        if (when == QLatin1String("begun"))
            asked = connect(m_view->page(), &QWebEnginePage::loadStarted, this, askSecond);
        else if (when == QLatin1String("under way"))
            asked = connect(m_view->page(), &QWebEnginePage::loadProgress, this, [&](int percent) {
                if (percent > 0 && percent < 100)
                    askSecond();
            });
        else
            askSecond();
        QVERIFY(waitUntil([&] { return secondId != 0; }, 15000));
        QVERIFY2(waitForLoad(*m_view, secondId), "the second load never finished");
        QCOMPARE(runScript(*m_view, "document.body.innerText").toString().trimmed(),
                 QString("second"));
        for (const auto &args : finished)
            QVERIFY(args.at(0).toULongLong() != firstId);
    }

    // The engine's process that draws the page ends (a crash, kill -9): a page shown is told gone
    // to its owner, a load under way still finishes, and every later load finishes.
    void loadsGoOnAfterThePageProcessEnds_data() {
        QTest::addColumn<bool>("whileLoading");
        QTest::newRow("after the page loaded") << false;
        QTest::newRow("while a page loads") << true;
    }
    void loadsGoOnAfterThePageProcessEnds() {
        QFETCH(bool, whileLoading);
        WebView view;
        view.resize(320, 468);
        view.setAllowedFolders({m_book->path()});
        QVERIFY(loadHtmlAndWait(view, "<html><body><p>first</p></body></html>", base()));
        QSignalSpy ended(&view, &WebView::pageProcessEnded);
        const qint64 pid = view.page()->renderProcessPid();
        QVERIFY(pid > 0);
        quint64 during = 0;
        if (whileLoading) {
            QString big = "<html><body>";
            for (int i = 0; i < 2000; ++i)
                big += QStringLiteral("<p>while loading, paragraph %1</p>").arg(i);
            during = view.loadHtml(big + "</body></html>", base());
        }
        QSignalSpy terminated(view.page(), &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(terminated.wait(15000) || !terminated.isEmpty());
        if (whileLoading) {
            QVERIFY2(waitForLoad(view, during), "the load under way never finished");
        } else {
            QVERIFY(ended.wait(15000) || !ended.isEmpty());
            QCOMPARE(ended.size(), 1);
        }
        QVERIFY2(loadHtmlAndWait(view, "<html><body><p>again</p></body></html>", base()),
                 "a later load never finished");
        QCOMPARE(runScript(view, "document.body.innerText").toString().trimmed(), QString("again"));
        QVERIFY(view.page()->renderProcessPid() != pid);
    }

    // A navigation the engine never ends is waited for a bounded time: then a load waiting goes
    // to the engine, or the load is reported as failed; what the stopped navigation reports
    // later is not the view's.
    void aNavigationThatNeverEndsIsGivenUp_data() {
        QTest::addColumn<bool>("nextWaits");
        QTest::newRow("nothing waits: failed") << false;
        QTest::newRow("a load waits: it goes") << true;
    }
    void aNavigationThatNeverEndsIsGivenUp() {
        QFETCH(bool, nextWaits);
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        auto restore = qScopeGuard([] { platform::Clock::setCurrent(nullptr); });
        WebView view;
        view.resize(320, 468);
        view.setAllowedFolders({m_book->path()});
        QSignalSpy finished(&view, &WebView::pageLoadFinished);
        const quint64 stuck = view.loadHtml("<html><body><p>stuck</p></body></html>", base());
        quint64 next = 0;
        if (nextWaits)
            next = view.loadHtml("<html><body><p>next</p></body></html>", base());
        // The engine has not reported yet; the bound passes as if it never would.
        clock.advance(WebView::kNavigationBoundMs - 1);
        QVERIFY(view.isLoading());
        clock.advance(1);
        if (nextWaits) {
            QVERIFY2(waitForLoad(view, next), "the load that waited never finished");
            QCOMPARE(runScript(view, "document.body.innerText").toString().trimmed(),
                     QString("next"));
        } else {
            QVERIFY(waitUntil([&] { return !finished.isEmpty(); }, 15000));
            QCOMPARE(finished.first().at(0).toULongLong(), stuck);
            QCOMPARE(finished.first().at(1).toBool(), false);
            QVERIFY(!view.isLoading());
            // The next load goes to the engine at once, and finishes.
            QVERIFY(loadHtmlAndWait(view, "<html><body><p>later</p></body></html>", base()));
        }
        for (const auto &args : finished)
            QVERIFY(args.at(0).toULongLong() != stuck || !args.at(1).toBool());
    }

    void bridgeReportsTapsLongPressesAndOtherTaps() {
        const QString html = QStringLiteral(
            "<html><head><link rel='stylesheet' href='stylesheet.css'></head><body>"
            "<p id='1'>Plain text before <span class='ZVRNote' id='17'>an underlined note</span> "
            "and after.</p><p id='2'>Another paragraph with <a id='link' "
            "href='http://example.invalid/'>a link</a> in it.</p>"
            "<p id='3'><a id='filelink' href='c.8.html'>next</a></p>"
            "<p id='4'>The book's own <span id='5' class='emphasis'>marked words</span>.</p>"
            "</body></html>");
        QVERIFY(loadHtmlAndWait(*m_view, html, base()));
        QSignalSpy messages(m_view.get(), &WebView::bridgeMessage);
        QSignalSpy started(m_view.get(), &WebView::pageLoadStarted);
        const QJsonObject span =
            runJson(*m_view, "var s=document.getElementById('17'); return {x:s.offsetLeft,"
                             " y:s.offsetTop, h:s.offsetHeight};")
                .toObject();
        const QPoint spanPoint = elementCenter(*m_view, "#\\31 7");
        QVERIFY(spanPoint.x() >= 0);

        // A short click on the span: touchstart, then tapspan with its parameters.
        click(*m_view, spanPoint);
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).at(0).toString(), QString("touchstart://touchstart?"));
        QCOMPARE(messages.at(1).at(0).toString(),
                 QStringLiteral("tapspan://selectSpan?id=17&x=%1&y=%2&height=%3")
                     .arg(span.value("x").toInt())
                     .arg(span.value("y").toInt())
                     .arg(span.value("h").toInt()));
        messages.clear();

        // A span of the book's own mark-up is text like any other: no note.
        click(*m_view, elementCenter(*m_view, "#\\35 "));
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1).at(0).toString(), QString("tapother://tapother"));
        messages.clear();

        // The long-press time runs on the interface's clock: the test moves it.
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        const QPoint plain = elementCenter(*m_view, "#\\32 ");
        // Each press is held for `ms` of clock time; the next click proves by its own messages
        // that the release before it has been handled.
        auto hold = [&](QPoint at, int ms) {
            mousePress(*m_view, at);
            QTRY_COMPARE(messages.size(), 1);
            clock.advance(ms);
            mouseRelease(*m_view, at);
        };
        auto nextClickShows = [&](int before) {
            click(*m_view, plain);
            QTRY_COMPARE(messages.size(), before + 2);
            QCOMPARE(messages.at(before).at(0).toString(), QString("touchstart://touchstart?"));
            QCOMPARE(messages.at(before + 1).at(0).toString(), QString("tapother://tapother"));
        };

        // A press of 599 ms on the span is a tap.
        hold(spanPoint, platform::TouchBridge::kLongPressMs - 1);
        QTRY_COMPARE(messages.size(), 2);
        QVERIFY(messages.at(1).at(0).toString().startsWith("tapspan://selectSpan?id=17&"));
        messages.clear();

        // The page hears of the release only after the long-press time (a busy machine): the
        // button was up by then, so the press is a tap all the same.
        mousePress(*m_view, spanPoint);
        QTRY_COMPARE(messages.size(), 1);
        mouseRelease(*m_view, spanPoint);
        clock.advance(platform::TouchBridge::kLongPressMs);
        QTRY_COMPARE(messages.size(), 2);
        QVERIFY(messages.at(1).at(0).toString().startsWith("tapspan://selectSpan?id=17&"));
        messages.clear();

        // A press held 600 ms: selectspan, and no tap at the release.
        hold(spanPoint, platform::TouchBridge::kLongPressMs);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).at(0).toString(), QString("touchstart://touchstart?"));
        QCOMPARE(messages.at(1).at(0).toString(),
                 QStringLiteral("selectspan://selectSpan?id=17&x=%1&y=%2")
                     .arg(span.value("x").toInt())
                     .arg(span.value("y").toInt()));
        nextClickShows(2);
        messages.clear();

        // A long press off any span is no tap at all.
        hold(plain, platform::TouchBridge::kLongPressMs);
        QCOMPARE(messages.size(), 1);
        nextClickShows(1);
        messages.clear();
        platform::Clock::setCurrent(nullptr);

        // A link click does not navigate: no load starts, the page stays.
        QSignalSpy refused(m_view.get(), &WebView::navigationRefused);
        click(*m_view, elementCenter(*m_view, "#link"));
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1).at(0).toString(), QString("tapother://tapother"));
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toUrl().host(), QString("example.invalid"));
        // A navigation reports its start before it is decided: the refusal proves none started.
        QCOMPARE(started.size(), 0);
        QVERIFY(!m_view->isLoading());
        QCOMPARE(runScript(*m_view, "document.getElementById('link') !== null").toBool(), true);

        // A link to a missing local file is refused by the default policy as well.
        refused.clear();
        click(*m_view, elementCenter(*m_view, "#filelink"));
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(started.size(), 0);
    }

private:
    QUrl base() const { return QUrl::fromLocalFile(m_book->filePath("OEBPS") + "/"); }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_book;
    std::unique_ptr<QTemporaryDir> m_outside;
    std::unique_ptr<WebView> m_view;
};

int runWebViewTests(int argc, char **argv) {
    TestWebView t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_webview.moc"
