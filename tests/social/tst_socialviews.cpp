// The sharing screen, the binding screen and the login screen's social logins as a user works
// them: clicks and typed text on the widgets, alerts answered through the alert centre.
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Logic/Setting/ZVRWeiboSession.h"
#include "Models/ZVRBook.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SharingKit.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "SocialTestUtil.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRSettingWeiBoViewController.h"
#include "Views/Setting/ZVRThirdPartLogin.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "support/HeadlessSignInPage.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace platform::ui;
using namespace zvrtest;
using Network = LoopbackSocialProvider::Network;
using Action = HeadlessSignInPage::Action;

namespace {

// Every test reads and answers alerts through this one shared centre, so counts and top alerts
// reflect whatever the code under test raised.
AlertCenter &alerts() {
    return AlertCenter::shared();
}

// Builds a book carrying only its Chinese title, which is all the sharing screen is given here;
// other fields keep their defaults.
std::shared_ptr<ZVRBook> book(const QString &title) {
    auto b = std::make_shared<ZVRBook>();
    b->bookChineseTitle = title;
    return b;
}

// Counts the sign-in delegate callbacks, so a test can wait with QTRY_COMPARE until exactly one
// success or one failure has arrived.
class LoginScreen : public ZVRThirdPartLoginDelegate {
public:
    int succeeded = 0;
    int failed = 0;
    void thirdPartLoginDidSucess(ZVRThirdPartLogin *) override { ++succeeded; }
    void thirdPartLoginDidFailedWithError(ZVRThirdPartLogin *) override { ++failed; }
};

} // namespace

class TestSocialViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Stands in for the social networks. Tests set the signed-in user per network on it and read
    // back what was posted.
    std::unique_ptr<LoopbackSocialProvider> m_provider;
    // Stands in for the account web service that the app's ServerHost points to. Tests can inject
    // faults per path and inspect the last request on a path.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Window> m_window;
    // The navigation controller and root are raw pointers into the window's tree; they are valid
    // only between init and cleanup's window reset.
    NavigationController *m_nav = nullptr;
    ViewController *m_root = nullptr;

    LoopbackSocialProvider &provider() { return *m_provider; }

    // The sharing screen presented over the window's root with a book and a passage.
    ZVRWeiboViewController *presentSharing(const QString &title, const QString &passage,
                                           int *closed = nullptr) {
        // The screen is created over the root and shown without animation, so its widgets can be
        // used right after this returns.
        auto *vc = new ZVRWeiboViewController(m_root);
        vc->setBook(book(title));
        // The label shows the excerpt, not the raw passage, so length limits are applied before
        // the screen sees the text.
        vc->setSelectedStr(ZVRWeiboViewController::excerpt(passage));
        vc->totalWorldLabel()->setText(QStringLiteral("已输入0字"));
        // The optional counter lets a test check that closing happened exactly once, and not at
        // all after a cancel.
        if (closed)
            vc->setOnClose([closed] { ++*closed; });
        m_root->presentViewController(vc, false);
        return vc;
    }

