// The account screens as a user meets them: clicks on their widgets, typed text, alerts answered
// through the alert centre, against the loopback web service. The rules themselves are tested
// in tst_accountlogic.cpp; here the widgets are bound to them.
#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Views/HomePage/ZVRHomePageViewController.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Setting/ZVRAboutViewController.h"
#include "Views/Setting/ZVREffectViewController.h"
#include "Views/Setting/ZVRExperienceViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRRegisterViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Setting/ZVRSettingWeiBoViewController.h"
#include "Views/Store/ZVRCogradientViewController.h"
#include "ZVRRootViewController.h"
#include "ZVRWelcomeViewController.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include "AccountTestSupport.h"
#include "reading/ScriptedReading.h"

#include <QAreaSeries>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

using namespace platform::ui;
using namespace accounttest;
using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {
// Credentials of the account init() registers on the loopback server before every test; signIn()
// and the login tests type these same values, so they must stay in step with the addAccount call.
const QString kEmail = QStringLiteral("reader@zevrin.test");
const QString kPassword = QStringLiteral("secret_1");

// Records every notification posted under the given names on the default centre, in arrival order,
// for as long as the object lives; tests make one on the stack just before the action whose posts
// they check, so earlier posts are never counted.
struct Posts : QObject {
    // Each captured notification as delivered, appended by the observer lambda; tests read its
    // name and its object.
    QList<platform::Notification> seen;
    // One observer per listed name, all bound to this object; a name listed twice would be
    // observed twice and each of its posts recorded twice.
    explicit Posts(const QStringList &names) {
        for (const QString &name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
    // Reduces the captured notifications to their names, so a whole sequence of posts can be
    // compared with one QStringList; empty when nothing was posted.
    QStringList names() const {
        QStringList list;
        for (const auto &n : seen)
            list << n.name;
        return list;
    }
};

// Takes the addresses the screens hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order; the settings test checks both the count and the order.
    QList<QUrl> urls;
public slots:
    // Reached by name through QDesktopServices::setUrlHandler with "open", so it must stay a slot
    // with this signature.
    void open(const QUrl &url) { urls.append(url); }
};

// Clicks the centre of a widget as a user would; the checks record a failure, naming the widget by
// its object name, when it is null or hidden, since a click on a hidden widget would otherwise
// pass unnoticed.
void click(QWidget *w) {
    QVERIFY(w);
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Gives the field keyboard focus before typing, so the text arrives along the same focus path a
// user's typing takes; the focus check records a failure when the field refuses focus.
void typeInto(TextField *field, const QString &text) {
    field->becomeFirstResponder();
    QVERIFY(field->hasFocus());
    field->typeText(text);
}

// Message of the alert on top of the alert centre, or an empty string when none is up, so polling
// checks such as QTRY_COMPARE can wait on it without a null dereference.
QString topAlertMessage() {
    auto *a = AlertCenter::shared().topAlert();
    return a ? a->message() : QString();
}
} // namespace

// Each test runs on a fresh environment, database merge, loopback web service and account built in
// init() and torn down in cleanup(), so screens, alerts and defaults from one test do not reach
// the next.
class TestAccountScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // The loopback web service; tests add accounts, set reading figures or inject faults on it
    // between user actions.
    std::unique_ptr<LoopbackServer> m_server;
    // Owns the window, and through it the screens; cleanup() resets it before deleting the
    // navigation controller.
    std::unique_ptr<Window> m_window;
    // A QPointer becomes null if the controller is destroyed with the window, so the later delete
    // in cleanup() then does nothing.
    QPointer<NavigationController> m_nav;
    // Id the server returned for the default account; setExperienceInfo addresses that account's
    // reading figures by it.
    QString m_accountId;

    // A phone window whose stack holds a plain screen, with `vc` pushed on it.
    template <typename T> T *show(T *vc) {
        // A plain root keeps one screen below the one under test, so a screen that dismisses
        // itself shows as the stack falling back to a size of 1.
        auto *root = new ViewController();
        m_nav = new NavigationController(root);
        m_window = std::make_unique<Window>();
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        m_window->activateWindow();
        // QVERIFY returns from the function it sits in, and show() must return T*; wrapping it in
        // a void lambda lets it compile, though a failed wait then only records the failure and
        // show() goes on.
        [this]() { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        // A null vc, as the guide tests pass, leaves just the plain root on top, on which a screen
        // can then be presented.
        if (vc)
            m_nav->pushViewController(vc, false);
        return vc;
    }
    // Null before show() or makeHub has made a navigation controller, so it can be called at any
    // time.
    ViewController *top() const { return m_nav ? m_nav->topViewController() : nullptr; }

    // Signs the default account in through the login model instead of the screen, for tests that
    // only need a signed-in state; the presenter is kept alive for the whole wait, which gives up
    // after 5000 ms unless exactly one signedIn has been emitted.
    void signIn() {
        RecordingPresentation presenter;
        ZVRLoginModel model;
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        model.logInButtonPressed(kEmail, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
    }

    // Scrolls the row into view before fetching it, so the returned cell is on screen and click()
    // accepts it; no animation, so the cell is usable at once.
    TableViewCell *cell(TableView *table, int section, int row) {
        table->scrollToRowAtIndexPath(IndexPath::forRow(row, section), ScrollPosition::None, false);
        return table->cellForRowAtIndexPath(IndexPath::forRow(row, section));
    }

private slots:
    // Order matters: the environment exists before the database merge and the server, and the
    // account is added only once the server is serving as the web service; a failed start records
    // a failure and returns before any account exists.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_accountId = m_server->addAccount(kEmail, kPassword, QStringLiteral("读者"));
    }
    // Teardown runs opposite to setup: the window and its screens go first, then alerts are
    // cleared and the web service forgotten before the server stops, and the environment goes
    // last.
    void cleanup() {
        m_window.reset();
        delete m_nav;
        AlertCenter::shared().reset();
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // ---- login ----

    void loginScreenSignsIn() {
        // No keychain or email default is set by init(), so a fresh login screen opens with an
        // empty email field and a masked password.
        auto *login = show(new ZVRLogInViewController());
        QSignalSpy signedIn(login, &ZVRLogInViewController::signedIn);
        QCOMPARE(login->emailText()->text(), QString());
        QCOMPARE(login->passwordText()->echoMode(), QLineEdit::Password);

        // Empty fields are refused before anything is sent.
        click(login->longInButton());
        // Compared without waiting: the empty-field refusal must raise its alert synchronously,
        // with no request to the server.
        QCOMPARE(topAlertMessage(), QStringLiteral("邮箱和密码不能为空"));
        // The alert is answered by its button title; it must be gone before the later success
        // checks, which read whichever alert is on top.
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确认")));

        typeInto(login->emailText(), kEmail);
        typeInto(login->passwordText(), kPassword);
        // Return gives up the keyboard.
        QTest::keyClick(login->passwordText(), Qt::Key_Return);
        QVERIFY(!login->passwordText()->hasFocus());
        click(login->longInButton());
        // Checked at once after the click, before the loopback reply can arrive, so the progress
        // overlay must be shown synchronously; it is waited away a few lines on.
        QVERIFY(!ProgressHUD::allHUDsForView(login->view()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(topAlertMessage(), QStringLiteral("登录成功"), 5000);
        QCOMPARE(signedIn.count(), 1);
        // The success alert carries tag 98, which tells it apart from failure alerts that may
        // share the screen.
        QCOMPARE(AlertCenter::shared().topAlert()->tag(), 98);
        QTRY_VERIFY(ProgressHUD::allHUDsForView(login->view()).isEmpty());
        // While the success alert is up the login screen stays on top; only answering it leaves
        // the screen.
        QCOMPARE(top(), login);
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确认")));
        QTRY_VERIFY(top() != login);
        QVERIFY(ZVRCommon::isAccountLogin());
        // The password is kept asynchronously after sign-in, hence the polling comparison.
        QTRY_COMPARE(keptPassword(), kPassword);
    }

    void theLoginFieldsBehave() {
        // Set before the screen is built, so the screen prefills its email field from this default
        // when it loads.
        platform::UserDefaults::standard().setObject("email", kEmail);
        auto *login = show(new ZVRLogInViewController());
        QCOMPARE(login->emailText()->text(), kEmail);
        typeInto(login->passwordText(), QStringLiteral("typed"));
        login->passwordText()->resignFirstResponder();
        QCOMPARE(login->passwordText()->text(), QStringLiteral("typed"));
        // Editing the password again starts from nothing.
        login->passwordText()->becomeFirstResponder();
        // Becoming first responder again clears the field, so "typed" is gone before any new
        // letters arrive.
        QCOMPARE(login->passwordText()->text(), QString());
        // A click elsewhere gives up the keyboard.
        QTest::mouseClick(login->view(), Qt::LeftButton, {}, QPoint(160, 500));
        QVERIFY(!login->passwordText()->hasFocus());
        // The check box shows the password's letters.
        click(login->checkButton());
        // Two clicks on the box switch the echo mode to Normal and back to Password.
        QCOMPARE(login->passwordText()->echoMode(), QLineEdit::Normal);
        click(login->checkButton());
        QCOMPARE(login->passwordText()->echoMode(), QLineEdit::Password);
        // A wrong password: the reason, the screen stays.
        typeInto(login->passwordText(), QStringLiteral("wrong_1"));
        click(login->longInButton());
        QTRY_COMPARE_WITH_TIMEOUT(topAlertMessage(), QStringLiteral("身份验证失败"), 5000);
        // Answered by button index 0 instead of a title; the failed sign-in leaves the screen on
        // top and no account signed in.
        QVERIFY(AlertCenter::shared().answer(0));
        QCOMPARE(top(), login);
        QVERIFY(!ZVRCommon::isAccountLogin());
    }

    void socialButtonsByTheQqSetting() {
        // No QqAppID default is set, so two of the five social buttons are hidden and the other
        // three share one row.
        auto *login = show(new ZVRLogInViewController());
        QVERIFY(login->socialButton("qqBtn")->isHidden());
        QVERIFY(login->socialButton("tencentBtn")->isHidden());
        // The row sits 20 below the bottom of the view tagged 20. Three 47-wide buttons with 20
        // between them span 181, centred in 320 from x 69.5: the next starts at 69.5 + 67 = 136.5
        // and the last at 203.5.
        const qreal row = frame(viewWithTag(login->view(), 20)).bottom() + 20;
        QCOMPARE(frame(login->socialButton("renrenBtn")), QRectF(136.5, row, 47, 47));
        QCOMPARE(frame(login->socialButton("sinaBtn")), QRectF(69.5, row, 47, 47));
        QCOMPARE(frame(login->socialButton("doubanBtn")), QRectF(203.5, row, 47, 47));

        // The QqAppID setting is read when a login screen is built, so the first screen is popped
        // and a new one pushed after setting it.
        m_nav->popViewController(false);
        platform::UserDefaults::standard().setObject("QqAppID", "100");
        auto *again = new ZVRLogInViewController();
        m_nav->pushViewController(again, false);
        QVERIFY(again->socialButton("qqBtn")->isVisible());
        // This button only raises a notice; answering it keeps the new login screen on top.
        click(again->socialButton("tencentBtn"));
        QCOMPARE(topAlertMessage(),
                 QStringLiteral("腾讯微博账号暂时无法和安卓端账号及PC端账号同步"));
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确定")));
        QCOMPARE(top(), again);
    }

    void theHubOpensTheLoginScreenOnRequest() {
        // Built without show(): the hub is the navigation root, so the login screen the
        // notification opens lands directly on top of it.
        m_window = std::make_unique<Window>();
        auto *hub = new ZVRRootViewController();
        m_nav = new NavigationController(hub);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        Posts cogradient({"CogradientLoginSuccess"});
        platform::NotificationCenter::defaultCenter().post(
            "ShowLoginViewEvent", QVariantMap{{"login", ZVRLoginModel::CogradientType}});
        // Checked without waiting, so posting ShowLoginViewEvent must push the login screen
        // synchronously.
        auto *login = qobject_cast<ZVRLogInViewController *>(m_nav->topViewController());
        QVERIFY(login);
        QCOMPARE(hub->logInViewController(), login);
        // The "login" value in the post's map decides the type the screen's model takes.
        QCOMPARE(login->model().type(), ZVRLoginModel::CogradientType);
        // A third-party success for the cogradient type posts CogradientLoginSuccess exactly once
        // and then takes the login screen off the stack.
        login->thirdPartLoginDidSucess();
        QCOMPARE(cogradient.seen.size(), 1);
        QTRY_VERIFY(m_nav->topViewController() != login);
    }

    // ---- registration ----

    void registrationByClicks() {
        auto *login = show(new ZVRLogInViewController());
        // The register button pushes the registration screen over the login screen, leaving three
        // screens on the stack.
        click(login->registerButton());
        auto *reg = qobject_cast<ZVRRegisterViewController *>(top());
        QVERIFY(reg);
        using F = ZVRRegisterModel::Field;
        // Each empty field's placeholder is read whole, never cut.
        for (F f : {F::Email, F::Nickname, F::Password, F::RePassword}) {
            TextField *tf = reg->field(f);
            const QMargins m = tf->textMargins();
            // For a field 200 wide with text margins of 10 on each side, room is 200 - 10 - 10 - 4
            // = 176, and the placeholder's advance must not exceed it.
            const int room = tf->width() - m.left() - m.right() - 4; // the line edit's own margin
            QVERIFY2(QFontMetrics(tf->font()).horizontalAdvance(tf->placeholderText()) <= room,
                     qPrintable(tf->placeholderText()));
        }
        typeInto(reg->field(F::Email), QStringLiteral("new@zevrin"));
        typeInto(reg->field(F::Nickname), QStringLiteral("新读者"));
        typeInto(reg->field(F::Password), QStringLiteral("abc"));
        typeInto(reg->field(F::RePassword), QStringLiteral("abcd"));
        // Resigning the last field runs its end-of-editing check; each earlier field was checked
        // when typeInto moved focus to the next one.
        reg->field(F::RePassword)->resignFirstResponder();
        // The marks follow the fields as they end editing.
        QCOMPARE(reg->markView(F::Email)->image(), Image::named("register_wrong.png"));
        QCOMPARE(reg->markView(F::Password)->image(), Image::named("register_wrong.png"));
        QCOMPARE(reg->markView(F::RePassword)->image(), Image::named("register_wrong.png"));

        click(reg->registerButton());
        // With several fields wrong, the email message comes up, and synchronously, before
        // anything is sent.
        QCOMPARE(topAlertMessage(), QStringLiteral("请输入正确的邮箱地址"));
        // The alert holds the keyboard while it is up; answered, the e-mail field has it.
        QVERIFY(AlertCenter::shared().answer(0));
        QCOMPARE(top(), reg);
        QVERIFY(reg->field(F::Email)->hasFocus());

        reg->field(F::Email)->end(false);
        reg->field(F::Email)->becomeFirstResponder();
        reg->field(F::Email)->typeText(QStringLiteral(".com"));
        typeInto(reg->field(F::Password), QStringLiteral("pass_12"));
        typeInto(reg->field(F::RePassword), QStringLiteral("pass_12"));
        reg->field(F::RePassword)->resignFirstResponder();
        QCOMPARE(reg->markView(F::Email)->image(), Image::named("register_correct.png"));
        QCOMPARE(reg->markView(F::RePassword)->image(), Image::named("register_correct.png"));
        click(reg->registerButton());
        QTRY_COMPARE_WITH_TIMEOUT(topAlertMessage(), QStringLiteral("您已注册并成功登录系统。"),
                                  5000);
        // Once registration succeeds the register button is disabled, so a second click cannot
        // send another request while the alert is up.
        QVERIFY(!reg->registerButton()->isEnabled());
        QCOMPARE(platform::UserDefaults::standard().stringForKey("accountName"),
                 QStringLiteral("新读者"));
        // Dismissing goes back past the login screen.
        QVERIFY(AlertCenter::shared().answer(0));
        // Answering pops both the registration and the login screens, leaving only the plain root.
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
    }

    // ---- settings ----

    void settingsRowsAndAccount() {
        auto *settings = show(new ZVRSettingViewController());
        TableView *table = settings->tableView();
        // Signed out, the label and the first row read the sign-in prompt and the account name
        // stays hidden.
        QCOMPARE(settings->loginState()->text(), QStringLiteral("请登录"));
        QVERIFY(settings->loginState()->isVisible());
        QVERIFY(!settings->accountName()->isVisible());
        QCOMPARE(settings->rightButton()->currentTitle(), QStringLiteral("登录"));
        QCOMPARE(cell(table, 0, 0)->textLabel()->text(), QStringLiteral("请登录"));
        // Row 2,2 is the about row; row 0,0 mirrors the sign-in state.
        QCOMPARE(cell(table, 2, 2)->textLabel()->text(), QStringLiteral("关于"));

        // The account button leads to the login screen; signing in there shows the account.
        click(settings->rightButton());
        auto *login = qobject_cast<ZVRLogInViewController *>(top());
        QVERIFY(login);
        typeInto(login->emailText(), kEmail);
        typeInto(login->passwordText(), kPassword);
        click(login->longInButton());
        QTRY_COMPARE_WITH_TIMEOUT(topAlertMessage(), QStringLiteral("登录成功"), 5000);
        QVERIFY(AlertCenter::shared().answer(0));
        // Answering the success alert returns to settings, which then shows the server's nickname
        // for the account in the label, the button and the first row.
        QTRY_COMPARE(top(), settings);
        QCOMPARE(settings->accountName()->text(), QStringLiteral("读者"));
        QVERIFY(settings->accountName()->isVisible());
        QCOMPARE(settings->rightButton()->currentTitle(), QStringLiteral("注销"));
        QCOMPARE(cell(table, 0, 0)->textLabel()->text(), QStringLiteral("读者"));

        // Signing out by the button's question.
        QTRY_COMPARE(keptPassword(), kPassword);
        click(settings->rightButton());
        QCOMPARE(AlertCenter::shared().topAlert()->title(), QStringLiteral("是否退出登录？"));
        // Signed in, the same button asks first; only answering with the sign-out button signs
        // out.
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("退出")));
        QCOMPARE(settings->rightButton()->currentTitle(), QStringLiteral("登录"));
        QCOMPARE(cell(table, 0, 0)->textLabel()->text(), QStringLiteral("请登录"));
        // Signing out writes "0" as the account id, the value used for no account.
        QCOMPARE(platform::UserDefaults::standard().stringForKey("accountID"), QStringLiteral("0"));
        // The keychain entry is removed asynchronously, hence the polling check.
        QTRY_VERIFY(!keychainHoldsPassword());
    }

    void serverTextIsShownAsTyped() {
        // A nickname with markup from the web service is shown as it is, not as rich text.
        const QString name = QStringLiteral("<b>读者</b>&amp;<img src=x>");
        // A second account whose nickname holds markup and an entity; it is signed in through the
        // model, not the screen.
        m_server->addAccount("markup@zevrin.test", kPassword, name);
        RecordingPresentation presenter;
        ZVRLoginModel model;
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        model.logInButtonPressed("markup@zevrin.test", kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
        auto *settings = show(new ZVRSettingViewController());
        QCOMPARE(settings->accountName()->text(), name);
        // The first eight characters drawn equal the first eight of the raw name, tags included,
        // so the label shows the markup as letters rather than rendering it.
        QCOMPARE(settings->accountName()->displayedLines().join(QString()).left(8), name.left(8));
        QCOMPARE(cell(settings->tableView(), 0, 0)->textLabel()->text(), name);
    }

    void settingsTogglesAndClosing() {
        auto &d = platform::UserDefaults::standard();
        d.setObject("autoSync", true);
        d.setObject("autoPush", true);
        auto *settings = show(new ZVRSettingViewController());
        // The value given here comes back as the object of the exitSetting post when the screen is
        // left.
        settings->setFromWhere(QStringLiteral("fromHome"));
        TableView *table = settings->tableView();
        // Rows 1,1 and 1,2 each hold a toggle with a left (off) and a right (on) half.
        auto *sync = cell(table, 1, 1)->findChild<ZVRToggleView *>();
        auto *push = cell(table, 1, 2)->findChild<ZVRToggleView *>();
        QVERIFY(sync && push);
        QVERIFY(sync->isOn());
        // Each click writes its default at once, so the value is compared straight after the
        // click.
        click(push->leftButton());
        QCOMPARE(d.boolForKey("autoPush"), false);
        QVERIFY(!push->isOn());
        click(sync->leftButton());
        QCOMPARE(d.boolForKey("autoSync"), false);
        click(sync->rightButton());
        QCOMPARE(d.boolForKey("autoSync"), true);
        // The toggles' rows have no arrow; the others have one.
        QVERIFY(!cell(table, 1, 1)->findChild<ImageView *>());
        QVERIFY(cell(table, 1, 0)->findChild<ImageView *>());

        Posts exits({"exitSetting"});
        // The store button posts exitSetting once and pops the settings screen back to the root.
        click(settings->storeButton());
        QCOMPARE(exits.seen.size(), 1);
        QCOMPARE(exits.seen[0].object.toString(), QStringLiteral("fromHome"));
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
    }

    // Tab goes through the settings as a person reads them: 书城 in the title bar, the account's
    // button, the list, then the toggles inside it from the top.
    void settingsAreGoneRoundInReadingOrder() {
        auto *settings = show(new ZVRSettingViewController());
        TableView *table = settings->tableView();
        QWidget *sync = cell(table, 1, 1)->findChild<ZVRToggleView *>()->leftButton();
        QWidget *push = cell(table, 1, 2)->findChild<ZVRToggleView *>()->leftButton();
        const auto focused = [this] { return KeyboardFocus::focusWidgetOf(m_window.get()); };
        const auto tab = [&] {
            QWidget *to = focused();
            QTest::keyClick(to ? to : m_window.get(), Qt::Key_Tab);
        };
        // Up to 30 Tabs bring focus to the store button from wherever it starts; if it never
        // arrives, the order comparison fails at its first entry.
        for (int i = 0; i < 30 && focused() != settings->storeButton(); ++i)
            tab();
        QList<QWidget *> order{focused()};
        // Three more Tabs give the three stops that follow the store button.
        for (int i = 0; i < 3; ++i) {
            tab();
            order << focused();
        }
        QCOMPARE(order,
                 QList<QWidget *>({settings->storeButton(), settings->rightButton(), table, sync}));
        // The toggles' halves, row by row, come after it.
        for (int i = 0; i < 4 && focused() != push; ++i)
            tab();
        QCOMPARE(focused(), push);
    }

    void settingsRowsOpenTheirScreens() {
        // Handlers for the mailto and http schemes go to the catcher, so the mail and app rows
        // hand their addresses to it instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), nullptr, nullptr);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        auto *settings = show(new ZVRSettingViewController());
        TableView *table = settings->tableView();

        // Signed out, the reading record asks for a login.
        click(cell(table, 0, 3));
        QCOMPARE(AlertCenter::shared().topAlert()->title(), QStringLiteral("请您登录"));
        QVERIFY(qobject_cast<ZVRLogInViewController *>(top()));
        QVERIFY(AlertCenter::shared().answer(0));
        m_nav->popViewController(false);
        QTRY_COMPARE(top(), settings);

        click(cell(table, 1, 0));
        QVERIFY(qobject_cast<ZVREffectViewController *>(top()));
        m_nav->popViewController(false);
        click(cell(table, 2, 2));
        auto *about = qobject_cast<ZVRAboutViewController *>(top());
        QVERIFY(about);
        // The about screen shows version 1.0; its back button returns to settings.
        QCOMPARE(about->versionlabel()->text(), QStringLiteral("1.0"));
        click(about->view()->findChild<Button *>("backButton"));
        QTRY_COMPARE(top(), settings);

        // Rows 2,0 and 2,1 each open one address through the desktop, mail first and then the
        // app's http address on the loopback host, without raising any alert.
        click(cell(table, 2, 0));
        click(cell(table, 2, 1));
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(catcher.urls[1], QUrl("http://127.0.0.1:8080/app"));
        QCOMPARE(AlertCenter::shared().count(), 0);
        // The binding row opens the binding screen.
        click(cell(table, 0, 1));
        QVERIFY(qobject_cast<ZVRSettingWeiBoViewController *>(top()));
        m_nav->popViewController(false);
        QTRY_COMPARE(top(), settings);
        // The purchased-books row opens the purchased-books screen.
        click(cell(table, 0, 2));
        QVERIFY(qobject_cast<ZVRCogradientViewController *>(top()));
        m_nav->popViewController(false);
        QTRY_COMPARE(top(), settings);
        // Both handlers are removed while the catcher still exists, so no handler outlives it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void effectChoiceReachesTheReader() {
        auto *effect = show(new ZVREffectViewController());
        TableView *table = effect->tableView();
        auto checkShown = [&](int row) {
            auto *check = cell(table, 0, row)->findChild<ImageView *>("check");
            return check && check->isVisible();
        };
        // With no gestureType default, the check mark is on row 0.
        QVERIFY(checkShown(0));
        QVERIFY(!checkShown(3));
        click(cell(table, 0, 3));
        // Clicking row 3 stores 3 as gestureType and moves the single check mark from row 0 to row
        // 3.
        QCOMPARE(platform::UserDefaults::standard().integerForKey("gestureType"), 3);
        QVERIFY(checkShown(3));
        QVERIFY(!checkShown(0));

        // A reading screen reads the choice when it lays out.
        ZVRReadingPageArea::setFactory([](ZVRReadingViewController *screen) {
            return std::make_unique<readingtest::ScriptedPageArea>(screen);
        });
        // The chapter and book are built in memory with one empty page, shared by the chapter and
        // the edition, which is enough for the reading screen to lay out.
        auto chapter =
            ZVRChapter::initWithPath(QStringLiteral("/nonexistent/c.1001.html"), QString(), 0, 5);
        auto page = std::make_shared<ZVRPage>();
        chapter->setPageArray({page});
        auto book = ZVRBook::init();
        book->bookAccount = std::make_shared<ZVRAccount>();
        book->chineseBookEdition->chapters << chapter;
        book->chineseBookEdition->pageArray = {page};
        ZVRReadingSession::Setup setup;
        setup.readingBook = book;
        setup.currentBookEdition = book->chineseBookEdition;
        auto *reading = new ZVRReadingViewController(std::make_shared<ZVRReadingSession>(setup));
        reading->refreshViews();
        // Laying out makes the session read gestureType, so the 3 chosen above is seen and maps to
        // the Reveal turn.
        QCOMPARE(reading->session()->swipeGestureType(), 3);
        QCOMPARE(ZVRReadingMath::turnKind(reading->session()->swipeGestureType()),
                 ZVRReadingMath::TurnKind::Reveal);
        // A new choice while the reading screen exists reaches it when its session refreshes its
        // views: row 1 gives type 1.
        click(cell(table, 0, 1));
        reading->session()->refreshViews();
        QCOMPARE(reading->session()->swipeGestureType(), 1);
        // The reading screen was never pushed or shown, so the test deletes it itself.
        delete reading;
        ZVRReadingPageArea::setFactory({});
    }

    // ---- reading record ----

    void recordWithCharts() {
        // The default account is signed in first, since the record asks for a login when signed
        // out.
        signIn();
        QJsonArray hours;
        // Reading per hour of the day: 3 at hour 0, 4 at hour 1, 12 at hour 21, 0 elsewhere.
        for (int h = 0; h < 24; ++h)
            hours.append(h == 0 ? 3 : h == 1 ? 4 : h == 21 ? 12 : 0);
        m_server->setExperienceInfo(m_accountId, QJsonObject{{"errorCode", 0},
                                                             {"ranking", 0.355},
                                                             {"readingQuantity", 4},
                                                             {"readingHabit", hours},
                                                             {"zhReadingTime", 15},
                                                             {"enReadingTime", 7},
                                                             {"totalReadingTime", 22},
                                                             {"useDays", 3}});
        auto *record = show(new ZVRExperienceViewController());
        QTRY_VERIFY_WITH_TIMEOUT(record->pieSeries(), 5000);
        // A ranking of 0.355 is shown as the whole percent "35%"; the other labels show the counts
        // as sent.
        QCOMPARE(record->RankLabel()->text(), QStringLiteral("35%"));
        QCOMPARE(record->readingQuantity()->text(), QStringLiteral("4"));
        QCOMPARE(record->ReadingTime()->text(), QStringLiteral("22"));
        QCOMPARE(record->useDays()->text(), QStringLiteral("3"));
        // With reading present there is no notice view.
        QVERIFY(!record->noRecordView());
        // The page in sight: Tab reaches its share button, after the title bar, and scrolls it
        // into sight.
        QVERIFY(!KeyboardFocus::isCovered(record->shareButton()));
        QWidget *share = record->shareButton();
        const auto focused = [this] { return KeyboardFocus::focusWidgetOf(m_window.get()); };
        QList<QWidget *> stops;
        // At most six Tabs, each stop recorded, so the check can show that the refresh button
        // comes before the share button.
        for (int i = 0; i < 6 && focused() != share; ++i) {
            QWidget *to = focused();
            QTest::keyClick(to ? to : m_window.get(), Qt::Key_Tab);
            stops << focused();
        }
        QCOMPARE(focused(), share);
        QVERIFY(stops.contains(record->refreshButton()));
        QVERIFY(stops.indexOf(record->refreshButton()) < stops.indexOf(share));
        // The share button's rectangle, mapped into the window, must lie inside it: reaching it by
        // Tab scrolled it into sight.
        const QRect inWindow(share->mapTo(m_window.get(), QPoint(0, 0)), share->size());
        QVERIFY(m_window->rect().contains(inWindow));

        QPieSeries *pie = record->pieSeries();
        QCOMPARE(pie->count(), 2);
        // The Chinese slice holds 15 and the English slice 7 of the total 22.
        QCOMPARE(pie->slices()[0]->value(), 15.0);
        QCOMPARE(pie->slices()[0]->color(), QColor::fromRgbF(0, 0.6f, 0.8f));
        QVERIFY(pie->slices()[0]->label().startsWith(QStringLiteral("中文书籍")));
        QCOMPARE(pie->slices()[1]->value(), 7.0);
        QCOMPARE(pie->slices()[1]->color(), QColor::fromRgbF(0, 74 / 255.0f, 128 / 255.0f));
        QCOMPARE(frame(record->pieChart()), QRectF(0, 180, 320, 220));

        // Thirteen points at the even hours: bin 0 = 3 + 4 at 0 and again at 24.
        QLineSeries *line = record->lineSeries();
        QVERIFY(line);
        const QList<QPointF> points = line->points();
        QCOMPARE(points.size(), 13);
        QList<QPointF> expected;
        for (int i = 0; i < 13; ++i)
            expected << QPointF(2 * i, i == 0 || i == 12 ? 7 : i == 10 ? 12 : 0);
        QCOMPARE(points, expected);
        QCOMPARE(record->lineYAxis()->min(), 0.0);
        // For a peak of 12 the axis tops out at 14; after the refresh below, a peak of 2 gives a
        // top of 4.
        QCOMPARE(record->lineYAxis()->max(), 14.0);
        // Whole-number lines: 0, 5, 10 up to 14.
        QCOMPARE(record->lineYAxis()->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(record->lineYAxis()->tickAnchor(), 0.0);
        // Ticks every 5 from 0 here; with the smaller figures after the refresh, every 1.
        QCOMPARE(record->lineYAxis()->tickInterval(), 5.0);
        QCOMPARE(record->lineXAxis()->min(), 0.0);
        QCOMPARE(record->lineXAxis()->max(), 24.0);
        QCOMPARE(frame(record->lineGraph()), QRectF(0, 430, 320, 260));

        // The picture leaves the share button out.
        const QImage picture = record->captureScrollView();
        // The picture is 320 wide and 45 shorter than 760, and the share button's top lies at or
        // below its bottom edge, so the button is not in the picture.
        QCOMPARE(picture.size(), QSize(320, 760 - 45));
        QVERIFY(frame(record->shareButton()).top() >= picture.height());

        // Refresh: new figures replace the charts.
        // Labels on both slices while both have reading, parted by a white edge.
        QVERIFY(pie->slices()[0]->isLabelVisible());
        QVERIFY(pie->slices()[1]->isLabelVisible());
        // With both slices holding reading, each is labelled and the first is edged in white.
        QCOMPARE(pie->slices()[0]->borderColor(), QColor(Qt::white));

        // Refresh: new figures replace the charts. No English reading: its slice is not labelled
        // (its pointer would point at nothing); the axis counts in ones.
        m_server->setExperienceInfo(m_accountId, QJsonObject{{"errorCode", 0},
                                                             {"zhReadingTime", 2},
                                                             {"enReadingTime", 0},
                                                             {"totalReadingTime", 2},
                                                             {"readingHabit", QJsonArray{1, 1}}});
        // The refresh destroys the old series and builds a new one; waiting for the old pointer to
        // go null and a new series to exist shows the refresh has finished.
        QPointer<QPieSeries> old = pie;
        click(record->refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull() && record->pieSeries(), 5000);
        // The habit [1, 1] makes bin 0 = 1 + 1 = 2.
        QCOMPARE(record->lineSeries()->points().first(), QPointF(0, 2));
        QCOMPARE(record->lineYAxis()->max(), 4.0);
        QCOMPARE(record->lineYAxis()->tickInterval(), 1.0);
        QVERIFY(record->pieSeries()->slices()[0]->isLabelVisible());
        QVERIFY(!record->pieSeries()->slices()[1]->isLabelVisible());
        // No white seam drawn from the centre: the whole pie is edged in its own colour and the
        // empty slice not at all.
        QCOMPARE(record->pieSeries()->slices()[0]->borderColor(),
                 record->pieSeries()->slices()[0]->color());
        // The empty English slice gets a fully transparent edge, so nothing is drawn for it.
        QCOMPARE(record->pieSeries()->slices()[1]->borderColor().alpha(), 0);
    }

    void recordWithoutReading() {
        // No reading figures are set for the account, so the record shows its notice instead of
        // charts.
        signIn();
        auto *record = show(new ZVRExperienceViewController());
        QTRY_VERIFY_WITH_TIMEOUT(record->noRecordView(), 5000);
        auto *label = record->noRecordView()->findChild<Label *>("noRecordLabel");
        QCOMPARE(label->text(), QStringLiteral("您还没有读书哟！快去选书吧!"));
        // The notice label sits at x 50 here; after a failed request it sits at x 20.
        QCOMPARE(frame(label), QRectF(50, 100, 280, 100));
        QVERIFY(!record->pieSeries());
        QVERIFY(!record->lineGraph());
        // An account without reading raises no alert, only the notice.
        QCOMPARE(AlertCenter::shared().count(), 0);
        // The notice lies over the page: its share button, out of sight under it, is no stop.
        QVERIFY(KeyboardFocus::isCovered(record->shareButton()));
        QVERIFY(!KeyboardFocus::isCovered(record->refreshButton()));
    }

    void recordFailures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The session lapsed and no re-login password is kept: the lapsed sign-in's road
        // speaks, with the login screen offered; the screen adds nothing of its own.
        QTest::newRow("login lapsed") << 3 << "登录已过期，请重新登录";
        // A server error code of 5 gives the network-failure message, with no login offered.
        QTest::newRow("server error") << 5 << "当前网络连接失败！请检查你的网络状态";
    }
    void recordFailures() {
        QFETCH(int, code);
        QFETCH(QString, message);
        signIn();
        // For the lapsed case the kept re-login password is removed before the screen asks for its
        // figures.
        if (code == 3)
            platform::Keychain::shared().remove(ZVRAccountKeeper::ReloginPasswordKey);
        Posts login({"ShowLoginViewEvent"});
        // The fault is injected before the screen is shown, so the screen's first request already
        // gets the error code.
        m_server->inject("/ExperienceService.svc/GetExperienceInfo", Fault::errorCode(code));
        auto *record = show(new ZVRExperienceViewController());
        // Exactly one alert comes, whatever the code; the screen raises none of its own.
        QTRY_VERIFY_WITH_TIMEOUT(AlertCenter::shared().count() == 1, 5000);
        // The lapsed sign-in's road speaks before the screen hears its answer: the screen's
        // own words show once the answer has reached it.
        QTRY_VERIFY_WITH_TIMEOUT(record->noRecordView(), 5000);
        auto *label = record->noRecordView()->findChild<Label *>("noRecordLabel");
        QCOMPARE(label->text(), QStringLiteral("当前网络状况不好，无法获取阅历数据!"));
        // The overlay is gone, whatever the code.
        QVERIFY(ProgressHUD::allHUDsForView(record->view()).isEmpty());
        QCOMPARE(topAlertMessage(), message);
        // On failure the notice label sits at x 20, unlike the x 50 of an account without reading.
        QCOMPARE(frame(label), QRectF(20, 100, 280, 100));
        if (code == 3) {
            // Answering the lapsed alert with its login button posts ShowLoginViewEvent exactly
            // once.
            QVERIFY(AlertCenter::shared().answer(QStringLiteral("登录")));
            QCOMPARE(login.names(), QStringList{"ShowLoginViewEvent"});
        }
    }

    // ---- start menu and guide ----

    void startMenuButtons() {
        // Saved only later, after the first menu has been checked; until then nothing is recorded
        // as read.
        ZVRCurrentBookState s;
        s.bookId = 0;
        s.accountId = QStringLiteral("0");
        s.languageType = 1;
        auto *menu = new ZVRHomePageViewController();
        menu->setAccountid(QStringLiteral("0"));
        menu->setBookid(12);
        show(menu);
        // Nothing read yet: continue is off, its label dimmed.
        QVERIFY(!menu->buttonWithTag(4)->isEnabled());
        QCOMPARE(alpha(menu->gonReadLabel()), 0.6);
        Posts posts({"goBookStoreView", "goSearchView", "goBookshelfView", "goSettingView",
                     "StartReadingEvent", "exitHomePage"});
        // Tags 0 to 3 post, in order, the store, search, bookshelf and settings events, each
        // without leaving the menu.
        for (int tag = 0; tag < 4; ++tag)
            click(menu->buttonWithTag(tag));
        QCOMPARE(posts.names(), (QStringList{"goBookStoreView", "goSearchView", "goBookshelfView",
                                             "goSettingView"}));
        // The back button posts exitHomePage and pops the menu, leaving the root.
        click(menu->backButton());
        QCOMPARE(posts.seen.last().name, QStringLiteral("exitHomePage"));
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);

        // With a book read, continue opens the last book.
        QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
        auto *again = new ZVRHomePageViewController();
        again->setBookid(12);
        m_nav->pushViewController(again, false);
        QVERIFY(again->buttonWithTag(4)->isEnabled());
        QCOMPARE(alpha(again->gonReadLabel()), 1.0);
        click(again->buttonWithTag(4));
        QCOMPARE(posts.seen.last().name, QStringLiteral("StartReadingEvent"));
        // The bookID sent is the menu's own 12 from setBookid, not the saved state's bookId of 0.
        QCOMPARE(posts.seen.last().object.toMap().value("bookID").toString(), QStringLiteral("12"));
    }

    void guideShownOnceAndLeftByPaging() {
        // An installation that started before this guide existed.
        platform::UserDefaults::standard().setObject("firstLoad", "Yes");
        // Builds the hub as the navigation root without waiting for the window to be active; used
        // for the first start and again for the next.
        auto makeHub = [this]() {
            m_window = std::make_unique<Window>();
            auto *hub = new ZVRRootViewController();
            m_nav = new NavigationController(hub);
            m_window->setRootViewController(m_nav);
            m_window->makeKeyAndVisible();
            return hub;
        };
        auto *hub = makeHub();
        QTRY_VERIFY(hub->welcomeViewController());
        ZVRWelcomeViewController *guide = hub->welcomeViewController();
        QTRY_VERIFY(guide->view()->isVisible());
        ScrollView *pages = guide->scrollView();
        // Five pictures of 320 make the content width; the last page begins at 4 × 320 = 1280.
        QCOMPARE(pages->contentSize(), QSizeF(1602, 568));
        // Paging through the five pictures keeps the guide; pushing past the last one ends it.
        for (int i = 0; i < 4; ++i)
            pages->scriptedDragBy(QPointF(-200, 0), 4, QPointF(-600, 0));
        QTRY_COMPARE(pages->contentOffset().x(), 1280.0);
        QVERIFY(hub->welcomeViewController());
        QSignalSpy removed(guide, &ZVRWelcomeViewController::removed);
        // A drag back on the last page stays; a slow push past it (no flick) leaves.
        pages->scriptedDragBy(QPointF(60, 0), 4);
        QTRY_COMPARE(pages->contentOffset().x(), 1280.0);
        QCOMPARE(removed.count(), 0);
        // A slow drag of 120 past the last page, with no flick velocity, removes the guide.
        pages->scriptedDragBy(QPointF(-120, 0), 4);
        QTRY_COMPARE(removed.count(), 1);

        // The next start shows nothing.
        m_window.reset();
        delete m_nav;
        auto *next = makeHub();
        // The 50 ms wait gives the new hub time to put up the guide if it were going to.
        QTest::qWait(50);
        QVERIFY(!next->welcomeViewController());
    }

    void guideStartButton() {
        // Only builds the window with the plain root; the returned pointer is null and is replaced
        // by the guide presented on the root.
        auto *guide = show<ZVRWelcomeViewController>(nullptr);
        guide = new ZVRWelcomeViewController();
        m_nav->topViewController()->presentViewController(guide, false);
        // The start button lies on the fifth page, 77 to the right of its start at 1280.
        QCOMPARE(frame(guide->startButton()), QRectF(1357, 440, 182, 6));
        QSignalSpy removed(guide, &ZVRWelcomeViewController::removed);
        // Jumping straight to the last page makes the start button visible, so click() accepts it.
        guide->scrollView()->setContentOffset(QPointF(1280, 0));
        click(guide->startButton());
        QCOMPARE(removed.count(), 1);
    }

    // The guide has the keyboard when it shows: the arrow keys and Space page it, Return on the
    // last page leaves it as the button there does; Tab reaches that button, Shift+Tab goes back.
    void guidePagedAndLeftByKeys() {
        show<ZVRWelcomeViewController>(nullptr);
        auto *guide = new ZVRWelcomeViewController();
        m_nav->topViewController()->presentViewController(guide, false);
        QSignalSpy removed(guide, &ZVRWelcomeViewController::removed);
        ScrollView *pages = guide->scrollView();
        auto press = [this](int key) {
            QWidget *to = platform::ui::KeyboardFocus::focusWidgetOf(m_window.get());
            QVERIFY(to);
            QTest::keyClick(to, Qt::Key(key));
        };
        // Presenting the guide gives its view the keyboard focus.
        QCOMPARE(platform::ui::KeyboardFocus::focusWidgetOf(m_window.get()), guide->view());
        press(Qt::Key_Right);
        // The right arrow turns one page of 320; the left arrow turns it back to 0.
        QTRY_COMPARE(pages->contentOffset().x(), 320.0);
        press(Qt::Key_Left);
        QTRY_COMPARE(pages->contentOffset().x(), 0.0);
        // Space, PageDown and two right arrows each advance a page: four pages from 0 reach 1280.
        for (int key : {Qt::Key_Space, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Right})
            press(key);
        QTRY_COMPARE(pages->contentOffset().x(), 1280.0);
        // Tab reaches its button ("开始阅读"), outlined, Shift+Tab goes back to the pictures.
        press(Qt::Key_Tab);
        QCOMPARE(platform::ui::KeyboardFocus::focusWidgetOf(m_window.get()),
                 static_cast<QWidget *>(guide->startButton()));
        // Reaching the button by Tab shows the focus outline.
        QVERIFY(platform::ui::KeyboardFocus::mark());
        press(Qt::Key_Backtab);
        QCOMPARE(platform::ui::KeyboardFocus::focusWidgetOf(m_window.get()), guide->view());
        QCOMPARE(removed.count(), 0);
        // Return on the last page removes the guide, as a click on its button does.
        press(Qt::Key_Return);
        QCOMPARE(removed.count(), 1);
    }
};

// Creates the application and runs each private slot as a test, with init() before and cleanup()
// after every one.
QTEST_MAIN(TestAccountScreens)
#include "tst_accountscreens.moc"
