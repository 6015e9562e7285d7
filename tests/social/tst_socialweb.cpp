// The sign-in page on the real web engine: the network's page loads, the user approves or
// denies, the redirect is never loaded (nor anything else on its host), the close button ends
// the sign-in; the Douban login of the login screen end to end.
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SinaWeibo.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/web/SignInWebView.h"
#include "SocialTestUtil.h"
#include "Views/Setting/ZVRThirdPartLogin.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace platform;
using namespace zvrtest;
using Network = LoopbackSocialProvider::Network;
using Endpoint = LoopbackSocialProvider::Endpoint;
using RedirectFault = LoopbackSocialProvider::RedirectFault;

// Registers RedirectFault with the meta-type system so that QFETCH can carry it through the data
// table of pageEndsWithoutSignIn.
Q_DECLARE_METATYPE(RedirectFault)

namespace {

// Records each delegate callback of a SinaWeibo sign-in as one word, in order. A test then
// compares the whole list with a single expected word, so a second or duplicate callback fails the
// comparison.
class SinaEvents : public QObject, public SinaWeiboDelegate {
public:
    QStringList events;
    void sinaweiboDidLogIn(SinaWeibo *) override { events << "login"; }
    void sinaweiboLogInDidCancel(SinaWeibo *) override { events << "cancel"; }
    void sinaweiboLogInDidFailWithError(SinaWeibo *, const SocialError &) override {
        events << "fail";
    }
};

// Counts the successes that ZVRThirdPartLogin reports, so the Douban test can wait for exactly
// one.
class LoginScreen : public ZVRThirdPartLoginDelegate {
public:
    int succeeded = 0;
    void thirdPartLoginDidSucess(ZVRThirdPartLogin *) override { ++succeeded; }
};

// Returns the first visible SignInWebView among all descendants of the host, or null when none is
// visible. The tests poll it both to catch the page opening and to see it close.
SignInWebView *openPage(QWidget &host) {
    const auto pages = host.findChildren<SignInWebView *>();
    for (SignInWebView *p : pages)
        if (p->isVisible())
            return p;
    return nullptr;
}

// The text of the page's body, read in the program's own script world.
QString bodyText(SignInWebView *page) {
    // runJavaScript answers asynchronously, so the callback fills these locals by reference while
    // qWaitFor spins the event loop for up to five seconds. If no answer arrives in time, the text
    // stays empty and a polling caller simply tries again.
    QString text;
    bool done = false;
    page->webView()->page()->runJavaScript(
        QStringLiteral("document.body ? document.body.innerText : ''"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
            text = v.toString();
            done = true;
        });
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return text;
}

// Presses a button of the page as a script would.
void press(SignInWebView *page, const QString &id) {
    // Fires the click without waiting for the script's result. What the click causes is checked
    // afterwards through the QTRY macros.
    page->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(id),
        QWebEngineScript::ApplicationWorld);
}

} // namespace

// Each test starts from a fresh environment, a started loopback provider and a shown 320×568 host
// widget built in init. cleanup checks the redirect host before tearing them down.
class TestSocialWeb : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<LoopbackSocialProvider> m_provider;
    std::unique_ptr<QWidget> m_host;

    LoopbackSocialProvider &provider() { return *m_provider; }

