// The social-network logic of the sharing screen, the binding screen and the social login,
// against the loopback provider and the loopback web service (no web engine: the sign-in page
// walks the sign-in over real HTTP).
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRExperienceModel.h"
#include "Logic/Setting/ZVRSettingModel.h"
#include "Logic/Setting/ZVRSettingWeiBoModel.h"
#include "Logic/Setting/ZVRSinaWeiboAuthData.h"
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Logic/Setting/ZVRThirdPartLoginSession.h"
#include "Logic/Setting/ZVRWeiboSession.h"
#include "Models/ZVRBook.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Platform/social/SharingKit.h"
#include "SocialTestUtil.h"
#include "Utils/ZVRCommon.h"
#include "accounts/AccountTestSupport.h"
#include "support/HeadlessSignInPage.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace zvrtest;
using Network = LoopbackSocialProvider::Network;
using Endpoint = LoopbackSocialProvider::Endpoint;
using Action = HeadlessSignInPage::Action;
using RedirectFault = LoopbackSocialProvider::RedirectFault;

// Registering the harness enums with the meta-type system lets QTest data columns hold them and
// QFETCH read them back; the network in the social-login rows is passed as an int because its enum
// is not registered here.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(RedirectFault)

namespace {

// The web service path the social login reports to after a network sign-in; tests read the last
// request sent to it and inject faults on it.
const QString kThirdParty = QStringLiteral("/AccountService.svc/ThirdPartyLogin");

// Returns a snapshot of every keychain entry so a test can check which authorisation keys were
// written or removed; the static_cast relies on the test environment having installed the
// in-memory backend.
QHash<QString, QString> keychain() {
    return static_cast<platform::MemoryKeychainBackend *>(platform::Keychain::shared().backend())
        ->contents();
}

// Only the two titles are set; the sharing screen puts the Chinese title between '#' signs when it
// has one and the English title otherwise, as the budget rows show.
std::shared_ptr<ZVRBook> book(const QString &chinese, const QString &english = {}) {
    auto b = std::make_shared<ZVRBook>();
    b->bookChineseTitle = chinese;
    b->bookEnglishTitle = english;
    return b;
}

// Builds `unit` repeated n times, used for titles and comments of exact lengths; any n of zero or
// below yields an empty string.
QString repeat(const QString &unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

platform::UserDefaults &defaults() {
    return platform::UserDefaults::standard();
}

} // namespace

// Each slot runs against a fresh environment, provider and server built in init and torn down in
// cleanup, so no stored keychain entry, default or recorded request carries over between slots or
// data rows.
class TestSocialLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Records the requests and posts it receives for each network, answers sign-ins as a
    // configurable user and replies with injected faults.
    std::unique_ptr<LoopbackSocialProvider> m_provider;
    // The web service the social login reports to; configure points ServerHost at its base URL.
    std::unique_ptr<LoopbackServer> m_server;

    // Both accessors dereference the owning pointers, so they are only valid between init and
    // cleanup.
    LoopbackSocialProvider &provider() { return *m_provider; }
    LoopbackServer &server() { return *m_server; }

    // Starts from the provider's own configuration, points ServerHost at the loopback server, then
    // lets each override replace a key; an empty value is how slots mark a network or the web
    // service as unconfigured.
    void configure(const QVariantMap &overrides = {}) {
        QVariantMap c = provider().configuration();
        c.insert(QStringLiteral("ServerHost"), server().baseUrl());
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            c.insert(it.key(), it.value());
        // The configuration must be written before the kit is reset and reconnected, because
        // connectSharingKit reads it; reconfiguring inside a slot therefore takes effect for
        // sessions created afterwards.
        QVERIFY(writeUserConfig(c));
        platform::SharingKit::reset();
        ZVRSocialConfig::connectSharingKit();
    }

