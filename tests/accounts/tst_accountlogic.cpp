// The account screens' logic against the loopback web service over real HTTP: signing in,
// registering and signing in at once, the settings rows, toggles and signing out, the effect
// choice, the reading record with its figures and chart series, and the road of a lapsed
// sign-in that every call takes.
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVREffectModel.h"
#include "Logic/Setting/ZVRExperienceModel.h"
#include "Logic/Setting/ZVRLoginModel.h"
#include "Logic/Setting/ZVRRegisterModel.h"
#include "Logic/Setting/ZVRSettingModel.h"
#include "Logic/Setting/ZVRSilentLogin.h"
#include "Models/Requests/ZVRExperienceReq.h"
#include "Platform/Analytics.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRExperienceService.h"
#include "Services/ZVRGetBookBuySrv.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRURLUtil.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include "AccountTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <cmath>

using namespace accounttest;
using zvrtest::Fault;
using zvrtest::LoopbackServer;
using Field = ZVRRegisterModel::Field;
using Mark = ZVRRegisterModel::Mark;

namespace {
// The account that init() adds to the loopback server. Every sign-in here uses it, and the tests
// expect it to come back under the "email" setting while never showing up in an analytics label
// (no '@' allowed there).
const QString kEmail = QStringLiteral("reader@zevrin.test");
// The clear password. The tests expect it to go over the wire only as ZVRService::md5Hex of
// itself, to live in the in-memory keychain under ZVRAccountKeeper::ReloginPasswordKey, and never
// to appear in the settings file text.
const QString kPassword = QStringLiteral("secret_1");
// The server keys requestCount, lastRequest, inject and waitForRequests on these exact path
// strings. If the services' paths change, these must change with them, or the zero-count checks
// pass without testing anything.
const QString kLoginPath = QStringLiteral("/AccountService.svc/Login");
const QString kRegisterPath = QStringLiteral("/AccountService.svc/Register");
const QString kRecordPath = QStringLiteral("/ExperienceService.svc/GetExperienceInfo");

// The owner of ownership queries: the codes of their answers, in order.
struct BookBuyOwner : QObject, ZVRServiceDelegate<ZVRGetBookBuyResp> {
    // Both callbacks append, so codes holds one entry per answer in the order the answers came,
    // whether the query succeeded or failed. The lapsed sign-in test compares it to {0, 0} or {3,
    // 3}.
    QList<int> codes;
    // The count that the QTRY waits poll, so a test can wait for every delegated query to answer
    // before it reads codes.
    int answers() const { return int(codes.size()); }
    // Success answers land here. After a renewed session they carry errorCode 0.
    void requestDidSuccess(const std::shared_ptr<ZVRGetBookBuyResp> &r) override {
        codes.append(int(r->errorCode));
    }
    // Failure answers land here too. After a lapse that was not renewed they keep the lapse code
    // 3.
    void requestDidFailed(const std::shared_ptr<ZVRGetBookBuyResp> &r) override {
        codes.append(int(r->errorCode));
    }
};

// Records every notification posted under one name from the moment it is built. Posts made earlier
// are not seen, so tests build it just before the action whose post they count, or just before the
// action that must post nothing.
struct Posts : QObject {
    // The notifications received, in order. Tests check the count and, for exitSetting, the object
    // that came with the post.
    QList<platform::Notification> seen;
    // Registers with the default centre using this object as the observer. The lambda captures
    // this, so the Posts must outlive any post it may receive within the test.
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

// Writes a property list of string entries to the user "Info" path and replaces whatever was
// there. The tests use it to give the settings model its own rating address and feedback address.
void writeUserConfig(const QMap<QString, QString> &values) {
    // A minimal XML plist header and an open dict. The dict is closed after the loop.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    // QMap iterates in key order, so the file is the same for the same values. Each entry is
    // written as a key element followed by a string element.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    // If the open fails, QVERIFY records the failure and returns from this helper only. The
    // calling test goes on and then fails on its own checks.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml.toUtf8());
}
} // namespace

// Each private slot is one test. QtTest calls init() before it and cleanup() after it, so every
// test starts with a fresh environment, a fresh server and one fresh account.
class TestAccountLogic : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // Declared after m_env. cleanup() still resets the server explicitly first, so the server goes
    // before the environment it runs in.
    std::unique_ptr<LoopbackServer> m_server;
    // The id the server gave the init() account. Tests compare it to the stored "accountID", to
    // the record query's "accountId" field, and use it to set or read that account's reading data
    // on the server.
    QString m_accountId;