private slots:
    // SignInWebView::install() runs before any sign-in page can be created. The host is shown
    // because openPage only returns visible pages.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_provider = std::make_unique<LoopbackSocialProvider>();
        QVERIFY(m_provider->start());
        SignInWebView::install();
        m_host = std::make_unique<QWidget>();
        m_host->resize(320, 568);
        m_host->show();
    }
    // The redirect check has to come before m_provider is reset, since the provider holds the
    // request record. Teardown runs in reverse order of creation.
    void cleanup() {
        // Nothing at all reached the redirect host.
        QVERIFY(m_provider->redirectRequests().isEmpty());
        m_host.reset();
        m_provider.reset();
        m_env.reset();
    }

    void approveOnThePage() {
        // The page then also loads a picture from the redirect host. The test expects the view to
        // block it, and cleanup expects the provider never to have received it.
        provider().setPageEmbedsRedirectPicture(true);
        SinaEvents events;
        SinaWeibo sina(provider().config(Network::Sina), &events);
        sina.logIn(m_host.get());
        SignInWebView *page = nullptr;
        QTRY_VERIFY((page = openPage(*m_host)) != nullptr);
        // The page covers the host, its close button at the top right.
        QCOMPARE(page->geometry(), QRect(0, 0, 320, 568));
        // 320 − 40 − 10 = 270, so the 40×40 close button sits 10 points from the top edge and from
        // the right edge.
        QCOMPARE(page->closeButton()->geometry(), QRect(270, 10, 40, 40));
        QCOMPARE(page->closeButton()->titleForState(ui::StateNormal), QStringLiteral("关闭"));
        // The long timeout covers the real web engine loading the provider's page. The progress
        // HUD must be gone before the approve button is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(page).contains(QStringLiteral("新浪读者")), 15000);
        QTRY_VERIFY(ui::ProgressHUD::allHUDsForView(page).isEmpty());
        QVERIFY(page->blockedRequestCount() >= 1); // the picture from the redirect host
        press(page, "approve");
        // Exactly one "login", with no cancel or fail alongside it.
        QTRY_COMPARE_WITH_TIMEOUT(events.events, QStringList{"login"}, 15000);
        QVERIFY(sina.isAuthValid());
        QTRY_VERIFY(!openPage(*m_host));
    }

    // Each row gives the element id to press (an empty id means the native close button), the
    // fault the provider puts into its redirect, and the single event expected. Denying and
    // closing both count as a cancel, while a redirect with a foreign state or another path counts
    // as a failure.
    void pageEndsWithoutSignIn_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<RedirectFault>("fault");
        QTest::addColumn<QString>("event");
        QTest::newRow("denied") << "deny" << RedirectFault::None << "cancel";
        QTest::newRow("foreign state") << "approve" << RedirectFault::ForeignState << "fail";
        QTest::newRow("another path") << "approve" << RedirectFault::OtherPath << "fail";
        QTest::newRow("closed") << "" << RedirectFault::None << "cancel";
    }
    void pageEndsWithoutSignIn() {
        QFETCH(QString, button);
        QFETCH(RedirectFault, fault);
        QFETCH(QString, event);
        provider().setRedirectFault(Network::Sina, fault);
        SinaEvents events;
        SinaWeibo sina(provider().config(Network::Sina), &events);
        sina.logIn(m_host.get());
        SignInWebView *page = nullptr;
        QTRY_VERIFY((page = openPage(*m_host)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(page).contains(QStringLiteral("授权")), 15000);
        if (button.isEmpty())
            QTest::mouseClick(page->closeButton(), Qt::LeftButton);
        else
            press(page, button);
        QTRY_COMPARE_WITH_TIMEOUT(events.events, QStringList{event}, 15000);
        QVERIFY(!sina.isAuthValid());
        QTRY_VERIFY(!openPage(*m_host));
        // No row ever reaches the token endpoint, so no code is exchanged when the sign-in ends
        // this way.
        QCOMPARE(provider().requestCount(provider().path(Network::Sina, Endpoint::Token)), 0);
    }

    void doubanLoginOnTheLoginScreen() {
        // A separate loopback server answers the account service. Its base URL goes into the user
        // configuration as ServerHost, next to the provider's settings, before the login screen is
        // built.
        LoopbackServer server;
        QVERIFY(server.start());
        QVariantMap c = provider().configuration();
        c.insert("ServerHost", server.baseUrl());
        QVERIFY(writeUserConfig(c));
        LoginScreen screen;
        ZVRThirdPartLogin login(&screen, m_host.get());
        login.loginToDouban();
        SignInWebView *page = nullptr;
        QTRY_VERIFY((page = openPage(*m_host)) != nullptr);
        // The login screen keeps the very page found in the host.
        QCOMPARE(login.DBWebView(), page);
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(page).contains(QStringLiteral("豆瓣读者")), 15000);
        press(page, "approve");
        QTRY_COMPARE_WITH_TIMEOUT(screen.succeeded, 1, 15000);
        // After approval, the account service receives ThirdPartyLogin with source "douban", and a
        // session ID is stored in the user defaults.
        QCOMPARE(server.lastRequest("/AccountService.svc/ThirdPartyLogin").json().value("source"),
                 QJsonValue("douban"));
        QVERIFY(!UserDefaults::standard().stringForKey("sessionID").isEmpty());
        QTRY_VERIFY(!openPage(*m_host));
        // Once the page has closed, the login screen no longer holds it.
        QVERIFY(!login.DBWebView());
    }
};

QTEST_MAIN(TestSocialWeb)
#include "tst_socialweb.moc"