private slots:
    // Qt Test runs this before every test. The provider's configuration is written with ServerHost
    // aimed at the loopback server, so both sign-in and web calls stay local. The sharing kit is
    // reset before being connected again, and the headless sign-in page approves every request
    // without user input.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_provider = std::make_unique<LoopbackSocialProvider>();
        QVERIFY(m_provider->start());
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(m_server->start());
        QVariantMap c = m_provider->configuration();
        c.insert("ServerHost", m_server->baseUrl());
        QVERIFY(writeUserConfig(c));
        platform::SharingKit::reset();
        ZVRSocialConfig::connectSharingKit();
        HeadlessSignInPage::install(Action::Approve);
        m_window = std::make_unique<Window>();
        m_root = new ViewController();
        m_nav = new NavigationController(m_root, m_window.get());
        // The root is parented to the navigation controller, which the window holds as root, so
        // the navigation stack starts with exactly one controller; tests compare against that size
        // of 1.
        m_root->setParent(m_nav);
        m_window->setRootViewController(m_nav);
        m_window->show();
    }
    // Runs after every test. It first requires that the provider has no sign-in redirect left
    // unanswered, then tears down roughly in reverse order of init, window first.
    void cleanup() {
        QVERIFY(m_provider->redirectRequests().isEmpty());
        m_window.reset();
        platform::SharingKit::reset();
        m_server.reset();
        m_provider.reset();
        m_env.reset();
    }

    // ---- the sharing screen ----

    void passageHandedOver_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        QTest::newRow("50 whole") << 50 << 50;
        // Example: 51 characters become 49 plus "…", which is 50 shown. The two quotes make the
        // label 52 long, which is why the check adds 2.
        QTest::newRow("51 cut to 49 and …") << 51 << 50;
    }
    void passageHandedOver() {
        QFETCH(int, length);
        QFETCH(int, shown);
        const QString passage(length, u'字');
        auto *vc = presentSharing("书", passage);
        const QString label = vc->selectedStrLabel()->text();
        // The label wraps the excerpt in a pair of double quotes, hence shown plus two.
        QCOMPARE(label.size(), shown + 2);
        QVERIFY(label.startsWith('"') && label.endsWith('"'));
        if (length > 50)
            QVERIFY(label.endsWith(QStringLiteral("…\"")));
        QCOMPARE(vc->totalWorldLabel()->text(), QStringLiteral("已输入0字"));
        // With no account bound, both network buttons carry the unbound tag in their titles.
        QCOMPARE(vc->sinaWeiboButton()->currentTitle(), QStringLiteral("新浪微博 (未关联)"));
        QCOMPARE(vc->tencentWeiboButton()->currentTitle(), QStringLiteral("腾讯微博 (未关联)"));
    }

    void typingKeepsToTheBudget() {
        // Title 80 characters, passage "abc": a budget of 11.
        auto *vc = presentSharing(QString(80, u'书'), "abc");
        // The budget depends on the title and passage lengths; 80 title characters with a
        // three-letter passage leave 11.
        QCOMPARE(vc->session()->contentCount(), 11);
        TextView *text = vc->contentText();
        text->setFocus();
        QTest::keyClicks(text, "hello");
        QCOMPARE(vc->totalWorldLabel()->text(), QStringLiteral("已输入5字"));
        // Each emoji counts as two here: 5 letters plus 3 emoji times 2 gives the 11 the label
        // reports.
        text->typeText("😀😀😀");
        QCOMPARE(text->text(), QStringLiteral("hello😀😀😀"));
        QCOMPARE(vc->totalWorldLabel()->text(), QStringLiteral("已输入11字"));
        // Full: a line break still goes in and the counter stays.
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(text->text(), QStringLiteral("hello😀😀😀\n"));
        QCOMPARE(vc->totalWorldLabel()->text(), QStringLiteral("已输入11字"));
        QCOMPARE(alerts().count(), 0);
        // One more character: refused with the alert.
        QTest::keyClicks(text, "x");
        // A character past the budget is not inserted and raises a single alert, which must be
        // answered before the next check.
        QCOMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("超过最大字数不能输入了"));
        QVERIFY(alerts().answer(QStringLiteral("确定")));
        QCOMPARE(text->text(), QStringLiteral("hello😀😀😀"));
        // A paste is cut to the budget without half an emoji.
        text->clear();
        QApplication::clipboard()->setText(QStringLiteral("1234567890😀😀"));
        text->paste();
        // Ten digits use 10 of 11. A whole emoji would need 2 more, so the paste stops before it
        // rather than keeping half a surrogate pair.
        QCOMPARE(text->text(), QStringLiteral("1234567890"));
        QVERIFY(alerts().answer(QStringLiteral("确定")));
    }

    void postToSinaWithClicks() {
        provider().setUser(Network::Sina, "321", "点击者");
        int closed = 0;
        auto *vc = presentSharing("书名", "一段", &closed);
        QTest::keyClicks(vc->contentText(), "good");
        // Clicking the button before the accounts have loaded would not post, so the test waits
        // until they are ready.
        QTRY_VERIFY(vc->session()->accounts()->isReady());
        QTest::mouseClick(vc->sinaWeiboButton(), Qt::LeftButton);
        // The post joins the title in hashes, the quoted passage, a fixed tag and the typed
        // comment, then the session's suffix.
        QTRY_COMPARE(provider().posts(Network::Sina),
                     QStringList{QStringLiteral("#书名#\"一段\"#Zevrin笔记#good") +
                                 ZVRWeiboSession::Suffix});
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("分享成功"));
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("成功分享至新浪微博"));
        QVERIFY(alerts().answer(QStringLiteral("OK")));
        QTRY_VERIFY(ProgressHUD::allHUDsForView(vc->view()).isEmpty());
        // After a successful post the network's button is disabled and loses its unbound tag. The
        // user name is saved under "sinaUserName".
        QVERIFY(!vc->sinaWeiboButton()->isEnabled());
        QCOMPARE(vc->sinaWeiboButton()->currentTitle(), QStringLiteral("新浪微博"));
        QCOMPARE(platform::UserDefaults::standard().stringForKey("sinaUserName"),
                 QStringLiteral("点击者"));
        // Back with the comment as it was posted closes the screen at once.
        QPointer<ZVRWeiboViewController> guard(vc);
        // The comment still matches what was posted, so back closes at once with no alert and the
        // close callback runs once.
        vc->backButtonPressed();
        QCOMPARE(alerts().count(), 0);
        QCOMPARE(closed, 1);
        QTRY_VERIFY(!m_root->presentedViewController());
    }

    void editingAfterAPostEnablesTheButtons() {
        provider().setUser(Network::Sina, "321", "点击者");
        auto *vc = presentSharing("书名", "一段");
        QTest::keyClicks(vc->contentText(), "good");
        QTRY_VERIFY(vc->session()->accounts()->isReady());
        QTest::mouseClick(vc->sinaWeiboButton(), Qt::LeftButton);
        QTRY_COMPARE(alerts().count(), 1);
        QVERIFY(alerts().answer(QStringLiteral("OK")));
        QVERIFY(!vc->sinaWeiboButton()->isEnabled());
        QTest::keyClicks(vc->contentText(), "!");
        // Any edit after a post makes the text differ from what was shared, so the disabled button
        // is enabled again.
        QVERIFY(vc->sinaWeiboButton()->isEnabled());
    }

    // A comment typed and not shared is not lost to a click on "返回": the screen asks; "取消"
    // keeps it (screen and text), "放弃" closes.
    void backAsksBeforeDroppingATypedComment() {
        int closed = 0;
        auto *vc = presentSharing("书名", "一段", &closed);
        vc->contentText()->setFocus();
        vc->contentText()->typeText(QStringLiteral("还没分享的话"));
        // The back button lives on the screen's own navigation bar, found among the view's
        // children.
        auto *bar = vc->view()->findChild<ZVRNavigationBar *>();
        QVERIFY(bar);
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->message(), ZVRWeiboSession::DiscardQuestion);
        // Cancel must leave the screen presented and the typed text unchanged, with no close
        // callback.
        QVERIFY(alerts().answer(QStringLiteral("取消")));
        QCOMPARE(closed, 0);
        QCOMPARE(m_root->presentedViewController(), vc);
        QCOMPARE(vc->contentText()->text(), QStringLiteral("还没分享的话"));
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QVERIFY(alerts().answer(QStringLiteral("放弃")));
        QCOMPARE(closed, 1);
        QTRY_VERIFY(!m_root->presentedViewController());
    }

    // ---- the binding screen ----

    void bindingWithClicks() {
        provider().setUser(Network::Sina, "654", "绑定用户");
        auto *vc = new ZVRSettingWeiBoViewController();
        m_nav->pushViewController(vc, false);
        TableView *table = vc->table();
        // The lambda returns null until the table has built row 0, so QTRY_VERIFY can wait for
        // layout instead of dereferencing an absent cell.
        auto rowLabel = [&]() -> Label * {
            TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
            return cell ? cell->findChild<Label *>("accountLabel") : nullptr;
        };
        QTRY_VERIFY(rowLabel());
        QTRY_COMPARE(rowLabel()->text(), QStringLiteral("绑定新浪微博"));
        auto clickRow = [&] {
            TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
            // The click lands at a fixed point inside the cell, 100 across and 20 down, so it hits
            // the row's body.
            QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 20));
        };
        // Unbound, a click runs sign-in, which the approving headless page completes. The row then
        // shows the provider's user name in black.
        clickRow();
        QTRY_COMPARE(rowLabel()->text(), QStringLiteral("绑定用户"));
        QCOMPARE(rowLabel()->textColor(), QColor(Qt::black));
        // Bound, a click opens an action sheet rather than signing in again. Choosing to unbind
        // brings back the prompt text.
        clickRow();
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->kind(), AlertBase::Kind::ActionSheet);
        QCOMPARE(alerts().topAlert()->buttonTitles(),
                 (QStringList{"解除关联", "更换账号", "取消"}));
        QVERIFY(alerts().answer(QStringLiteral("解除关联")));
        QTRY_COMPARE(rowLabel()->text(), QStringLiteral("绑定新浪微博"));
        // Back pops the screen.
        vc->backButtonPressed();
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
    }

    // ---- the login screen's social logins ----

    void socialLoginTellsTheLoginScreen() {
        // The login object needs a parent view to host its UI; a plain widget on the window serves
        // as that screen's view.
        QWidget screenView(m_window.get());
        screenView.resize(320, 568);
        screenView.show();
        LoginScreen screen;
        ZVRThirdPartLogin login(&screen, &screenView);
        // True only because init wrote the provider's configuration, which includes the Sina keys.
        QVERIFY(ZVRThirdPartLogin::isConfigured(ZVRThirdPartLogin::Network::Sina));
        login.loginToSina();
        QTRY_COMPARE(screen.succeeded, 1);
        QVERIFY(!platform::UserDefaults::standard().stringForKey("sessionID").isEmpty());
        // A failing web service: the alert, and the screen hears it.
        m_server->inject("/AccountService.svc/ThirdPartyLogin", Fault::errorCode(5));
        login.loginToRenRen();
        QTRY_COMPARE(screen.failed, 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("登录失败"));
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("请您检查网络状态或稍后重试。"));
        // The failure alert has a single button, and the delegate's failure count reaches exactly
        // one.
        QCOMPARE(alerts().topAlert()->buttonTitles(), QStringList{"好的"});
    }

    // ---- the account screens ----

    void loginScreenSignsInWithSinaWeibo() {
        // An e-mail is stored first so the test can check that a social sign-in removes it.
        platform::UserDefaults::standard().setObject("email", "a@b.c");
        auto *login = new ZVRLogInViewController();
        m_nav->pushViewController(login, false);
        Button *sina = login->socialButton("sinaBtn");
        QVERIFY(sina && sina->isVisible());
        QTest::mouseClick(sina, Qt::LeftButton, {}, sina->rect().center());
        // Signed in: the login screen closes by itself, without the e-mail login's alert.
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->viewControllers().size(), 1, 10000);
        QVERIFY(!platform::UserDefaults::standard().stringForKey("sessionID").isEmpty());
        QVERIFY(!platform::UserDefaults::standard().hasKey("email"));
        // The request body's "source" field tells the web service which network the login came
        // from.
        QCOMPARE(m_server->lastRequest("/AccountService.svc/ThirdPartyLogin")
                     .json()
                     .value("source")
                     .toString(),
                 QStringLiteral("sina"));
        QCOMPARE(alerts().count(), 0);
    }
};

// Qt Test creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(TestSocialViews)
#include "tst_socialviews.moc"
