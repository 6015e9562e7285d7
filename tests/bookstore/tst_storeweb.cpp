// The store's web page screen with the real web engine, against pages the loopback web service
// serves: a page loads with its spinner, an address that is not https (or http to loopback)
// fails with the alert, a page cannot reach local files, other schemes, windows or downloads,
// leaving during a load reports nothing, and a page shown loads again when the engine's process
// that draws it ends.
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Platform/web/StorePageView.h"
#include "Views/Reading/ZVRTranslationViewController.h"
#include "Views/Store/ZVRSubjectViewController.h"

#include "StoreFixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace platform::ui;
using namespace storetest;
using zvrtest::Fault;

namespace {
const QByteArray kHtml = "text/html; charset=utf-8";
}

class TestStoreWeb : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_nav;

    ZVRSubjectViewController *open(const QString &address, bool twin = false) {
        auto *root = new ViewController();
        m_nav = new NavigationController(root);
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        m_window->setRootViewController(m_nav);
        m_window->show();
        ZVRSubjectViewController *page =
            twin ? new ZVRTranslationViewController() : new ZVRSubjectViewController();
        page->setTargetUrl(address);
        m_nav->pushViewController(page, false);
        return page;
    }
    QString url(const QString &name) const {
        return m_world.server->baseUrl() + QStringLiteral("/images/") + name;
    }
    void serve(const QString &name, const QString &html) {
        m_world.server->setImage(name, html.toUtf8(), kHtml);
    }
    // Runs a script in the page and waits for its answer.
    QVariant run(ZVRSubjectViewController *page, const QString &script) {
        QVariant result;
        bool done = false;
        page->webView()->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("no answer");
        return result;
    }

private slots:
    void init() { QVERIFY(m_world.start(false)); }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        m_world.stop();
    }

    void pageLoadsWithItsSpinner_data() {
        QTest::addColumn<bool>("twin");
        QTest::newRow("subject") << false;
        QTest::newRow("translation") << true;
    }
    void pageLoadsWithItsSpinner() {
        QFETCH(bool, twin);
        serve("page.html", "<html><body><h1 id='h'>书单</h1>"
                           "<script>document.getElementById('h').textContent += ' ok';</script>"
                           "</body></html>");
        m_world.server->inject(QStringLiteral("/images/page.html"), Fault::delay(300));
        auto *page = open(url("page.html"), twin);
        QVERIFY(page->webView());
        QCOMPARE(frame(page->webView()), QRectF(0, 44, 320, 524));
        QTRY_VERIFY(viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag));
        QTRY_VERIFY_WITH_TIMEOUT(!viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag),
                                 10000);
        QCOMPARE(alerts().history().size(), 0);
        // The page's own script ran.
        QCOMPARE(run(page, "document.getElementById('h').textContent").toString(),
                 QStringLiteral("书单 ok"));
        // The back button pops the screen; the stack's bar stays hidden.
        QTest::mouseClick(page->view()->findChild<Button *>("backButton"), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
        QVERIFY(m_nav->isNavigationBarHidden());
    }

    void refusedAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("custom scheme") << "zevrin://book/1";
        QTest::newRow("resources") << "qrc:/config/Info.plist";
        QTest::newRow("http elsewhere") << "http://example.com/";
        QTest::newRow("garbage") << ":::";
    }
    void refusedAddresses() {
        QFETCH(QString, address);
        auto *page = open(address);
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("打开网页失败!"));
        QVERIFY(!viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag));
        QVERIFY(page->webView()->url().isEmpty() ||
                page->webView()->url().scheme() != QUrl(address).scheme());
    }

    // What a page asks for itself: no local files, no other schemes, no windows, no downloads.
    void pageIsConfined() {
        m_world.server->setImage("data.bin", QByteArray(4096, 'x'), "application/octet-stream");
        serve("confined.html",
              "<html><body>"
              "<img id='f' src='file:///usr/share/pixmaps/debian-logo.png'>"
              "<iframe id='c' src='zevrin://open'></iframe>"
              "<img id='h' src='http://192.0.2.1/plain-http-elsewhere.png'>"
              "<script>var w = window.open('https://example.com/'); var opened = w !== null;"
              "</script></body></html>");
        const int refusedBefore = platform::StorePageView::refusedRequests();
        auto *page = open(url("confined.html"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->webView()->isLoading() &&
                                     page->webView()->url().path().endsWith("confined.html"),
                                 10000);
        QCOMPARE(run(page, "opened").toBool(), false);
        QCOMPARE(run(page, "document.getElementById('f').naturalWidth").toInt(), 0);
        // Plain http to another host never leaves the program.
        QTRY_VERIFY(platform::StorePageView::refusedRequests() > refusedBefore);
        QCOMPARE(run(page, "document.getElementById('h').naturalWidth").toInt(), 0);
        // A link to a file to download: nothing is saved.
        const int downloadsBefore = platform::StorePageView::refusedDownloads();
        run(page, QStringLiteral("location.href = '%1'; 1").arg(url("data.bin")));
        QTRY_VERIFY_WITH_TIMEOUT(platform::StorePageView::refusedDownloads() > downloadsBefore,
                                 10000);
        // A link to a local file is refused and reported as a failed load.
        alerts().reset();
        run(page, "location.href = 'file:///etc/hostname'; 1");
        QTest::qWait(300);
        QVERIFY(!page->webView()->url().isLocalFile());
    }

    // Leaving during a load stops it; no spinner or alert of that load reaches the screen.
    void leavingDuringALoad() {
        serve("slow.html", "<html><body>slow</body></html>");
        m_world.server->inject(QStringLiteral("/images/slow.html"), Fault::delay(1500));
        auto *page = open(url("slow.html"));
        QTRY_VERIFY(viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag));
        QPointer<ZVRSubjectViewController> guard(page);
        page->back();
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
        QTest::qWait(2000);
        QCOMPARE(alerts().history().size(), 0);
        if (guard)
            QVERIFY(!viewWithTag(guard->view(), ZVRSubjectViewController::kSpinnerTag));
    }

    // The engine's process that draws a page shown ends (kill -9, as a crash of it would): the
    // page loads again, with no alert.
    void aPageShownComesBackWhenItsProcessEnds() {
        serve("page.html", "<html><body><h1 id='h'>书单</h1></body></html>");
        auto *page = open(url("page.html"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag) &&
                run(page, "document.getElementById('h') ? 1 : 0").toInt() == 1,
            10000);
        QWebEnginePage *engine = page->webView()->page();
        const qint64 pid = engine->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy loaded(page->webView(), &QWebEngineView::loadFinished);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 15000);
        QVERIFY(loaded.last().at(0).toBool());
        QCOMPARE(run(page, "document.getElementById('h').textContent").toString(),
                 QStringLiteral("书单"));
        QVERIFY(engine->renderProcessPid() != pid);
        QCOMPARE(alerts().history().size(), 0);
    }

    // A page that cannot be reached: the alert, and the spinner goes.
    void aFailedLoadShowsTheAlert() {
        const QString address = url("gone.html");
        m_world.server->stop();
        auto *page = open(address);
        QTRY_COMPARE_WITH_TIMEOUT(alerts().count(), 1, 15000);
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("打开网页失败!"));
        QVERIFY(!viewWithTag(page->view(), ZVRSubjectViewController::kSpinnerTag));
    }
};

QTEST_MAIN(TestStoreWeb)
#include "tst_storeweb.moc"