    // Signs in through the login form and waits until the password is kept.
    void signInThroughForm() {
        // The presenter and model live only in this helper, so their alerts do not leak into the
        // calling test's own presenter.
        RecordingPresentation presenter;
        ZVRLoginModel model;
        // Waiting on signedIn alone is not enough. The password reaches the keychain after the
        // signal, so the helper also polls keptPassword() until it matches, using QTRY's default
        // timeout.
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        model.logInButtonPressed(kEmail, kPassword);
        // Up to 5 s for the HTTP round trip to the loopback server.
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
        QTRY_COMPARE(keptPassword(), kPassword);
    }

private slots:
    // The order matters. The environment comes first, so settings and keychain start empty. The
    // server is then made the web service, and only then is the account added to it.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // A failed start ends the test here. Every later check would otherwise talk to no server.
        QVERIFY(zvrtest::startAsWebService(*m_server));
        // The server returns the new account's id. The nickname given here is what the settings
        // row and accountName() show once signed in, and it is also what makes the "nickname
        // taken" registration row fail.
        m_accountId = m_server->addAccount(kEmail, kPassword, QStringLiteral("读者"));
    }
    // Unwinds in reverse. First the web service is forgotten so nothing still points at the
    // server, then the server goes, then the environment.
    void cleanup() {
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // ---- login ----

    void loginRefusesBeforeAsking_data() {
        // Rows cover the order of the login form's own checks, all of which run before any
        // request.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // The value handed to Reachability::setFakeStatus. Rows named "no network" use 0, the
        // others use 2.
        QTest::addColumn<int>("network");
        // False rows clear the host override, so no web service is configured.
        QTest::addColumn<bool>("webService");
        QTest::addColumn<QString>("message");
        // Empty or blank fields win over everything else. Next comes the missing web service
        // (NoWebServiceMessage even with no network). The network message shows only when a web
        // service exists.
        QTest::newRow("both empty") << ""
                                    << "" << 2 << true << "邮箱和密码不能为空";
        QTest::newRow("e-mail of spaces")
            << "   " << kPassword << 2 << true << "邮箱和密码不能为空";
        QTest::newRow("password of spaces")
            << kEmail << " \t " << 2 << true << "邮箱和密码不能为空";
        QTest::newRow("no network") << kEmail << kPassword << 0 << true << "请连接网络后登录";
        QTest::newRow("empty wins over no network")
            << "" << kPassword << 0 << true << "邮箱和密码不能为空";
        // No web service configured: the network is not what is missing.
        QTest::newRow("no web service")
            << kEmail << kPassword << 2 << false << ZVRCommon::NoWebServiceMessage;
        QTest::newRow("no web service nor network")
            << kEmail << kPassword << 0 << false << ZVRCommon::NoWebServiceMessage;
        QTest::newRow("empty wins over no web service")
            << kEmail << "" << 2 << false << "邮箱和密码不能为空";
    }
    // Every refusal is synchronous. There is exactly one alert with the one confirm button, the
    // progress overlay is never shown, and the model is not left signing in.
    void loginRefusesBeforeAsking() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, network);
        QFETCH(bool, webService);
        QFETCH(QString, message);
        platform::Reachability::setFakeStatus(network);
        // Clearing the override leaves no host at all, because the test configuration names none
        // either. ZVRCommon::hasWebService() then reports none.
        if (!webService)
            ZVRURLUtil::setHostOverride(QString()); // the configuration names none either
        RecordingPresentation presenter;
        ZVRLoginModel model;
        model.logInButtonPressed(email, password);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("提示"));
        QCOMPARE(presenter.alerts[0].message, message);
        QCOMPARE(presenter.alerts[0].buttons, QStringList{QStringLiteral("确认")});
        QCOMPARE(presenter.progressShown, 0);
        QVERIFY(!model.isSigningIn());
        // The 50 ms pause gives a stray request time to reach the server, so the zero count below
        // proves no request was sent rather than one not yet arrived.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kLoginPath), 0);
    }

    // A successful sign-in stores the account and keeps the password, then ends only when the
    // success alert is answered.
    void signingInStoresTheAccount() {
        RecordingPresentation presenter;
        ZVRLoginModel model;
        // With the purchased-books type, answering the success alert also posts
        // "CogradientLoginSuccess". theStoredEmailGoesWithItsSession shows the default type posts
        // nothing.
        model.setType(ZVRLoginModel::CogradientType);
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        QSignalSpy finished(&model, &ZVRLoginModel::finished);
        // Built before pressing the button, so a post made at any point of the sign-in would be
        // counted.
        Posts cogradient(QStringLiteral("CogradientLoginSuccess"));

        model.logInButtonPressed(kEmail, kPassword);
        // The overlay goes up at once on pressing, before the reply. It comes down by the time
        // signedIn is emitted.
        QVERIFY(presenter.overlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
        QVERIFY(!presenter.overlayShown());

        // The password travels as its digest.
        const QJsonObject sent = m_server->lastRequest(kLoginPath).json();
        QCOMPARE(sent.value("email").toString(), kEmail);
        QCOMPARE(sent.value("password").toString(), ZVRService::md5Hex(kPassword));

        // The reply's account id and name and the typed e-mail are written to the standard
        // settings. The session id stored must be one the server still takes as live.
        QCOMPARE(defaultText("accountID"), m_accountId);
        QCOMPARE(defaultText("accountName"), QStringLiteral("读者"));
        QCOMPARE(defaultText("email"), kEmail);
        QVERIFY(m_server->isSessionLive(defaultText("sessionID")));
        QVERIFY(ZVRCommon::isAccountLogin());
        // The keychain write is polled for because it can land after signedIn.
        QTRY_COMPARE(keptPassword(), kPassword);
        // settingsFileText() synchronizes first, so this reads what is really on disk. The clear
        // password must not be in it.
        QVERIFY(!settingsFileText().contains(kPassword.toUtf8()));

        // Analytics keep the event, not the e-mail.
        const auto events = platform::Analytics::shared().events();
        // Exactly one analytics event, named "login". Its label must not contain an e-mail
        // address.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].name, QStringLiteral("login"));
        QVERIFY(!events[0].label.contains(QLatin1Char('@')));

        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].message, QStringLiteral("登录成功"));
        // The success alert carries kSuccessAlertTag and is marked as expecting an answer.
        // finished stays at 0 until alertAnswered is called with that tag.
        QCOMPARE(presenter.alerts[0].tag, ZVRLoginModel::kSuccessAlertTag);
        QVERIFY(presenter.alerts[0].answered);
        QCOMPARE(finished.count(), 0);
        // Answering with button 0 posts the purchased-books notification once and emits finished
        // once.
        model.alertAnswered(ZVRLoginModel::kSuccessAlertTag, 0);
        QCOMPARE(cogradient.seen.size(), 1);
        QCOMPARE(finished.count(), 1);
    }

    // A second sign-in on the same settings sends the stored session id as its cookie.
    // storedEmail() gives the e-mail kept by the first sign-in, for prefilling the form.
    void theStoredEmailGoesWithItsSession() {
        signInThroughForm();
        const QString session = defaultText("sessionID");
        RecordingPresentation presenter;
        ZVRLoginModel model;
        QCOMPARE(ZVRLoginModel::storedEmail(), kEmail);
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        model.logInButtonPressed(kEmail, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
        // sessionCookie() returns bytes, so the stored text is compared as UTF-8.
        QCOMPARE(m_server->lastRequest(kLoginPath).sessionCookie(), session.toUtf8());
        // Finishing without the purchased-books type posts nothing.
        Posts cogradient(QStringLiteral("CogradientLoginSuccess"));
        model.alertAnswered(ZVRLoginModel::kSuccessAlertTag, 0);
        QCOMPARE(cogradient.seen.size(), 0);
    }

    void loginFailuresShowTheReason_data() {
        QTest::addColumn<QString>("password");
        // The faultKind column maps each row to a server fault. The wrong-password row injects
        // none and relies on the server's own refusal.
        QTest::addColumn<int>("faultKind"); // 0 none, 1 non-JSON, 2 code 5, 3 dropped
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "secret_2" << 0 << "身份验证失败";
        QTest::newRow("not JSON") << kPassword << 1 << "请求服务器失败";
        QTest::newRow("server error") << kPassword << 2 << "未知服务器错误";
        QTest::newRow("connection dropped") << kPassword << 3 << "请求服务器失败";
    }
    void loginFailuresShowTheReason() {
        QFETCH(QString, password);
        QFETCH(int, faultKind);
        QFETCH(QString, message);
        // The non-JSON and error-code faults are injected with the default mode.
        if (faultKind == 1)
            m_server->inject(kLoginPath, Fault::nonJson());
        else if (faultKind == 2)
            m_server->inject(kLoginPath, Fault::errorCode(5));
        else if (faultKind == 3)
            m_server->inject(kLoginPath, Fault::dropConnection(), LoopbackServer::Always);
        RecordingPresentation presenter;
        ZVRLoginModel model;
        QSignalSpy signedIn(&model, &ZVRLoginModel::signedIn);
        model.logInButtonPressed(kEmail, password);
        // A failure always ends with one alert giving the reason, never the success message. The
        // overlay is also down by then.
        QTRY_COMPARE_WITH_TIMEOUT(presenter.alerts.size(), 1, 10000);
        QCOMPARE(presenter.alerts[0].message, message);
        QVERIFY(!presenter.messages().contains(QStringLiteral("登录成功")));
        QVERIFY(!presenter.overlayShown());
        QCOMPARE(signedIn.count(), 0);
        // Nothing of the account is stored: not signed in, and no "email" key in the settings.
        QVERIFY(!ZVRCommon::isAccountLogin());
        QVERIFY(!platform::UserDefaults::standard().hasKey("email"));
        // A short pause so that a late keychain write would show before the check that the
        // keychain holds no password.
        QTest::qWait(20);
        QVERIFY(!keychainHoldsPassword());
        // Another try is possible.
        QVERIFY(!model.isSigningIn());
    }

    void socialButtonsAndNotices() {
        // The arguments are 320 and 300. Each frame is a 47 by 47 square at y = 300 + 20 = 320.
        // Renren is centred on 320 / 2: 160 - 23.5 = 136.5. Sina and douban sit 67 (47 + 20) to
        // either side, at 69.5 and 203.5.
        const auto frames = ZVRLoginModel::socialButtonFrames(320, 300);
        QCOMPARE(frames.renren, QRectF(136.5, 320, 47, 47));
        QCOMPARE(frames.sina, QRectF(69.5, 320, 47, 47));
        QCOMPARE(frames.douban, QRectF(203.5, 320, 47, 47));
        // The QQ buttons show only with a non-empty "QqAppID" setting. An empty string counts the
        // same as no key.
        QVERIFY(!ZVRLoginModel::showsQqButtons());
        platform::UserDefaults::standard().setObject("QqAppID", "");
        QVERIFY(!ZVRLoginModel::showsQqButtons());
        platform::UserDefaults::standard().setObject("QqAppID", "100");
        QVERIFY(ZVRLoginModel::showsQqButtons());

        RecordingPresentation presenter;
        ZVRLoginModel model;
        QSignalSpy finished(&model, &ZVRLoginModel::finished);
        // The tencent notice is an alert with cancel and confirm buttons and kTencentAlertTag.
        model.tencentLogin();
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].tag, ZVRLoginModel::kTencentAlertTag);
        QCOMPARE(presenter.alerts[0].buttons,
                 (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        // Answering it, even with the second button, does not end the screen. Only
        // thirdPartLoginDidSucess emits finished.
        model.alertAnswered(ZVRLoginModel::kTencentAlertTag, 1);
        QCOMPARE(finished.count(), 0);
        model.thirdPartLoginDidSucess();
        QCOMPARE(finished.count(), 1);

        // The check box starts unchecked, and toggleCheck flips it.
        QVERIFY(!model.isChecked());
        model.toggleCheck();
        QVERIFY(model.isChecked());
    }

    // ---- registration ----

    void patternsMatchTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("password");
        // E-mail rows: the local part may hold letters, digits and . _ % + -, and the final label
        // needs 2 to 4 letters (5 or 1 fail). Whitespace around the address is ignored, but other
        // text after it is not.
        QTest::newRow("plain address") << "a.b_c%d+e-f@mail.example.com" << true << false;
        QTest::newRow("three-letter end") << "me@zevrin.com" << true << false;
        QTest::newRow("four-letter end") << "me@zevrin.info" << true << false;
        QTest::newRow("five-letter end") << "me@zevrin.books" << false << false;
        QTest::newRow("one-letter end") << "me@zevrin.c" << false << false;
        QTest::newRow("address in spaces") << "  me@zevrin.com \n" << true << false;
        QTest::newRow("address with text after") << "me@zevrin.com x" << false << false;
        QTest::newRow("no at sign") << "zevrin.com" << false << false;
        // Password rows: at least six word characters, counting Unicode letters and digits. So six
        // Chinese letters or six full-width digits pass, while five fail.
        QTest::newRow("five letters") << "abcde" << false << false;
        QTest::newRow("six letters") << "abcdef" << false << true;
        QTest::newRow("letters digits underscore") << "Ab_123" << false << true;
        QTest::newRow("underscores only") << "______" << false << true;
        QTest::newRow("five Chinese letters") << "读书人读书" << false << false;
        QTest::newRow("six Chinese letters") << "读书人读书人" << false << true;
        QTest::newRow("full-width digits") << "１２３４５６" << false << true;
        // Passwords are not trimmed. Any space, a leading space, a hyphen, a dot or a trailing
        // newline makes the whole text fail.
        QTest::newRow("a space inside") << "abc 123" << false << false;
        QTest::newRow("leading space") << " abcdef" << false << false;
        QTest::newRow("hyphen") << "abc-123" << false << false;
        QTest::newRow("dot") << "abc.123" << false << false;
        QTest::newRow("newline at the end") << "abcdef\n" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    // Both checks are static and run on the same text. A text can pass neither, but no row passes
    // both.
    void patternsMatchTheWholeText() {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, password);
        QCOMPARE(ZVRRegisterModel::isEmailAddress(text), email);
        QCOMPARE(ZVRRegisterModel::isPassword(text), password);
    }

    void registrationChecksInOrder_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("rePassword");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        // Shared valid values. Each row breaks one thing so that exactly one check decides the
        // result.
        const QString e = QStringLiteral("new@zevrin.com"), n = QStringLiteral("新读者"),
                      p = QStringLiteral("pass_12");
        // Presence checks come first, in form order: e-mail, nickname, password, then
        // confirmation, each on trimmed text. The e-mail format comes next, then the password
        // pattern, then the match.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "" << int(Field::Email) << "请输入您的邮箱";
        QTest::newRow("e-mail of spaces")
            << "   " << n << p << p << int(Field::Email) << "请输入您的邮箱";
        QTest::newRow("no nickname")
            << e << " " << p << p << int(Field::Nickname) << "请输入您的昵称";
        QTest::newRow("both passwords empty") << e << n << ""
                                              << "" << int(Field::Password) << "请输入您的密码";
        QTest::newRow("no confirmation")
            << e << n << p << "  " << int(Field::RePassword) << "请输入确认密码";
        // A bad e-mail is reported even though the password is also bad, because the format checks
        // go e-mail before password.
        QTest::newRow("bad e-mail before bad password")
            << "new@zevrin" << n << "abc"
            << "abc" << int(Field::Email) << "请输入正确的邮箱地址";
        QTest::newRow("short password") << e << n << "abcde"
                                        << "abcde" << int(Field::Password)
                                        << "密码6位以上，包含字母、数字、下划线，并且区分大小写";
        QTest::newRow("password with a space")
            << e << n << "abc 123"
            << "abc 123" << int(Field::Password)
            << "密码6位以上，包含字母、数字、下划线，并且区分大小写";
        QTest::newRow("confirmation differs")
            << e << n << p << "pass_13" << int(Field::RePassword) << "两次密码不一致";
        // The match is case-sensitive: "pass_12" and "Pass_12" differ.
        QTest::newRow("case counts")
            << e << n << p << "Pass_12" << int(Field::RePassword) << "两次密码不一致";
        // All valid: Field::None with an empty message. The test then skips the form part, because
        // that part would send a request.
        QTest::newRow("all good") << e << n << p << p << int(Field::None) << "";
    }
    void registrationChecksInOrder() {
        QFETCH(QString, email);
        QFETCH(QString, nickname);
        QFETCH(QString, password);
        QFETCH(QString, rePassword);
        QFETCH(int, field);
        QFETCH(QString, message);
        // The static check returns the failing field and its message without touching the form.
        // The form part below shows that registerNewAccount reports the same result.
        const auto check = ZVRRegisterModel::inputVerify(email, nickname, password, rePassword);
        QCOMPARE(int(check.field), field);
        QCOMPARE(check.message, message);
        if (field == int(Field::None))
            return;
        // Through the form: the alert, the failing field takes the keyboard, nothing is sent.
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        QSignalSpy focus(&model, &ZVRRegisterModel::focusField);
        model.setText(Field::Email, email);
        model.setText(Field::Nickname, nickname);
        model.setText(Field::Password, password);
        model.setText(Field::RePassword, rePassword);
        model.registerNewAccount();
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("提示"));
        QCOMPARE(presenter.alerts[0].message, message);
        QVERIFY(!presenter.alerts[0].answered);
        // focusField is emitted once with the failing field, so the view can move the keyboard
        // there.
        QCOMPARE(focus.count(), 1);
        QCOMPARE(int(focus[0][0].value<Field>()), field);
        // The register button stays enabled after a refused check.
        QVERIFY(model.isRegisterEnabled());
        // A pause, then zero Register requests, proving the form sent nothing.
        QTest::qWait(20);
        QCOMPARE(m_server->requestCount(kRegisterPath), 0);
    }

    // No web service configured: a form that passes its checks is not sent, and the reader hears
    // why in the start's words, once, instead of a failed request; the checks still come first.
    void registrationWithoutWebService_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::newRow("form good") << "new@zevrin.com" << ZVRCommon::NoWebServiceMessage;
        QTest::newRow("a check fails first") << "new@zevrin"
                                             << "请输入正确的邮箱地址";
    }
    // Without a web service, a form that passes its checks shows one alert with
    // NoWebServiceMessage and shows no progress. The form is left ready for another try.
    void registrationWithoutWebService() {
        QFETCH(QString, email);
        QFETCH(QString, message);
        // Clearing the override means the test configuration leaves no host. The next line
        // confirms that.
        ZVRURLUtil::setHostOverride(QString()); // the configuration names none either
        QVERIFY(!ZVRCommon::hasWebService());
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        model.setText(Field::Email, email);
        model.setText(Field::Nickname, QStringLiteral("新读者"));
        model.setText(Field::Password, QStringLiteral("pass_12"));
        model.setText(Field::RePassword, QStringLiteral("pass_12"));
        model.registerNewAccount();
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("提示"));
        QCOMPARE(presenter.alerts[0].message, message);
        QCOMPARE(presenter.progressShown, 0);
        // Not busy and still enabled: nothing was started that the form would have to wait for.
        QVERIFY(!model.isBusy());
        QVERIFY(model.isRegisterEnabled());
        // Nothing more comes later (no failed request's alert).
        QTest::qWait(100);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(m_server->requestCount(kRegisterPath), 0);
    }

    void checkMarksFollowEditing() {
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        // Marks change only when editing ends. The e-mail is trimmed before it is judged, so the
        // spaced address is marked Correct.
        model.setText(Field::Email, QStringLiteral(" me@zevrin.com "));
        model.editingEnded(Field::Email);
        QCOMPARE(model.mark(Field::Email), Mark::Correct);
        model.setText(Field::Email, QStringLiteral("me@zevrin"));
        model.editingEnded(Field::Email);
        QCOMPARE(model.mark(Field::Email), Mark::Wrong);
        // The file name the view shows for a Wrong mark.
        QCOMPARE(ZVRRegisterModel::markImageName(Mark::Wrong),
                 QStringLiteral("register_wrong.png"));

        // The password's end decides the confirmation's mark only when there is one.
        model.setText(Field::Password, QStringLiteral("abc"));
        model.editingEnded(Field::Password);
        QCOMPARE(model.mark(Field::Password), Mark::Wrong);
        QCOMPARE(model.mark(Field::RePassword), Mark::None);
        // The confirmation "abcdef" does not match the password "abc", so it is marked Wrong.
        model.setText(Field::RePassword, QStringLiteral("abcdef"));
        model.editingEnded(Field::RePassword);
        QCOMPARE(model.mark(Field::RePassword), Mark::Wrong);
        // Ending the password edit with "abcdef" re-judges the confirmation that now exists, and
        // both turn Correct.
        model.setText(Field::Password, QStringLiteral("abcdef"));
        model.editingEnded(Field::Password);
        QCOMPARE(model.mark(Field::Password), Mark::Correct);
        QCOMPARE(model.mark(Field::RePassword), Mark::Correct);
    }

    // Registering sends the trimmed e-mail and nickname with the password digest. A sign-in then
    // follows at once with the same trimmed e-mail, and the account is stored as the form login
    // stores it.
    void registeringSignsIn() {
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        QSignalSpy signedIn(&model, &ZVRRegisterModel::signedIn);
        QSignalSpy pops(&model, &ZVRRegisterModel::popScreens);
        model.setText(Field::Email, QStringLiteral(" new@zevrin.com "));
        model.setText(Field::Nickname, QStringLiteral(" 新读者 "));
        model.setText(Field::Password, QStringLiteral("pass_12"));
        model.setText(Field::RePassword, QStringLiteral("pass_12"));
        model.registerNewAccount();
        // The overlay goes up at once and stays through both requests. It is down again when
        // signedIn comes.
        QVERIFY(presenter.overlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 5000);
        // After success the register button stays disabled, so the same form cannot register
        // twice.
        QVERIFY(!model.isRegisterEnabled());
        QVERIFY(!presenter.overlayShown());

        const QJsonObject sent = m_server->lastRequest(kRegisterPath).json();
        QCOMPARE(sent.value("email").toString(), QStringLiteral("new@zevrin.com"));
        QCOMPARE(sent.value("nickname").toString(), QStringLiteral("新读者"));
        QCOMPARE(sent.value("password").toString(), ZVRService::md5Hex("pass_12"));
        // The sign-in that follows uses the e-mail as registered (trimmed).
        QCOMPARE(m_server->lastRequest(kLoginPath).json().value("email").toString(),
                 QStringLiteral("new@zevrin.com"));
        const QString id = m_server->accountIdForEmail("new@zevrin.com");
        QVERIFY(!id.isEmpty());
        QCOMPARE(defaultText("accountID"), id);
        QCOMPARE(defaultText("accountName"), QStringLiteral("新读者"));
        QTRY_COMPARE(keptPassword(), QStringLiteral("pass_12"));

        QStringList events;
        for (const auto &e : platform::Analytics::shared().events()) {
            events << e.name;
            QVERIFY(!e.label.contains(QLatin1Char('@')));
        }
        // Analytics hold "register" and then "login", in that order, and neither label contains an
        // '@'.
        QCOMPARE(events, (QStringList{"register", "login"}));

        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].message, QStringLiteral("您已注册并成功登录系统。"));
        // Answering the combined success alert emits popScreens with 2 and false, compared here as
        // the first and second signal arguments.
        QCOMPARE(presenter.alerts[0].tag, ZVRRegisterModel::kRegisteredAndSignedInTag);
        model.alertAnswered(presenter.alerts[0].tag, 0);
        QCOMPARE(pops.count(), 1);
        QCOMPARE(pops[0][0].toInt(), 2);
        QCOMPARE(pops[0][1].toBool(), false);
    }

    // The server refuses an e-mail that already has an account (the init() one) and a nickname
    // already in use (the init() account's name). Each refusal has its own message.
    void refusedRegistrationCanBeTriedAgain_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("message");
        QTest::newRow("e-mail taken") << kEmail << "另一位"
                                      << "注册失败，邮箱已用。";
        QTest::newRow("nickname taken") << "other@zevrin.com"
                                        << "读者"
                                        << "注册失败，昵称已用。";
    }
    // A refusal leaves the form as it was before pressing: enabled, not busy, overlay down. No
    // login is attempted and no screens are popped.
    void refusedRegistrationCanBeTriedAgain() {
        QFETCH(QString, email);
        QFETCH(QString, nickname);
        QFETCH(QString, message);
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        QSignalSpy pops(&model, &ZVRRegisterModel::popScreens);
        model.setText(Field::Email, email);
        model.setText(Field::Nickname, nickname);
        model.setText(Field::Password, QStringLiteral("pass_12"));
        model.setText(Field::RePassword, QStringLiteral("pass_12"));
        model.registerNewAccount();
        QTRY_COMPARE_WITH_TIMEOUT(presenter.alerts.size(), 1, 5000);
        QCOMPARE(presenter.alerts[0].message, message);
        QVERIFY(!presenter.alerts[0].answered);
        QVERIFY(model.isRegisterEnabled());
        QVERIFY(!model.isBusy());
        QVERIFY(!presenter.overlayShown());
        QCOMPARE(m_server->requestCount(kLoginPath), 0);
        QCOMPARE(pops.count(), 0);
        // A second try is sent.
        model.registerNewAccount();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kRegisterPath), 2, 5000);
    }

    // The registration succeeds but the login that follows gets error code 5. The reader is told
    // to sign in separately, under kRegisteredOnlyTag, and is not signed in.
    void registeredButTheLoginFails() {
        m_server->inject(kLoginPath, Fault::errorCode(5));
        RecordingPresentation presenter;
        ZVRRegisterModel model;
        QSignalSpy pops(&model, &ZVRRegisterModel::popScreens);
        model.setText(Field::Email, QStringLiteral("new@zevrin.com"));
        model.setText(Field::Nickname, QStringLiteral("新读者"));
        model.setText(Field::Password, QStringLiteral("pass_12"));
        model.setText(Field::RePassword, QStringLiteral("pass_12"));
        model.registerNewAccount();
        QTRY_COMPARE_WITH_TIMEOUT(presenter.alerts.size(), 1, 5000);
        QCOMPARE(presenter.alerts[0].message,
                 QStringLiteral("您已注册成功,请使用登录功能进行登录。"));
        QCOMPARE(presenter.alerts[0].tag, ZVRRegisterModel::kRegisteredOnlyTag);
        QVERIFY(!ZVRCommon::isAccountLogin());
        QVERIFY(!presenter.overlayShown());
        // Answering this alert emits popScreens with 1 and true. The registered-and-signed-in case
        // gives 2 and false.
        model.alertAnswered(presenter.alerts[0].tag, 0);
        QCOMPARE(pops.count(), 1);
        QCOMPARE(pops[0][0].toInt(), 1);
        QCOMPARE(pops[0][1].toBool(), true);
    }

    // ---- settings ----

    void settingsRows_data() {
        // Rows for every settings cell: its title signed out and signed in, its toggle tag, and
        // the screen it opens.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("signedOut");
        QTest::addColumn<QString>("signedIn");
        // -1 means the row has no toggle. hasArrow must be true exactly for those rows.
        QTest::addColumn<int>("toggle");
        QTest::addColumn<int>("screen"); // -1: no screen of its own
        // The account row shows the sign-in prompt when signed out and the account's name when
        // signed in. Selecting it while signed in opens nothing.
        QTest::newRow("account") << 0 << 0 << "请登录"
                                 << "读者" << -1 << -1;
        QTest::newRow("binding") << 0 << 1 << "社交账户绑定"
                                 << "社交账户绑定" << -1 << int(ZVRSettingModel::Screen::Binding);
        QTest::newRow("purchased books")
            << 0 << 2 << "找回已购图书"
            << "找回已购图书" << -1 << int(ZVRSettingModel::Screen::PurchasedBooks);
        QTest::newRow("reading record")
            << 0 << 3 << "我的阅历"
            << "我的阅历" << -1 << int(ZVRSettingModel::Screen::Experience);
        QTest::newRow("effect") << 1 << 0 << "翻页特效"
                                << "翻页特效" << -1 << int(ZVRSettingModel::Screen::Effect);
        QTest::newRow("auto sync")
            << 1 << 1 << "自动同步阅读进度"
            << "自动同步阅读进度" << ZVRSettingModel::kAutoSyncToggleTag << -1;
        QTest::newRow("messages") << 1 << 2 << "消息通知"
                                  << "消息通知" << ZVRSettingModel::kAutoPushToggleTag << -1;
        QTest::newRow("feedback") << 2 << 0 << "反馈建议"
                                  << "反馈建议" << -1 << -1;
        QTest::newRow("rating") << 2 << 1 << "软件评价"
                                << "软件评价" << -1 << -1;
        QTest::newRow("about") << 2 << 2 << "关于"
                               << "关于" << -1 << int(ZVRSettingModel::Screen::About);
    }
    void settingsRows() {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, signedOut);
        QFETCH(QString, signedIn);
        QFETCH(int, toggle);
        QFETCH(int, screen);
        RecordingPresentation presenter;
        ZVRSettingModel model;
        // The same model is read before and after signInThroughForm, so its titles follow the
        // account as it changes.
        QCOMPARE(model.titleForRow(section, row), signedOut);
        QCOMPARE(ZVRSettingModel::toggleTagForRow(section, row), toggle);
        QCOMPARE(ZVRSettingModel::hasArrow(section, row), toggle < 0);
        signInThroughForm();
        QCOMPARE(model.titleForRow(section, row), signedIn);
        QSignalSpy opened(&model, &ZVRSettingModel::openScreen);
        model.didSelectRow(section, row);
        // Rows with -1 open no screen of their own. Feedback and rating open outside the app
        // instead (see feedbackAndRatingOpenOutside).
        if (screen < 0) {
            QCOMPARE(opened.count(), 0);
        } else {
            QCOMPARE(opened.count(), 1);
            // The Screen value travels through the signal as a QVariant and is read back with
            // value<Screen>().
            QCOMPARE(int(opened[0][0].value<ZVRSettingModel::Screen>()), screen);
        }
    }

    void settingsSectionsAndHeaders() {
        // The table's shape is static: three sections of 4, 3 and 3 rows, each with its header.
        QCOMPARE(ZVRSettingModel::numberOfSections(), 3);
        QCOMPARE(ZVRSettingModel::numberOfRowsInSection(0), 4);
        QCOMPARE(ZVRSettingModel::numberOfRowsInSection(1), 3);
        QCOMPARE(ZVRSettingModel::numberOfRowsInSection(2), 3);
        QCOMPARE(ZVRSettingModel::headerTitle(0), QStringLiteral("账号设置"));
        QCOMPARE(ZVRSettingModel::headerTitle(1), QStringLiteral("阅读设置"));
        QCOMPARE(ZVRSettingModel::headerTitle(2), QStringLiteral("其它设置"));
    }

    // Signed out, the record row explains that signing in is needed and opens the Login screen.
    void theRecordNeedsAnAccount() {
        RecordingPresentation presenter;
        ZVRSettingModel model;
        QSignalSpy opened(&model, &ZVRSettingModel::openScreen);
        model.didSelectRow(0, 3);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("请您登录"));
        QCOMPARE(presenter.alerts[0].message, QStringLiteral("登录后才能查看您的阅历"));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].value<ZVRSettingModel::Screen>(), ZVRSettingModel::Screen::Login);
        // The account row and button lead to the login screen too.
        model.didSelectRow(0, 0);
        model.rightButtonPressed();
        QCOMPARE(opened.count(), 3);
        QCOMPARE(model.rightButtonTitle(), QStringLiteral("登录"));
    }

    // The reading record is the web service's: without one the row says so once and opens
    // nothing (no login screen that could not sign in, no record that could not load).
    void theRecordNeedsTheWebService_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in on an earlier run") << true;
    }
    // The web service check comes before the account check. Even after a sign-in that left an
    // account stored, the record row gives the one NoWebServiceMessage alert, opens nothing and
    // sends no record query.
    void theRecordNeedsTheWebService() {
        QFETCH(bool, signedIn);
        if (signedIn)
            signInThroughForm();
        // Done after signing in, so the stored account and session remain while no web service is
        // configured.
        zvrtest::forgetWebService();
        RecordingPresentation presenter;
        ZVRSettingModel model;
        QSignalSpy opened(&model, &ZVRSettingModel::openScreen);
        model.didSelectRow(0, 3);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("提示"));
        QCOMPARE(presenter.alerts[0].message, ZVRCommon::NoWebServiceMessage);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(m_server->requestCount(kRecordPath), 0);
    }

    // The left button turns a toggle off and the right button turns it on. Each press is written
    // to the settings at once, and toggleValue reads the model's state back.
    void togglesStoreAtOnce() {
        auto &d = platform::UserDefaults::standard();
        d.setObject("autoSync", true);
        d.setObject("autoPush", true);
        RecordingPresentation presenter;
        ZVRSettingModel model;
        // loadDefaults reads the two settings set just above into the model's toggles.
        model.loadDefaults();
        QVERIFY(model.toggleValue(ZVRSettingModel::kAutoSyncToggleTag));
        model.selectLeftButton(ZVRSettingModel::kAutoPushToggleTag);
        QCOMPARE(d.boolForKey("autoPush"), false);
        QCOMPARE(d.boolForKey("autoSync"), true);
        model.selectLeftButton(ZVRSettingModel::kAutoSyncToggleTag);
        QCOMPARE(d.boolForKey("autoSync"), false);
        model.selectRightButton(ZVRSettingModel::kAutoPushToggleTag);
        QCOMPARE(d.boolForKey("autoPush"), true);
        QVERIFY(!model.toggleValue(ZVRSettingModel::kAutoSyncToggleTag));
        QVERIFY(model.toggleValue(ZVRSettingModel::kAutoPushToggleTag));
    }

    // Hide posts "exitSetting" with the fromWhere text as the post's object, then emits closed.
    void closingPostsTheOpener() {
        RecordingPresentation presenter;
        ZVRSettingModel model;
        model.setFromWhere(QStringLiteral("fromReading"));
        model.loadDefaults();
        model.selectRightButton(ZVRSettingModel::kAutoSyncToggleTag);
        // The key is removed after the toggle was set. Its value being true after Hide shows that
        // Hide writes the model's toggle states back to the settings.
        platform::UserDefaults::standard().removeObjectForKey("autoSync");
        Posts exits(QStringLiteral("exitSetting"));
        QSignalSpy closed(&model, &ZVRSettingModel::closed);
        model.Hide();
        QCOMPARE(exits.seen.size(), 1);
        QCOMPARE(exits.seen[0].object.toString(), QStringLiteral("fromReading"));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(platform::UserDefaults::standard().boolForKey("autoSync"), true);
    }

    // Signing out asks first with cancel and sign-out buttons. Only the second button signs out.
    void signingOutForgetsSessionAndPassword() {
        signInThroughForm();
        RecordingPresentation presenter;
        ZVRSettingModel model;
        QSignalSpy changed(&model, &ZVRSettingModel::accountChanged);
        QCOMPARE(model.rightButtonTitle(), QStringLiteral("注销"));
        QCOMPARE(model.accountName(), QStringLiteral("读者"));

        // "取消" keeps the account.
        model.rightButtonPressed();
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("是否退出登录？"));
        QCOMPARE(presenter.alerts[0].buttons,
                 (QStringList{QStringLiteral("取消"), QStringLiteral("退出")}));
        // Button 0 keeps everything: still signed in, and no accountChanged.
        model.alertAnswered(presenter.alerts[0].tag, 0);
        QVERIFY(ZVRCommon::isAccountLogin());
        QCOMPARE(changed.count(), 0);

        model.rightButtonPressed();
        // The second press raised a second alert, so its tag is at index 1.
        model.alertAnswered(presenter.alerts[1].tag, 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!ZVRCommon::isAccountLogin());
        // Signing out removes the session id and sets accountID to "0". The e-mail is kept for the
        // next form, and the keychain password is removed, polled for because the removal can come
        // late.
        QVERIFY(!platform::UserDefaults::standard().hasKey("sessionID"));
        QCOMPARE(defaultText("accountID"), QStringLiteral("0"));
        QCOMPARE(defaultText("email"), kEmail);
        QTRY_VERIFY(!keychainHoldsPassword());
        QCOMPARE(model.rightButtonTitle(), QStringLiteral("登录"));
        QCOMPARE(model.titleForRow(0, 0), QStringLiteral("请登录"));
    }

    // Feedback opens a mailto URL through the presenter, with the subject set in the query and no
    // alert.
    void feedbackAndRatingOpenOutside() {
        RecordingPresentation presenter;
        ZVRSettingModel model;
        model.didSelectRow(2, 0);
        QCOMPARE(presenter.opened.size(), 1);
        const QUrl mail = presenter.opened[0];
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("feedback@zevrin.example"));
        QCOMPARE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded),
                 QStringLiteral("意见反馈"));
        QVERIFY(presenter.alerts.isEmpty());

        // No mail program: the notice, the account stays.
        signInThroughForm();
        // When the presenter cannot open the URL, the no-mail alert appears with two buttons.
        // Answering it leaves the account signed in.
        presenter.opens = false;
        model.didSelectRow(2, 0);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("您的设备无法发送邮件"));
        QCOMPARE(presenter.alerts[0].buttons,
                 (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        model.alertAnswered(presenter.alerts[0].tag, 1);
        QVERIFY(ZVRCommon::isAccountLogin());

        presenter.opens = true;
        // The rating row opens the configured App URL. Here that is the one from the test
        // configuration.
        model.didSelectRow(2, 1);
        QCOMPARE(presenter.opened.last(), QUrl("http://127.0.0.1:8080/app"));
    }

    // Only web addresses open; without one, or without a browser to take it, an alert says so.
    void onlyWebAddressesOpen_data() {
        QTest::addColumn<QString>("appUrl");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        const QString none = ZVRSettingModel::RatingNotConfiguredMessage;
        QTest::newRow("https") << "https://zevrin.example/app" << true << true << QString();
        QTest::newRow("no browser") << "https://zevrin.example/app" << false << true
                                    << ZVRSettingModel::RatingNotOpenedMessage;
        QTest::newRow("file") << "file:///etc/passwd" << true << false << none;
        QTest::newRow("script") << "javascript:alert(1)" << true << false << none;
        QTest::newRow("program") << "x-scheme-handler:foo" << true << false << none;
        QTest::newRow("no host") << "http://" << true << false << none;
        QTest::newRow("empty") << "" << true << false << none;
    }
    void onlyWebAddressesOpen() {
        QFETCH(QString, appUrl);
        QFETCH(bool, browser);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        // Overrides the user configuration for this row. The feedback address holds a query that
        // would add a recipient.
        writeUserConfig({{QStringLiteral("App URL"), appUrl},
                         {QStringLiteral("FeedbackEmail"), QStringLiteral("a@b.c?cc=x@y.z")}});
        RecordingPresentation presenter;
        presenter.opens = browser;
        ZVRSettingModel model;
        model.openRating();
        // An address counts as opened when it was handed to the presenter, even if the presenter
        // then reports failure (the "no browser" row).
        QCOMPARE(presenter.opened.size(), opens ? 1 : 0);
        QCOMPARE(presenter.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        // An address that would add recipients is not used.
        QVERIFY(ZVRSettingModel::feedbackUrl().isEmpty());
    }

    // ---- effect ----

    void effectChoiceIsStored() {
        // Five effects are listed. The choice is stored under "gestureType" and starts at row 0
        // when nothing is stored.
        QCOMPARE(ZVREffectModel::effectArray(),
                 (QStringList{"无", "卷页", "推入", "揭开", "覆盖"}));
        QCOMPARE(ZVREffectModel::selectedRow(), 0);
        ZVREffectModel::selectRow(3);
        QCOMPARE(ZVREffectModel::selectedRow(), 3);
        QCOMPARE(platform::UserDefaults::standard().objectForKey("gestureType").toInt(), 3);
        // A row out of range is ignored, so the stored choice stays at 3.
        ZVREffectModel::selectRow(9);
        QCOMPARE(ZVREffectModel::selectedRow(), 3);
    }

    // ---- reading record ----

    void recordFigures_data() {
        // Each row gives the server's record and the texts and two-hour bins the model should
        // show.
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QList<int>>("bins");
        // Hours 0 and 1 sum into bin 0 (3 + 4 = 7), hours 14 and 15 into bin 7 (5), and hours 22
        // and 23 into bin 11 (10). Every other bin is 0.
        QJsonArray hours;
        for (int h = 0; h < 24; ++h)
            hours.append(h == 0 ? 3 : h == 1 ? 4 : h == 23 ? 10 : h == 14 ? 5 : 0);
        QTest::newRow("a day of reading")
            << QJsonObject{{"errorCode", 0},         {"ranking", 0.355},    {"readingQuantity", 4},
                           {"readingHabit", hours},  {"zhReadingTime", 15}, {"enReadingTime", 7},
                           {"totalReadingTime", 22}, {"useDays", 3}}
            << "35%"
            << "4"
            << "22"
            << "3" << QList<int>{7, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 10};
        // Numbers sent as text are read as numbers: "1" gives "100%". The reading time 3.5 shows
        // as "3". The hours 1.9 and 1.9 give a bin of 2, so each hour counts as a whole number
        // before the pair is added.
        QTest::newRow("first place, texts for numbers")
            << QJsonObject{{"errorCode", 0},          {"ranking", "1"},
                           {"readingQuantity", "2"},  {"readingHabit", QJsonArray{1.9, 1.9}},
                           {"zhReadingTime", 0},      {"enReadingTime", 3.5},
                           {"totalReadingTime", 3.5}, {"useDays", 1}}
            << "100%"
            << "2"
            << "3"
            << "1" << QList<int>{2};
        // Three hours make one bin from the first pair (1 + 2 = 3). The unpaired last hour is left
        // out. A negative day count is shown as it comes.
        QTest::newRow("odd hours")
            << QJsonObject{{"errorCode", 0},        {"ranking", 0.999},
                           {"readingQuantity", 1},  {"readingHabit", QJsonArray{1, 2, 3}},
                           {"zhReadingTime", 1},    {"enReadingTime", 1},
                           {"totalReadingTime", 2}, {"useDays", -1}}
            << "99%"
            << "1"
            << "2"
            << "-1" << QList<int>{3};
    }
    // queryBookList puts the overlay up at once. The model emits changed once when the answer is
    // in, by which time the overlay is down.
    void recordFigures() {
        QFETCH(QJsonObject, info);
        QFETCH(QString, rank);
        QFETCH(QString, books);
        QFETCH(QString, minutes);
        QFETCH(QString, days);
        QFETCH(QList<int>, bins);
        signInThroughForm();
        m_server->setExperienceInfo(m_accountId, info);
        RecordingPresentation presenter;
        ZVRExperienceModel model;
        QSignalSpy changed(&model, &ZVRExperienceModel::changed);
        model.queryBookList();
        QVERIFY(presenter.overlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QVERIFY(!presenter.overlayShown());
        // The query is sent for the signed-in account's id.
        QCOMPARE(m_server->lastRequest(kRecordPath).json().value("accountId").toString(),
                 m_accountId);
        QCOMPARE(model.page(), ZVRExperienceModel::Page::Record);
        QVERIFY(model.isready());
        QCOMPARE(model.rankText(), rank);
        QCOMPARE(model.readingQuantityText(), books);
        QCOMPARE(model.readingTimeText(), minutes);
        QCOMPARE(model.useDaysText(), days);
        // sumArray is static and turns the hours into bins. numArray must give the same bins as
        // text.
        QCOMPARE(ZVRExperienceModel::sumArray(info.value("readingHabit").toArray()), bins);
        QStringList texts;
        for (int b : bins)
            texts << QString::number(b);
        QCOMPARE(model.numArray(), texts);

        // The line: bins at "0" to "22", bin 0 again at "24", missing bins 0; Y up to max + 2.
        const auto points = model.linePoints();
        // Thirteen points for twelve bins. Point 12, labelled "24", repeats bin 0, and bins the
        // data lacks count as 0. With the first row's maximum bin of 10, lineMaximum is 12.
        QCOMPARE(points.size(), 13);
        int most = 0;
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(points[i].x, i + 1);
            QCOMPARE(points[i].xLabel, QString::number(2 * i));
            QCOMPARE(points[i].pointLabel, QString::number(i + 1));
            const int bin = i % 12;
            QCOMPARE(points[i].value, double(bin < bins.size() ? bins[bin] : 0));
            most = std::max(most, bin < bins.size() ? bins[bin] : 0);
        }
        QCOMPARE(model.lineMaximum(), double(most + 2));

        // Two slices, Chinese first and English second, with the reading times as values and two
        // fixed colours.
        const auto slices = model.pieSlices();
        QCOMPARE(slices.size(), 2);
        QCOMPARE(slices[0].title, QStringLiteral("中文书籍"));
        QCOMPARE(slices[0].value, info.value("zhReadingTime").toDouble());
        QCOMPARE(slices[0].color, QColor::fromRgbF(0, 0.6f, 0.8f));
        QCOMPARE(slices[1].title, QStringLiteral("英文书籍"));
        QCOMPARE(slices[1].value, info.value("enReadingTime").toDouble());
        QCOMPARE(slices[1].color, QColor::fromRgbF(0, 74 / 255.0f, 128 / 255.0f));
        QVERIFY(presenter.alerts.isEmpty());
    }

    // The record is built from sessions the reader uploads. A second account on the server gives
    // the ranking someone to compare with.
    void recordFromUploadedSessions() {
        signInThroughForm();
        m_server->addAccount("other@zevrin.test", "secret_9", "别人");
        RecordingPresentation presenter;
        ZVRExperienceModel model;
        QSignalSpy changed(&model, &ZVRExperienceModel::changed);
        // Nothing read yet: the no-record text, no charts.
        model.queryBookList();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QCOMPARE(model.page(), ZVRExperienceModel::Page::NoRecord);
        QVERIFY(model.ishave());
        QVERIFY(!model.isready());
        QCOMPARE(model.noRecordText(), QStringLiteral("您还没有读书哟！快去选书吧!"));
        QVERIFY(presenter.alerts.isEmpty());

        // 30 minutes of Chinese at 09:00 and 10 of English at 21:00, as the reader uploads them.
        auto upload = std::make_shared<ZVRExperienceReq>();
        upload->acountId = m_accountId;
        upload->experiences = QJsonArray{
            ZVRExperienceReq::session("2026-12-14 09:00:00", "2026-12-14 09:30:00", 1800, 1, 1001),
            ZVRExperienceReq::session("2026-12-14 21:00:00", "2026-12-14 21:10:00", 600, 2, 1002)};
        ZVRExperienceService sender;
        sender.SendExperience(upload);
        // The upload is awaited, and then the server's stored count, so the refresh below reads
        // both sessions.
        QVERIFY(m_server->waitForRequests("/ExperienceService.svc/SendExperienceList", 1));
        QTRY_COMPARE(m_server->experiences(m_accountId).size(), 2);

        // The second changed carries the rebuilt record: two books, 30 + 10 = 40 minutes, one day,
        // 100% ranking, and a line top of 30 + 2 = 32.
        model.refreshView();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
        QCOMPARE(model.page(), ZVRExperienceModel::Page::Record);
        QCOMPARE(model.rankText(), QStringLiteral("100%"));
        QCOMPARE(model.readingQuantityText(), QStringLiteral("2"));
        QCOMPARE(model.readingTimeText(), QStringLiteral("40"));
        QCOMPARE(model.useDaysText(), QStringLiteral("1"));
        QCOMPARE(model.pieSlices()[0].value, 30.0);
        QCOMPARE(model.pieSlices()[1].value, 10.0);
        QCOMPARE(model.numArray(),
                 (QStringList{"0", "0", "0", "0", "30", "0", "0", "0", "0", "0", "10", "0"}));
        QCOMPARE(model.lineMaximum(), 32.0);
    }

    // The Y axis's lines stand on whole numbers from 0, at most six steps up to the top.
    void lineTicksAreWholeNumbers_data() {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("interval");
        QTest::newRow("all bins 0") << 2.0 << 1.0;
        QTest::newRow("one bin of 1") << 3.0 << 1.0;
        QTest::newRow("six") << 6.0 << 1.0;
        QTest::newRow("seven") << 7.0 << 2.0;
        QTest::newRow("twelve") << 12.0 << 2.0;
        QTest::newRow("thirty-two") << 32.0 << 10.0;
        QTest::newRow("sixty-two") << 62.0 << 20.0;
        QTest::newRow("three hundred") << 300.0 << 50.0;
        QTest::newRow("a whole day") << 1442.0 << 500.0;
    }
    void lineTicksAreWholeNumbers() {
        QFETCH(double, maximum);
        QFETCH(double, interval);
        const double step = ZVRExperienceModel::lineTickInterval(maximum);
        QCOMPARE(step, interval);
        // The step is a whole number, so the axis lines fall on whole minutes.
        QCOMPARE(step, std::floor(step));
        QVERIFY(maximum / step <= 6);
    }

    // A total reading time of 0 decides NoRecord whatever the ranking, books or days say.
    void noRecordWhateverTheOtherFigures() {
        signInThroughForm();
        m_server->setExperienceInfo(m_accountId, QJsonObject{{"errorCode", 0},
                                                             {"ranking", 0.5},
                                                             {"readingQuantity", 3},
                                                             {"zhReadingTime", 5},
                                                             {"enReadingTime", 5},
                                                             {"totalReadingTime", 0},
                                                             {"useDays", 9}});
        RecordingPresentation presenter;
        ZVRExperienceModel model;
        QSignalSpy changed(&model, &ZVRExperienceModel::changed);
        model.queryBookList();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QCOMPARE(model.page(), ZVRExperienceModel::Page::NoRecord);
        QCOMPARE(model.noRecordText(), QStringLiteral("您还没有读书哟！快去选书吧!"));
        QVERIFY(!model.isready());
        // With all bins 0 the Y axis runs to 2.
        QCOMPARE(model.lineMaximum(), 2.0);
    }

    void failedRecordQueries_data() {
        // -2 sends a book count of 1e300, far outside any int. The model must treat it as a failed
        // query rather than show it.
        QTest::addColumn<int>("code"); // -1: the connection drops; -2: a count out of range
        QTest::addColumn<QString>("message");
        // A lapsed login (3) takes the silent re-login's road (lapsedSignInTakesOneRoad).
        QTest::newRow("server error") << 5 << "当前网络连接失败！请检查你的网络状态";
        QTest::newRow("unknown code") << 9 << "当前网络连接失败！请检查你的网络状态";
        QTest::newRow("no answer") << -1 << "当前网络连接失败！请检查你的网络状态";
        QTest::newRow("numbers out of range") << -2 << "当前网络连接失败！请检查你的网络状态";
    }
    void failedRecordQueries() {
        QFETCH(int, code);
        QFETCH(QString, message);
        signInThroughForm();
        // The dropped connection uses Always, so a repeat of the query would fail too.
        if (code == -1)
            m_server->inject(kRecordPath, Fault::dropConnection(), LoopbackServer::Always);
        else if (code == -2)
            m_server->inject(kRecordPath, Fault::replyWith(QJsonObject{{"errorCode", 0},
                                                                       {"readingQuantity", 1e300},
                                                                       {"totalReadingTime", 5}}));
        else
            m_server->inject(kRecordPath, Fault::errorCode(code));
        RecordingPresentation presenter;
        ZVRExperienceModel model;
        model.queryBookList();
        // Every failure ends the same way: one alert with no title and the one confirm button, the
        // overlay down, and NoRecord showing the bad-network text.
        QTRY_COMPARE_WITH_TIMEOUT(presenter.alerts.size(), 1, 10000);
        QVERIFY(!presenter.overlayShown());
        QCOMPARE(presenter.alerts[0].title, QString());
        QCOMPARE(presenter.alerts[0].message, message);
        QCOMPARE(presenter.alerts[0].buttons, QStringList{QStringLiteral("确定")});
        QCOMPARE(model.page(), ZVRExperienceModel::Page::NoRecord);
        QCOMPARE(model.noRecordText(), QStringLiteral("当前网络状况不好，无法获取阅历数据!"));

        // A refresh that succeeds clears the failure.
        m_server->clearFaults();
        m_server->setExperienceInfo(m_accountId, QJsonObject{{"errorCode", 0},
                                                             {"totalReadingTime", 4},
                                                             {"zhReadingTime", 4},
                                                             {"readingHabit", QJsonArray{2, 2}}});
        QSignalSpy cleared(&model, &ZVRExperienceModel::cleared);
        model.refreshView();
        // cleared comes synchronously inside refreshView, before any answer. The page then turns
        // to Record with the one bin 2 + 2 = 4.
        QCOMPARE(cleared.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(model.page(), ZVRExperienceModel::Page::Record, 5000);
        QVERIFY(!presenter.overlayShown());
        QCOMPARE(model.numArray(), QStringList{"4"});
    }

    // ---- a lapsed sign-in: one road for every call ----

    // Calls refused together because the session lapsed: one silent re-login with the kept
    // password, after which each goes again; without one (or when the web service refuses
    // it) the reader is signed out and told once, whatever the calls were; a re-login that
    // does not reach the web service signs nobody out.
    void lapsedSignInTakesOneRoad_data() {
        // kept: whether the keychain still holds the password. unreachable: whether every login
        // request is dropped. signedIn and lapseAlerts are what must follow.
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("lapseAlerts");
        QTest::newRow("renewed") << true << false << true << 0;
        QTest::newRow("no password kept") << false << false << false << 1;
        QTest::newRow("re-login unreachable") << true << true << true << 0;
    }
    void lapsedSignInTakesOneRoad() {
        QFETCH(bool, kept);
        QFETCH(bool, unreachable);
        QFETCH(bool, signedIn);
        QFETCH(int, lapseAlerts);
        signInThroughForm();
        const QString session = defaultText("sessionID");
        // Without a kept password the silent re-login has nothing to send, so the lapse signs the
        // reader out.
        if (!kept)
            platform::Keychain::shared().remove(ZVRAccountKeeper::ReloginPasswordKey);
        // The next call sent with this session is refused as lapsed.
        m_server->expireSession(session);
        if (unreachable)
            m_server->inject(kLoginPath, Fault::dropConnection(), LoopbackServer::Always);
        RecordingPresentation presenter;
        Posts loginScreens(QStringLiteral("ShowLoginViewEvent"));
        // lapsed is the shared silent login's signal. It is expected only when the reader is
        // signed out.
        QSignalSpy lapsed(&ZVRSilentLogin::shared(), &ZVRSilentLogin::lapsed);
        // Taken after the form's own sign-in, so the difference below counts only re-logins.
        const int loginsBefore = m_server->requestCount(kLoginPath);

        // Two ownership queries and the reading record, all refused with the same session.
        BookBuyOwner owner;
        // Two ownership queries and one record query go out at once with the lapsed session. All
        // three must share one re-login.
        ZVRGetBookBuySrv first, second;
        first.setDelegate(&owner);
        second.setDelegate(&owner);
        first.authenticatBookById(1002);
        second.authenticatBookById(1003);
        ZVRExperienceModel record;
        record.queryBookList();
        // 20 s covers the dropped re-login and the calls going again. The silent login must have
        // finished before the checks.
        QTRY_COMPARE_WITH_TIMEOUT(owner.answers(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(record.page() != ZVRExperienceModel::Page::Loading, 20000);
        QTRY_VERIFY(!ZVRSilentLogin::shared().isRunning());

        QCOMPARE(ZVRCommon::isAccountLogin(), signedIn);
        // The queries answer 0 only when the session was renewed. Otherwise they keep the lapse
        // code 3, including when the re-login could not reach the server.
        const QList<int> codes = (signedIn && !unreachable) ? QList<int>{0, 0} : QList<int>{3, 3};
        QCOMPARE(owner.codes, codes);
        const int logins = m_server->requestCount(kLoginPath) - loginsBefore;
        // No kept password means no login request at all. A renewal takes exactly one. Dropped
        // attempts are not counted.
        if (!kept)
            QCOMPARE(logins, 0);
        else if (!unreachable)
            QCOMPARE(logins, 1); // one for the three calls
        // Signing out is said once, however many calls lapsed, and only then.
        QCOMPARE(lapsed.count(), lapseAlerts);
        QCOMPARE(presenter.messages().count(QStringLiteral("登录已过期，请重新登录")), lapseAlerts);
        if (!signedIn) {
            // Nothing but the one alert: the reading record says nothing of its own.
            QCOMPARE(presenter.alerts.size(), 1);
            QCOMPARE(presenter.alerts[0].buttons,
                     (QStringList{QStringLiteral("取消"), QStringLiteral("登录")}));
            QCOMPARE(defaultText("accountID"), QStringLiteral("0"));
            QVERIFY(defaultText("sessionID").isEmpty());
            QTRY_VERIFY(!keychainHoldsPassword());
            QCOMPARE(loginScreens.seen.size(), 0);
            presenter.answer(1, 1); // "登录"
            QCOMPARE(loginScreens.seen.size(), 1);
        } else if (unreachable) {
            // An unreachable re-login keeps the old session and the password, so the next try can
            // still renew.
            QCOMPARE(defaultText("sessionID"), session);
            QTRY_COMPARE(keptPassword(), kPassword);
        } else {
            // A renewal stores a new session that the server takes as live.
            QVERIFY(defaultText("sessionID") != session);
            QVERIFY(m_server->isSessionLive(defaultText("sessionID")));
        }
        // Each refused call went again only after a renewal.
        QCOMPARE(m_server->requestCount(kRecordPath), (signedIn && !unreachable) ? 2 : 1);
    }

    void shareReports() {
        RecordingPresentation presenter;
        ZVRExperienceModel model;
        // shareContent is static. Its URL is the root of the web service configured for the tests.
        const auto content = ZVRExperienceModel::shareContent();
        QCOMPARE(content.text, QStringLiteral("#我的阅历#(分享自@Zevrin网)"));
        QCOMPARE(content.title, QStringLiteral("Zevrin阅读"));
        QCOMPARE(content.description, QStringLiteral("我的阅历"));
        QCOMPARE(content.url, QUrl("http://127.0.0.1:8080/"));
        // A finished share gives one message for success and one for failure. A missing social
        // configuration gives its own message, so three in order.
        model.shareFinished(true);
        model.shareFinished(false);
        // No network configured: said as such, not as a failure to try again.
        model.shareNotConfigured();
        QCOMPARE(presenter.messages(),
                 (QStringList{QStringLiteral("分享成功"), QStringLiteral("分享失败,请稍后再试"),
                              QStringLiteral("未配置社交网络，暂时无法分享。")}));
    }
};

// Builds the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestAccountLogic)
#include "tst_accountlogic.moc"