    // A sharing session over a book and a passage, its stored authorisations read.
    std::unique_ptr<ZVRWeiboSession> session(ScreenProbe &p) {
        // The session is built on the probe's host, which records the alerts and progress overlay
        // the session shows.
        auto s = std::make_unique<ZVRWeiboSession>(&p.host);
        s->setBook(book(QStringLiteral("十个字的书名一二三四")));
        s->setSelectedStr(QStringLiteral("一段话"));
        s->load();
        // The budget subtracts the title and quoted passage, so it is computed only after both are
        // set.
        s->computeBudget();
        return s;
    }

private slots:
    // Creation order matters: both loopbacks must be running before configure reads the provider's
    // configuration and the server's URL.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_provider = std::make_unique<LoopbackSocialProvider>();
        QVERIFY(m_provider->start());
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(m_server->start());
        // Every sign-in page approves unless a slot chooses another action with setAction.
        HeadlessSignInPage::install(Action::Approve);
        configure();
    }
    // A slot that leaves a redirect unanswered on the provider fails here; the owners are then
    // destroyed in the reverse order of init.
    void cleanup() {
        QVERIFY(m_provider->redirectRequests().isEmpty());
        platform::SharingKit::reset();
        m_server.reset();
        m_provider.reset();
        m_env.reset();
    }

    // ---- the sharing screen's arithmetic ----

    void budget_data() {
        // Each row gives the two titles, the passage and the expected budget (contentCount), the
        // room left for the typed comment.
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("passage");
        QTest::addColumn<int>("budget");
        // 138 - 32 (suffix) - 10 (tag) = 96 before title and quoted passage.
        QTest::newRow("10-character title, 20-character passage")
            << repeat("书", 10) << "" << repeat("字", 20) << 96 - 10 - 22;
        // Without a title nothing is taken for it, leaving 96 - 22 = 74; the quotes still count,
        // 20 + 2 = 22.
        QTest::newRow("no title") << ""
                                  << "" << repeat("字", 20) << 96 - 22;
        // With only an English title, "Walden" takes 6 and the quoted "abc" takes 5, leaving 85.
        QTest::newRow("English title only") << ""
                                            << "Walden"
                                            << "abc" << 96 - 6 - 5;
        // When both titles are set the Chinese one is used, so 4 is taken rather than 6, leaving
        // 87.
        QTest::newRow("Chinese title first") << "瓦尔登湖"
                                             << "Walden"
                                             << "abc" << 96 - 4 - 5;
        // A 60-character title and a 52-character quoted passage drive the budget to 96 - 60 - 52
        // = -16; the 140-character check below is skipped for it.
        QTest::newRow("long title") << repeat("书", 60) << "" << repeat("字", 50) << 96 - 60 - 52;
        // The emoji is one character on screen but two UTF-16 units, so the quoted passage counts
        // 4 and the budget is 91.
        QTest::newRow("emoji counts two") << "书"
                                          << ""
                                          << "😀" << 96 - 1 - 4;
    }
    // A budget is checked against the full post: for the first row, '#' + 10 + '#' + 22 + 10 (tag)
    // + 32 (suffix) + 64 = 140.
    void budget() {
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(QString, passage);
        QFETCH(int, budget);
        ScreenProbe p;
        ZVRWeiboSession s(&p.host);
        s.setBook(book(chinese, english));
        s.setSelectedStr(passage);
        s.computeBudget();
        QCOMPARE(s.contentCount(), budget);
        QCOMPARE(s.selectedStrLabelText(), u'"' + passage + u'"');
        // A comment that fills the budget makes a post of exactly 140 characters.
        if (budget > 0)
            QCOMPARE(s.postText(repeat("c", budget)).size(), 140);
    }

    // Each row gives the current text, the replaced range (position, length), the text to insert,
    // whether the change is accepted as typed and, when it is not, the text the field should hold
    // instead.
    void editing_data() {
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("becomes");
        // Title of `titleLength`, passage "abc" (5 with quotes): budget 91 - titleLength.
        QTest::newRow("typing") << 81 << "abcd" << 4 << 0 << "e" << true << "";
        // A line break is accepted even when the field already holds the full 10.
        QTest::newRow("line break when full") << 81 << repeat("x", 10) << 10 << 0 << "\n"
                                              << true << "";
        // An 11th character is refused and the field keeps its 10 characters unchanged.
        QTest::newRow("one too many")
            << 81 << repeat("x", 10) << 10 << 0 << "y" << false << repeat("x", 10);
        // A paste of 20 is refused as typed but cut to fit: "ab" plus 8 of the 20 reaches the
        // budget of 10.
        QTest::newRow("paste cut to the budget")
            << 81 << "ab" << 2 << 0 << repeat("z", 20) << false << "ab" + repeat("z", 8);
        // 8 characters plus a two-unit emoji is exactly 10, so it is accepted.
        QTest::newRow("emoji fits") << 81 << repeat("x", 8) << 8 << 0 << "😀" << true << "";
        // 9 + 2 = 11 exceeds 10; the emoji cannot be split, so nothing of it is kept.
        QTest::newRow("emoji across the limit")
            << 81 << repeat("x", 9) << 9 << 0 << "😀" << false << repeat("x", 9);
        // "x" plus five emoji is 11 units; cutting at 10 would leave half of the fifth emoji, so
        // the cut stops at 9, one "x" and four emoji.
        QTest::newRow("cut never halves an emoji")
            << 81 << "" << 0 << 0 << "x😀😀😀😀😀" << false << "x😀😀😀😀";
        // Three characters replaced by three keeps the length at 10, so it is accepted.
        QTest::newRow("replacing a selection")
            << 81 << repeat("x", 10) << 2 << 3 << "yyy" << true << "";
        // Title 91 makes the budget 0, so any character is refused and the field stays empty.
        QTest::newRow("budget 0") << 91 << "" << 0 << 0 << "a" << false << "";
        // Title 120 makes the budget -29; typing is refused just as at 0.
        QTest::newRow("budget negative") << 120 << "" << 0 << 0 << "a" << false << "";
        // A line break is still accepted when the budget is below zero.
        QTest::newRow("line break at a negative budget") << 120 << "" << 0 << 0 << "\n"
                                                         << true << "";
    }
    // The out-parameter is preset to a marker so the slot can see whether shouldChangeText wrote
    // to it: an accepted change must leave it untouched and show no alert, while a refused one
    // must hold the cut text, never end on a high surrogate and show exactly one alert with an
    // empty title, the limit message and "确定".
    void editing() {
        QFETCH(int, titleLength);
        QFETCH(QString, current);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(bool, accepted);
        QFETCH(QString, becomes);
        ScreenProbe p;
        ZVRWeiboSession s(&p.host);
        s.setBook(book(repeat("书", titleLength)));
        s.setSelectedStr("abc");
        s.computeBudget();
        QString replaced = QStringLiteral("untouched");
        QCOMPARE(s.shouldChangeText(current, position, length, replacement, &replaced), accepted);
        if (accepted) {
            QCOMPARE(replaced, QStringLiteral("untouched"));
            QVERIFY(p.alerts().isEmpty());
        } else {
            QCOMPARE(replaced, becomes);
            QVERIFY(replaced.isEmpty() || !replaced.back().isHighSurrogate());
            QCOMPARE(p.alerts(), (QList<QStringList>{{"", "超过最大字数不能输入了", "确定"}}));
        }
    }

    // Checks the exact layout: the title between '#', the passage in double quotes, the tag, the
    // comment, then the suffix.
    void postText() {
        ScreenProbe p;
        ZVRWeiboSession s(&p.host);
        s.setBook(book("", "Walden"));
        s.setSelectedStr("湖水");
        QCOMPARE(s.postText("好句"),
                 QStringLiteral("#Walden#\"湖水\"#Zevrin笔记#好句 (分享自@Zevrin网 "
                                "Zevrin阅读-权威双语阅读软件)"));
        // A comment holding "%1" is posted as typed.
        QVERIFY(s.postText("%1%2").contains("#Zevrin笔记#%1%2 ("));
        // A negative budget: the post is the title, the passage, the tag and the suffix.
        s.setBook(book(repeat("书", 120)));
        // After the book changes, the budget is computed again explicitly before being read: 96 -
        // 120 - 4 = -28.
        s.computeBudget();
        QVERIFY(s.contentCount() < 0);
        QCOMPARE(s.postText(""), "#" + repeat("书", 120) + "#\"湖水\"" + ZVRWeiboSession::Tag +
                                     ZVRWeiboSession::Suffix);
    }

    // Closing the sharing screen never throws a typed comment away unasked: nothing typed (or
    // only white space) and a comment that went out leave at once; anything else asks, "取消"
    // keeps the screen, "放弃" leaves.
    void closingKeepsATypedComment_data() {
        // "comment" is the text in the field when the screen closes, "posted" the comment sent
        // before closing, "answer" the button pressed on the discard question, and "left" how many
        // times the leave callback must run in the end.
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("posted"); // "-": nothing posted
        QTest::addColumn<QString>("answer"); // "": no question expected
        QTest::addColumn<int>("left");
        QTest::newRow("nothing typed") << ""
                                       << "-"
                                       << "" << 1;
        QTest::newRow("white space only") << " \n "
                                          << "-"
                                          << "" << 1;
        QTest::newRow("typed, 取消") << "好句"
                                     << "-"
                                     << "取消" << 0;
        QTest::newRow("typed, 放弃") << "好句"
                                     << "-"
                                     << "放弃" << 1;
        QTest::newRow("posted as it stands") << "好句"
                                             << "好句"
                                             << "" << 1;
        // The text changed after a successful post, so it no longer counts as sent and the
        // question is asked.
        QTest::newRow("edited after the post") << "好句!"
                                               << "好句"
                                               << "放弃" << 1;
    }
    // When a post is requested, the slot waits until the provider holds it and the button is
    // disabled, then clears the success alert so that only the closing question is counted.
    void closingKeepsATypedComment() {
        QFETCH(QString, comment);
        QFETCH(QString, posted);
        QFETCH(QString, answer);
        QFETCH(int, left);
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        if (posted != "-") {
            s->sinaWeiboButtonClicked(posted);
            QTRY_COMPARE(provider().posts(Network::Sina).size(), 1);
            QTRY_VERIFY(!s->isSinaButtonEnabled());
            p.clearAlerts();
        }
        int leaves = 0;
        // The callback stands for leaving the screen; counting its calls shows whether close left
        // at once, waited for the answer or never left.
        s->close(comment, [&leaves] { ++leaves; });
        if (answer.isEmpty()) {
            QCOMPARE(leaves, 1);
            QVERIFY(p.alerts().isEmpty());
            return;
        }
        QCOMPARE(leaves, 0);
        QCOMPARE(p.alerts(),
                 (QList<QStringList>{{"", ZVRWeiboSession::DiscardQuestion, "取消|放弃"}}));
        // A second close while the question is open asks nothing more.
        s->close(comment, [&leaves] { ++leaves; });
        QCOMPARE(p.alerts().size(), 1);
        // The answer must reach an open alert; "取消" keeps the screen (left 0) and "放弃" runs the
        // pending leave once (left 1).
        QVERIFY(platform::ui::AlertCenter::shared().answer(answer));
        QCOMPARE(leaves, left);
        // Once answered, the session no longer reports that it is asking.
        QVERIFY(!s->isAskingToDiscard());
    }

    // ---- posting to Sina Weibo ----

    void postingSignsInFirstThenPostsOnce() {
        // The provider answers the Sina sign-in as this user id and name.
        provider().setUser(Network::Sina, "5005", "读者丙");
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        QCOMPARE(s->sinaButtonTitle(), QStringLiteral("新浪微博 (未关联)"));
        // With no stored authorisation the click opens the sign-in page, which approves, and the
        // post follows in the same action.
        s->sinaWeiboButtonClicked("");
        QTRY_COMPARE(provider().posts(Network::Sina).size(), 1);
        QCOMPARE(provider().posts(Network::Sina).first(), s->postText(""));
        QTRY_VERIFY(!p.progressShown());
        // The Sina success alert uses "OK" as its button, unlike the Tencent one.
        QCOMPARE(p.lastAlert(), (QStringList{"分享成功", "成功分享至新浪微博", "OK"}));
        QVERIFY(!s->isSinaButtonEnabled());
        QCOMPARE(s->sinaButtonTitle(), QStringLiteral("新浪微博"));
        QCOMPARE(defaults().stringForKey("sinaUserName"), QStringLiteral("读者丙"));
        // The authorisation went to the keychain, complete.
        QTRY_VERIFY(keychain().contains("SinaWeiboAuthData"));
        // The keychain entry is text that fromText turns back into an authorisation; a complete
        // record with the provider's user id and a refresh token is expected.
        const auto stored = ZVRSinaWeiboAuthData::fromText(keychain().value("SinaWeiboAuthData"));
        QVERIFY(stored && stored->isComplete());
        QCOMPARE(stored->userId, QStringLiteral("5005"));
        QVERIFY(!stored->refreshToken.isEmpty());
        QCOMPARE(HeadlessSignInPage::openedCount(), 1);
        // Changing the comment enables the button again.
        QVERIFY(s->shouldChangeText("", 0, 0, "a", nullptr));
        QVERIFY(s->isSinaButtonEnabled());

        // A later screen finds the account bound and posts at once.
        ScreenProbe p2;
        auto s2 = session(p2);
        QTRY_VERIFY(s2->accounts()->isReady());
        QCOMPARE(s2->sinaButtonTitle(), QStringLiteral("新浪微博"));
        s2->sinaWeiboButtonClicked("评论");
        // A bound account needs no sign-in, so the progress overlay shows as soon as the button is
        // pressed.
        QVERIFY(p2.progressShown());
        QTRY_COMPARE(provider().posts(Network::Sina).size(), 2);
        QCOMPARE(provider().posts(Network::Sina).last(), s2->postText("评论"));
        QCOMPARE(HeadlessSignInPage::openedCount(), 1);
        // The user-info endpoint was hit once across both screens, so the second screen posted
        // without fetching the user again.
        QCOMPARE(provider().requestCount(provider().path(Network::Sina, Endpoint::UserInfo)), 1);
    }

    void expiredStoredAuthorisationSignsInAgain() {
        // A stored authorisation that expired a minute ago, for the same user id.
        ZVRSinaWeiboAuthData old{"old-token", QDateTime::currentDateTime().addSecs(-60), "5005",
                                 "r"};
        ZVRSinaWeiboAuthData::write(old);
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        // The expired record is not treated as a binding, so the screen shows the account as
        // unlinked and the click signs in first.
        QVERIFY(!s->accounts()->isSinaBound());
        QCOMPARE(s->sinaButtonTitle(), QStringLiteral("新浪微博 (未关联)"));
        s->sinaWeiboButtonClicked("再来");
        QTRY_COMPARE(provider().posts(Network::Sina), QStringList{s->postText("再来")});
        QCOMPARE(HeadlessSignInPage::openedCount(), 1);
        // The old token never went out.
        for (const RecordedRequest &r : provider().requests())
            QVERIFY(!r.header("Authorization").contains("old-token"));
    }

    // A refused token unbinds the account; the post that did not go out says so.
    void refusedTokenUnbindsTheAccount() {
        // The first post binds the account and stores its authorisation; the provider then refuses
        // every Sina token.
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        s->sinaWeiboButtonClicked("一");
        QTRY_COMPARE(p.lastAlert().value(0), QStringLiteral("分享成功"));
        QTRY_VERIFY(keychain().contains("SinaWeiboAuthData"));
        p.clearAlerts();
        provider().expireTokens(Network::Sina);
        // The edit re-enables the button that the successful post disabled, so the second press
        // can go out.
        QVERIFY(s->shouldChangeText("一", 1, 0, "二", nullptr));
        s->sinaWeiboButtonClicked("一二");
        // The refusal removes the stored authorisation, clears the overlay and shows one failure
        // alert with a reason; the provider still holds only the first post.
        QTRY_VERIFY(!keychain().contains("SinaWeiboAuthData"));
        QTRY_VERIFY(!p.progressShown());
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert().value(0), QStringLiteral("分享失败"));
        QVERIFY(!p.lastAlert().value(1).isEmpty());
        QCOMPARE(s->sinaButtonTitle(), QStringLiteral("新浪微博 (未关联)"));
        QVERIFY(s->isSinaButtonEnabled());
        QCOMPARE(provider().posts(Network::Sina).size(), 1);
    }

    // A server error, a reply that is not JSON and a reply that arrives only after a delay.
    void refusedPostSaysSo_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("500") << Fault::status(500);
        QTest::newRow("not JSON") << Fault::nonJson();
        QTest::newRow("time-out") << Fault::delay(3000);
    }
    // A post that did not go out is never passed over in silence.
    void refusedPostSaysSo() {
        QFETCH(Fault, fault);
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        // The client's time-out is shortened so the delayed row ends in a time-out well inside the
        // 5000 ms the slot waits for the overlay to go.
        platform::HttpClient::shared().setTimeoutOverride(400);
        provider().inject(provider().path(Network::Sina, Endpoint::Post), fault);
        s->sinaWeiboButtonClicked("");
        QTRY_VERIFY(provider().requestCount(provider().path(Network::Sina, Endpoint::Post)) == 1);
        QTRY_VERIFY_WITH_TIMEOUT(!p.progressShown(), 5000);
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert().value(0), QStringLiteral("分享失败"));
        QVERIFY(!p.lastAlert().value(1).isEmpty());
        QVERIFY(s->isSinaButtonEnabled());
        // Unlike a refused token, these failures keep the binding.
        QVERIFY(s->accounts()->isSinaBound()); // the account stays
    }

    // Three ends of the sign-in without an authorisation: the user denies, the page is closed, or
    // the redirect carries a state the sign-in did not send.
    void cancelledOrFailedLoginChangesNothing_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<RedirectFault>("redirect");
        QTest::newRow("denied") << Action::Deny << RedirectFault::None;
        QTest::newRow("closed") << Action::Close << RedirectFault::None;
        QTest::newRow("foreign state") << Action::Approve << RedirectFault::ForeignState;
    }
    // The page must have opened once and closed again; the screen then stays silent, shows no
    // overlay and binds, stores and posts nothing.
    void cancelledOrFailedLoginChangesNothing() {
        QFETCH(Action, action);
        QFETCH(RedirectFault, redirect);
        HeadlessSignInPage::setAction(action);
        provider().setRedirectFault(Network::Sina, redirect);
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        s->sinaWeiboButtonClicked("");
        QTRY_COMPARE(HeadlessSignInPage::openedCount(), 1);
        QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
        QVERIFY(p.alerts().isEmpty());
        QVERIFY(!p.progressShown());
        QVERIFY(!s->accounts()->isSinaBound());
        QVERIFY(!keychain().contains("SinaWeiboAuthData"));
        QVERIFY(provider().posts(Network::Sina).isEmpty());
    }

    // ---- posting to Tencent Weibo ----

    void tencentSignsInThenPosts() {
        // The provider answers the Tencent sign-in as this id and name.
        provider().setUser(Network::Tencent, "OID", "qq_reader");
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        QCOMPARE(s->tencentButtonTitle(), QStringLiteral("腾讯微博 (未关联)"));
        s->tencentWeiboButtonClicked("腾讯");
        QTRY_COMPARE(provider().posts(Network::Tencent), QStringList{s->postText("腾讯")});
        QTRY_VERIFY(!p.progressShown());
        // The Tencent success alert uses "确定", and the user name is kept under weiboUserName.
        QCOMPARE(p.lastAlert(), (QStringList{"分享成功", "成功分享至腾讯微博", "确定"}));
        QVERIFY(!s->isTencentButtonEnabled());
        QCOMPARE(defaults().stringForKey("weiboUserName"), QStringLiteral("qq_reader"));
        QCOMPARE(s->tencentButtonTitle(), QStringLiteral("腾讯微博"));
    }

    // Unlike Sina, a Tencent sign-in closed by the user is reported as a failure with a reason.
    void tencentFailures() {
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        // A sign-in that fails shows "分享失败" with the reason.
        HeadlessSignInPage::setAction(Action::Close);
        s->tencentWeiboButtonClicked("");
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert().value(0), QStringLiteral("分享失败"));
        QCOMPARE(p.lastAlert().value(2), QStringLiteral("确定"));
        QVERIFY(!p.lastAlert().value(1).isEmpty());
        QVERIFY(!p.progressShown());
        // A failed post removes the overlay, says so and leaves the button enabled.
        HeadlessSignInPage::setAction(Action::Approve);
        // A well-formed reply with ret 4 and a message still counts as a failed post.
        provider().inject(provider().path(Network::Tencent, Endpoint::Post),
                          Fault::replyWith({{"ret", 4}, {"msg", "busy"}}));
        p.clearAlerts();
        s->tencentWeiboButtonClicked("x");
        QTRY_VERIFY(provider().requestCount(provider().path(Network::Tencent, Endpoint::Post)) ==
                    1);
        QTRY_VERIFY(!p.progressShown());
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert().value(0), QStringLiteral("分享失败"));
        QVERIFY(s->isTencentButtonEnabled());
    }

    void notConfiguredNetworkSaysSo() {
        // An empty Sina consumer secret and an empty Tencent API URL leave both networks
        // unconfigured.
        configure({{"SinaOAuthConsumerSecret", ""}, {"QqAPIURL", ""}});
        ScreenProbe p;
        auto s = session(p);
        QTRY_VERIFY(s->accounts()->isReady());
        QCOMPARE(s->sinaButtonTitle(), QStringLiteral("新浪微博 (未配置)"));
        QCOMPARE(s->tencentButtonTitle(), QStringLiteral("腾讯微博 (未配置)"));
        s->sinaWeiboButtonClicked("");
        s->tencentWeiboButtonClicked("");
        // Both alerts are shown synchronously on the press, before anything reaches the network,
        // and no sign-in page opens.
        QCOMPARE(p.alerts().size(), 2);
        QCOMPARE(p.alerts().first(),
                 (QStringList{"提示", "新浪微博尚未配置，暂时无法使用。", "确定"}));
        QVERIFY(!p.progressShown());
        QCOMPARE(HeadlessSignInPage::openedCount(), 0);
        // Waiting briefly lets any request already on its way arrive, so an empty request list
        // means none was sent.
        QTest::qWait(50); // nothing may be on its way
        QVERIFY(provider().requests().isEmpty());
    }

    void builtInConfigurationConfiguresNothing() {
        // Without the user configuration written by configure only the built-in one is left;
        // removing the file must succeed.
        QVERIFY(QFile::remove(ZVRPlistUtil::userPlistPath("Info")));
        // Each of the four networks must then be incomplete and have no client secret.
        for (const auto &c : {ZVRSocialConfig::sinaWeibo(), ZVRSocialConfig::tencentWeibo(),
                              ZVRSocialConfig::renRen(), ZVRSocialConfig::douban()}) {
            QVERIFY(!c.isComplete());
            QVERIFY(c.clientSecret.isEmpty());
        }
    }

    // ---- binding ----

    void bindReleaseAndChange() {
        // The old name in the defaults must not show on the row; only a binding made now fills it.
        provider().setUser(Network::Sina, "9009", "绑定者");
        defaults().setObject("sinaUserName", "旧名字");
        ScreenProbe p;
        ZVRSettingWeiBoModel model(&p.host);
        int asked = 0;
        connect(&model, &ZVRSettingWeiBoModel::askForChoice, this, [&] { ++asked; });
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        QCOMPARE(model.row(0).text, QStringLiteral("绑定新浪微博"));
        // An unbound row is grey at 60% opacity, a bound row black.
        QCOMPARE(model.row(0).color, QColor::fromRgbF(153 / 255.f, 153 / 255.f, 153 / 255.f, 0.6f));
        QCOMPARE(model.row(0).icon, QStringLiteral("sinaweibo.png"));

        // An unbound row signs in directly without asking; the binding screen shows no overlay and
        // posts nothing.
        model.didSelectRow(0);
        QTRY_COMPARE(model.row(0).text, QStringLiteral("绑定者"));
        QCOMPARE(model.row(0).color, QColor(Qt::black));
        QVERIFY(model.row(0).bound);
        QTRY_VERIFY(keychain().contains("SinaWeiboAuthData"));
        QCOMPARE(asked, 0);
        QVERIFY(p.alerts().isEmpty());
        QVERIFY(!p.progressShown()); // the binding screen shows no overlay
        QVERIFY(provider().posts(Network::Sina).isEmpty());

        // A bound row asks; "取消" does nothing.
        model.didSelectRow(0);
        QCOMPARE(asked, 1);
        model.chooseAction(ZVRSettingWeiBoModel::Cancel);
        QVERIFY(model.row(0).bound);

        // "解除关联": the record goes, the name stays in the defaults.
        model.chooseAction(ZVRSettingWeiBoModel::Release);
        QCOMPARE(model.row(0).text, QStringLiteral("绑定新浪微博"));
        QTRY_VERIFY(!keychain().contains("SinaWeiboAuthData"));
        QCOMPARE(defaults().stringForKey("sinaUserName"), QStringLiteral("绑定者"));

        // "更换账号" signs out and in again with another account.
        model.didSelectRow(0);
        QTRY_VERIFY(model.row(0).bound);
        provider().setUser(Network::Sina, "9010", "另一个");
        model.didSelectRow(0);
        QCOMPARE(asked, 2);
        model.chooseAction(ZVRSettingWeiBoModel::Change);
        // Change unbinds at once, then the new sign-in rebinds the row to the other user and
        // stores that user's id.
        QVERIFY(!model.row(0).bound);
        QTRY_COMPARE(model.row(0).text, QStringLiteral("另一个"));
        QTRY_COMPARE(ZVRSinaWeiboAuthData::fromText(keychain().value("SinaWeiboAuthData"))->userId,
                     QStringLiteral("9010"));
    }

    // Change after a denied sign-in: the account stays released, the second page opened and
    // closed, and no alert is shown.
    void changeWithCancelledLoginLeavesReleased() {
        ScreenProbe p;
        ZVRSettingWeiBoModel model(&p.host);
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        model.didSelectRow(0);
        QTRY_VERIFY(model.row(0).bound);
        HeadlessSignInPage::setAction(Action::Deny);
        model.didSelectRow(0);
        model.chooseAction(ZVRSettingWeiBoModel::Change);
        QTRY_COMPARE(HeadlessSignInPage::openedCount(), 2);
        QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
        QVERIFY(!model.row(0).bound);
        QCOMPARE(model.row(0).text, QStringLiteral("绑定新浪微博"));
        QVERIFY(!keychain().contains("SinaWeiboAuthData"));
        QVERIFY(p.alerts().isEmpty());
    }

    void expiredStoredAuthorisationShowsUnbound() {
        defaults().setObject("sinaUserName", "过期");
        // A stored authorisation that expired a day ago.
        ZVRSinaWeiboAuthData::write({"t", QDateTime::currentDateTime().addDays(-1), "1", ""});
        ScreenProbe p;
        ZVRSettingWeiBoModel model(&p.host);
        int asked = 0;
        connect(&model, &ZVRSettingWeiBoModel::askForChoice, this, [&] { ++asked; });
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        // The name in the defaults is ignored because the stored authorisation has expired.
        QCOMPARE(model.row(0).text, QStringLiteral("绑定新浪微博"));
        // The expired row counts as unbound, so selecting it signs in without asking.
        model.didSelectRow(0);
        QCOMPARE(asked, 0);
        QTRY_COMPARE(HeadlessSignInPage::openedCount(), 1);
        QTRY_VERIFY(model.row(0).bound);
    }

    // Row 1 is Tencent Weibo; binding and release work as for row 0, with its record stored under
    // TencentWeiboAuthData.
    void tencentRowBindsAndReleases() {
        ScreenProbe p;
        ZVRSettingWeiBoModel model(&p.host);
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        QCOMPARE(model.row(1).text, QStringLiteral("绑定腾讯微博"));
        model.didSelectRow(1);
        QTRY_VERIFY(model.row(1).bound);
        QTRY_COMPARE(model.row(1).text, QStringLiteral("qq_reader"));
        model.didSelectRow(1);
        model.chooseAction(ZVRSettingWeiBoModel::Release);
        // Release unbinds the row at once, while the keychain removal is only waited for.
        QVERIFY(!model.row(1).bound);
        QTRY_VERIFY(!keychain().contains("TencentWeiboAuthData"));
    }

    // ---- social login ----

    void socialLoginRoads_data() {
        // The network is carried as an int because its enum is not registered with the meta-type
        // system; source is the exact spelling the service request must carry, including the case
        // of "RenRen".
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("userName");
        QTest::newRow("sina") << int(ZVRThirdPartLoginSession::Network::Sina) << "sina"
                              << "1904178193"
                              << "新浪读者";
        QTest::newRow("renren") << int(ZVRThirdPartLoginSession::Network::RenRen) << "RenRen"
                                << "290331105"
                                << "人人读者";
        QTest::newRow("douban") << int(ZVRThirdPartLoginSession::Network::Douban) << "douban"
                                << "58613244"
                                << "豆瓣读者";
    }
    // An earlier e-mail sign-in is set up first so the slot can check that the social login
    // removes it.
    void socialLoginRoads() {
        QFETCH(int, network);
        QFETCH(QString, source);
        QFETCH(QString, userId);
        QFETCH(QString, userName);
        // Signed in with e-mail before.
        defaults().setObject("email", "a@b.c");
        platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey, "secret1");
        // The keychain write is waited for because the check below must see it removed, not simply
        // never written.
        QTRY_VERIFY(keychain().contains(ZVRAccountKeeper::ReloginPasswordKey));
        ScreenProbe p;
        ZVRThirdPartLoginSession login(&p.host);
        bool succeeded = false;
        connect(&login, &ZVRThirdPartLoginSession::loginSucceeded, this, [&] { succeeded = true; });
        // The int column is turned back into the enum to pick the network's login call.
        switch (ZVRThirdPartLoginSession::Network(network)) {
        case ZVRThirdPartLoginSession::Network::Sina:
            login.loginToSina();
            break;
        case ZVRThirdPartLoginSession::Network::RenRen:
            login.loginToRenRen();
            break;
        case ZVRThirdPartLoginSession::Network::Douban:
            login.loginToDouban();
            break;
        }
        // The login spans the sign-in page, the token exchange and the service call, hence the
        // longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(succeeded, 10000);
        const QJsonObject sent = server().lastRequest(kThirdParty).json();
        QCOMPARE(sent.value("source").toString(), source);
        QCOMPARE(sent.value("userId").toString(), userId);
        QCOMPARE(sent.value("userName").toString(), userName);
        // After success the account id is set, the account name is the network's user name, the
        // session id is live on the server, and the e-mail and relogin password are gone.
        QVERIFY(!defaults().stringForKey("accountID").isEmpty());
        QCOMPARE(defaults().stringForKey("accountName"), userName);
        QVERIFY(server().isSessionLive(defaults().stringForKey("sessionID")));
        QVERIFY(!defaults().hasKey("email"));
        QTRY_VERIFY(!keychain().contains(ZVRAccountKeeper::ReloginPasswordKey));
        QVERIFY(p.alerts().isEmpty());
        QVERIFY(!login.isDoubanPageOpen());
        // A Sina login also binds the account for sharing: the name goes to the defaults and the
        // authorisation to the keychain.
        if (source == "sina") {
            QCOMPARE(defaults().stringForKey("sinaUserName"), userName);
            QTRY_VERIFY(keychain().contains("SinaWeiboAuthData"));
        }
        // The Douban code must have been kept, and the token request sent as a form whose
        // client_secret matches the provider's secret.
        if (source == "douban") {
            QVERIFY(!login.DBCode().isEmpty());
            const RecordedRequest token =
                provider().lastRequest(provider().path(Network::Douban, Endpoint::Token));
            QVERIFY(token.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
            QCOMPARE(platform::OAuthSignIn::parameterValue(QString::fromUtf8(token.body),
                                                           "client_secret"),
                     provider().clientSecret(Network::Douban));
        }
        QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
    }

    // "alert" tells whether the failure must be reported: ends before the token exchange (deny,
    // close, bad redirects) are silent, while a refused or malformed token reply, or one without a
    // usable user id, shows the login-failure alert.
    void doubanWithoutSignIn_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<RedirectFault>("redirect");
        QTest::addColumn<Fault>("tokenFault");
        QTest::addColumn<bool>("alert");
        QTest::newRow("denied") << Action::Deny << RedirectFault::None << Fault() << false;
        QTest::newRow("closed") << Action::Close << RedirectFault::None << Fault() << false;
        QTest::newRow("foreign state")
            << Action::Approve << RedirectFault::ForeignState << Fault() << false;
        QTest::newRow("no state") << Action::Approve << RedirectFault::NoState << Fault() << false;
        QTest::newRow("redirect on another path")
            << Action::Approve << RedirectFault::OtherPath << Fault() << false;
        QTest::newRow("token refused")
            << Action::Approve << RedirectFault::None
            << Fault::status(400, R"({"error":"invalid_grant"})", "application/json") << true;
        QTest::newRow("token 500")
            << Action::Approve << RedirectFault::None << Fault::status(500) << true;
        QTest::newRow("token not JSON")
            << Action::Approve << RedirectFault::None << Fault::nonJson() << true;
        // The reply has a user name but no douban_user_id at all.
        QTest::newRow("token without user")
            << Action::Approve << RedirectFault::None
            << Fault::replyWith({{"access_token", "t"}, {"douban_user_name", "x"}}) << true;
        // The user id is present but empty, which also counts as a failure.
        QTest::newRow("token with empty user")
            << Action::Approve << RedirectFault::None
            << Fault::replyWith({{"access_token", "t"}, {"douban_user_id", ""}}) << true;
    }
    void doubanWithoutSignIn() {
        QFETCH(Action, action);
        QFETCH(RedirectFault, redirect);
        QFETCH(Fault, tokenFault);
        QFETCH(bool, alert);
        HeadlessSignInPage::setAction(action);
        provider().setRedirectFault(Network::Douban, redirect);
        // A default-constructed fault has kind None, so rows without a token fault inject nothing.
        if (tokenFault.kind != Fault::Kind::None)
            provider().inject(provider().path(Network::Douban, Endpoint::Token), tokenFault);
        ScreenProbe p;
        ZVRThirdPartLoginSession login(&p.host);
        login.loginToDouban();
        // After a reported failure the Douban page stays open and not busy, so the user can retry
        // or close it with its button.
        if (alert) {
            QTRY_COMPARE(p.alerts().size(), 1);
            QCOMPARE(p.lastAlert(),
                     (QStringList{"登录失败", "请您检查网络状态或稍后重试。", "好的"}));
            // The page stays and can be closed with its button.
            QVERIFY(login.isDoubanPageOpen());
            QVERIFY(!HeadlessSignInPage::lastBusy());
            login.closeDBWebView();
            QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
        } else {
            QTRY_COMPARE(HeadlessSignInPage::openedCount(), 1);
            QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
            QVERIFY(p.alerts().isEmpty());
        }
        QVERIFY(!login.isDoubanPageOpen());
        // Whatever the ending, the web service is never asked to log in and no session is stored.
        QCOMPARE(server().requestCount(kThirdParty), 0);
        QVERIFY(!defaults().hasKey("sessionID"));
    }

    void serviceLoginFails_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("error code") << Fault::errorCode(5);
        QTest::newRow("not JSON") << Fault::nonJson();
        // A reply with errorCode 0 and an account id but no session still counts as a failed
        // login.
        QTest::newRow("no session") << Fault::replyWith({{"errorCode", 0}, {"accountId", "1"}});
    }
    void serviceLoginFails() {
        QFETCH(Fault, fault);
        server().inject(kThirdParty, fault);
        ScreenProbe p;
        ZVRThirdPartLoginSession login(&p.host);
        bool succeeded = false;
        connect(&login, &ZVRThirdPartLoginSession::loginSucceeded, this, [&] { succeeded = true; });
        login.loginToDouban();
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert().value(0), QStringLiteral("登录失败"));
        QVERIFY(!succeeded);
        // The Douban page stays open and not busy after the service refuses, as after a token
        // failure.
        QVERIFY(login.isDoubanPageOpen());
        QVERIFY(!HeadlessSignInPage::lastBusy());
        QVERIFY(!defaults().hasKey("sessionID"));
        // Sina Weibo: the same alert.
        server().inject(kThirdParty, fault);
        login.loginToSina();
        QTRY_COMPARE(p.alerts().size(), 2);
        QVERIFY(!defaults().hasKey("sessionID"));
    }

    void socialLoginNotConfigured() {
        // Each network lacks one setting: Douban its server, RenRen its secret key, Sina its
        // redirect URI.
        configure(
            {{"DoubanOAuthServer", ""}, {"RenRenSecretKey", ""}, {"SinaOAuthRedirectURI", ""}});
        QVERIFY(!ZVRThirdPartLoginSession::isConfigured(ZVRThirdPartLoginSession::Network::Douban));
        ScreenProbe p;
        ZVRThirdPartLoginSession login(&p.host);
        login.loginToDouban();
        login.loginToRenRen();
        login.loginToSina();
        // All three alerts are shown synchronously on the presses and no sign-in page opens; only
        // the first two messages are checked.
        QCOMPARE(p.alerts().size(), 3);
        QCOMPARE(p.alerts().at(0).value(1), QStringLiteral("豆瓣尚未配置，暂时无法使用。"));
        QCOMPARE(p.alerts().at(1).value(1), QStringLiteral("人人网尚未配置，暂时无法使用。"));
        QCOMPARE(HeadlessSignInPage::openedCount(), 0);
    }

    // Configured networks but no web service: the service's login could not follow, so no
    // sign-in starts and each press says why, in the start's words.
    void socialLoginWithoutWebService() {
        // An empty ServerHost leaves no web service.
        configure({{"ServerHost", ""}});
        QVERIFY(!ZVRCommon::hasWebService());
        ScreenProbe p;
        ZVRThirdPartLoginSession login(&p.host);
        login.loginToDouban();
        login.loginToRenRen();
        login.loginToSina();
        QCOMPARE(p.alerts().size(), 3);
        for (const QStringList &alert : p.alerts())
            QCOMPARE(alert, (QStringList{"提示", ZVRCommon::NoWebServiceMessage, "确定"}));
        // Waiting briefly lets any request already on its way arrive before checking that none
        // reached the provider.
        QTest::qWait(50);
        QCOMPARE(HeadlessSignInPage::openedCount(), 0);
        QVERIFY(provider().requests().isEmpty());
        QVERIFY(!defaults().hasKey("sessionID"));
    }

    // The account screens drop the kit's authorisations: a share that went out drops Sina
    // Weibo, RenRen and Tencent Weibo, a failed one none; signing out drops RenRen only.
    void accountScreensDropKitAuthorisations() {
        using platform::ShareType;
        platform::SharingKit &kit = platform::SharingKit::shared();
        // Asks the kit for the user's info with default options and waits until the callback
        // reports success, which leaves that network authorised.
        auto authorise = [&](ShareType type) {
            bool done = false;
            kit.getUserInfo(type, platform::AuthOptions{}, this,
                            [&](bool result, const platform::ShareUserInfo &,
                                const platform::SocialError &) { done = result; });
            QTRY_VERIFY(done);
        };
        authorise(ShareType::RenRen);
        authorise(ShareType::SinaWeibo);
        QVERIFY(kit.hasAuthorized(ShareType::RenRen) && kit.hasAuthorized(ShareType::SinaWeibo));

        // The recording presentation collects the messages the experience model shows, checked at
        // the end in order.
        accounttest::RecordingPresentation presenter;
        ZVRExperienceModel record;
        // A failed share keeps both authorisations.
        record.shareFinished(false);
        QVERIFY(kit.hasAuthorized(ShareType::RenRen) && kit.hasAuthorized(ShareType::SinaWeibo));
        ZVRSettingModel settings;
        // Answering the sign-out alert with button 1 drops RenRen only and signs the account out.
        settings.alertAnswered(ZVRSettingModel::kSignOutAlertTag, 1);
        QVERIFY(!kit.hasAuthorized(ShareType::RenRen));
        QVERIFY(kit.hasAuthorized(ShareType::SinaWeibo));
        QVERIFY(!ZVRAccountKeeper::isAccountLogin());

        authorise(ShareType::RenRen);
        // A successful share drops both Sina Weibo and RenRen.
        record.shareFinished(true);
        QVERIFY(!kit.hasAuthorized(ShareType::RenRen));
        QVERIFY(!kit.hasAuthorized(ShareType::SinaWeibo));
        QCOMPARE(presenter.messages(),
                 (QStringList{QStringLiteral("分享失败,请稍后再试"), QStringLiteral("分享成功")}));
        // A stored copy does not bring them back.
        platform::SharingKit::reset();
        ZVRSocialConfig::connectSharingKit();
        bool renren = true;
        platform::SharingKit::shared().getUserInfo(
            ShareType::RenRen, platform::AuthOptions{false}, this,
            [&](bool result, const platform::ShareUserInfo &, const platform::SocialError &) {
                renren = result;
            });
        QTRY_VERIFY(!renren);
    }

    // The value is percent-decoded, and the name must match a whole parameter, not the end of
    // another one such as "xcode".
    void getParamValueFromUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::newRow("escape") << "https://zevrin.example/cb?code=ab%20c&state=1"
                                << "ab c";
        QTest::newRow("xcode") << "https://zevrin.example/cb?xcode=1&code=2"
                               << "2";
    }
    void getParamValueFromUrl() {
        QFETCH(QString, url);
        QFETCH(QString, code);
        QCOMPARE(ZVRThirdPartLoginSession::getParamValueFromUrl(url, "code"), code);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestSocialLogic)
#include "tst_sociallogic.moc"
