// Every shared service against the loopback web service over real HTTP: what each call sends,
// which calls carry the session cookie, how answers and failures reach the owner.
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/Requests/ZVRBookStateList.h"
#include "Models/Requests/ZVRCheckUpDateRequest.h"
#include "Models/Requests/ZVRDeleteNoteReq.h"
#include "Models/Requests/ZVRDeleteNoteResp.h"
#include "Models/Requests/ZVRExperienceReq.h"
#include "Models/Requests/ZVRExperienceResp.h"
#include "Models/Requests/ZVRGetAppIDReq.h"
#include "Models/Requests/ZVRGetNoteReq.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/Requests/ZVRRegisterRequest.h"
#include "Models/Requests/ZVRSaveNoteReq.h"
#include "Models/Requests/ZVRSaveNoteResp.h"
#include "Models/Requests/ZVRThirdPartLoginReq.h"
#include "Models/Requests/ZVRUpdateUserInfo.h"
#include "Models/Requests/ZVRUploadApnsRequest.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Models/ZVRBook.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PushNotifications.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Services/ZVRBookByIdService.h"
#include "Services/ZVRCheckUpDateService.h"
#include "Services/ZVRCongradientUserInfoService.h"
#include "Services/ZVRExperienceService.h"
#include "Services/ZVRGetQqAppIDSrv.h"
#include "Services/ZVRLoginService.h"
#include "Services/ZVRNoteService.h"
#include "Services/ZVRRegistrationService.h"
#include "Services/ZVRSynchroService.h"
#include "Services/ZVRThirdPartLoginSrv.h"
#include "Services/ZVRUploadApnsService.h"
#include "Utils/ZVRURLUtil.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <functional>
#include <typeinfo>
#include <unistd.h>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

// The address signIn registers on the server and stores under "email"; the login row that uses it
// expects the session cookie, while the row with any other address expects none.
const QString kEmail = QStringLiteral("reader@zevrin.test");

// Declared ahead because the member functions of Hears, defined after Owner, cast `this` to Owner
// and need the complete type.
class Owner;

// One reply class an owner hears; what arrives goes to the owner's lists.
template <class Reply> class Hears : public ZVRServiceDelegate<Reply> {
public:
    // Typed copies of what arrived for this reply class, kept beside Owner's untyped lists;
    // successesOf and failuresOf read these so a test can reach class-specific fields without a
    // cast.
    QList<std::shared_ptr<Reply>> successes;
    QList<std::shared_ptr<Reply>> failures;
    // Only declared here; the bodies follow Owner because they reach answersSuccess and heard
    // through Owner.
    void requestDidSuccess(const std::shared_ptr<Reply> &reply) override;
    void requestDidFailed(const std::shared_ptr<Reply> &reply) override;
};

// The owner of any call of the table below: it keeps what arrives, whatever the reply class. One
// made with `answersSuccess` false does not answer requestDidSuccess.
class Owner : public QObject,
              public Hears<ZVRUserInfo>,
              public Hears<ZVRRegisterRequest>,
              public Hears<ZVRThirdPartLoginReq>,
              public Hears<ZVRUpdateUserInfo>,
              public Hears<ZVRBookStateList>,
              public Hears<ZVRSaveNoteResp>,
              public Hears<ZVRDeleteNoteResp>,
              public Hears<ZVRGetNoteResp>,
              public Hears<ZVRExperienceResp>,
              public Hears<ZVRBookByIdRequest>,
              public Hears<ZVRCheckUpDateRequest>,
              public Hears<ZVRUploadApnsRequest>,
              public Hears<ZVRGetAppIDReq> {
public:
    // The default owner records everything. The dispatch test makes one with false to see where a
    // success goes when the owner does not take it.
    explicit Owner(bool answersSuccess = true) : answersSuccess(answersSuccess) {}
    // Read by every Hears<Reply>::requestDidSuccess through its cast to Owner, so one flag covers
    // all reply classes at once.
    const bool answersSuccess;
    // Every arrival of any reply class in order, seen as the base ZVRRequest; tests that run one
    // call at a time read index 0 here.
    QList<std::shared_ptr<ZVRRequest>> successes;
    QList<std::shared_ptr<ZVRRequest>> failures;
    // Run after each arrival is recorded, while the service's delegate call is still on the stack;
    // one test deletes the service from here.
    std::function<void()> onAnswer;
    // The count that runCall and the QTRY waits poll. Both lists count, so it rises by exactly one
    // per answer of either kind.
    int calls() const { return int(successes.size() + failures.size()); }
    // The successes and failures of one reply class, as that class.
    template <class Reply> const QList<std::shared_ptr<Reply>> &successesOf() const {
        // The cast selects the Hears base for Reply. Owner inherits each Hears once, so the cast
        // is unambiguous, and asking for a class missing from the base list does not compile.
        return static_cast<const Hears<Reply> &>(*this).successes;
    }
    template <class Reply> const QList<std::shared_ptr<Reply>> &failuresOf() const {
        return static_cast<const Hears<Reply> &>(*this).failures;
    }
    // The common end of both typed handlers. The reply is appended before onAnswer runs, so the
    // callback already sees the current answer in calls().
    void heard(bool success, const std::shared_ptr<ZVRRequest> &reply) {
        (success ? successes : failures).append(reply);
        if (onAnswer)
            onAnswer();
    }
};

template <class Reply> void Hears<Reply>::requestDidSuccess(const std::shared_ptr<Reply> &reply) {
    // Valid only because every Hears instance in this file is a base of Owner; the cast moves from
    // this Hears subobject to the whole Owner.
    auto *owner = static_cast<Owner *>(this);
    // An owner made with false hands the reply to the base implementation and records nothing
    // here. Any count the dispatch test then sees can come only from a later requestDidFailed.
    if (!owner->answersSuccess) {
        ZVRServiceDelegate<Reply>::requestDidSuccess(reply); // "does not answer"
        return;
    }
    // The typed list is filled first; heard then fills the untyped list and runs onAnswer.
    successes.append(reply);
    owner->heard(true, reply);
}

template <class Reply> void Hears<Reply>::requestDidFailed(const std::shared_ptr<Reply> &reply) {
    // Failures are always recorded, whatever answersSuccess says.
    failures.append(reply);
    static_cast<Owner *>(this)->heard(false, reply);
}

// Compares exact types, so a subclass of T does not match. For a class with virtual members,
// typeid of the reference yields the dynamic type of the reply.
template <typename T> bool is(const ZVRRequest &r) {
    return typeid(r) == typeid(T);
}

// One shared service call as the table below describes it.
struct Call {
    // Also the row name of every data-driven test, because addCallRows passes it to QTest::newRow.
    const char *name;
    // The path the loopback server records and where faults are injected. The note save and note
    // deletion rows share one path.
    QString path;
    // Only Never means no cookie in the sending test. OnlyForStoredEmail still expects it, and its
    // two login rows differ only by whether the e-mail matches the stored one.
    enum CookieRule { Always, Never, OnlyForStoredEmail } cookie;
    QStringList keys;       // body keys besides "deviceType" and "deviceToken"
    QStringList absentKeys; // keys that must not be sent
    // Under rule 2 the dispatch test also expects a success to reach requestDidFailed when the
    // owner does not answer requestDidSuccess.
    int rule;               // dispatch rule: 1 every code, 2 only 0 and 3
    // Creates the service as a child of the second argument, so it dies with that object, and
    // makes the first argument its owner. runCall ignores the returned pointer.
    std::function<ZVRService *(Owner *, QObject *)> start;
    // Checks the class of what reaches the owner with an error code. failureClass checks the class
    // on transport failures. Every row here uses the same class for both.
    std::function<bool(const ZVRRequest &)> replyClass;
    std::function<bool(const ZVRRequest &)> failureClass;
};

// One sample reading position for book 1001. Its readShedule of 0.25 reaches the upload body as
// the string "0.2500", which uploadedPositionsComeBackFromTheQuery checks.
std::shared_ptr<ZVRUpdateBook> position() {
    auto b = ZVRUpdateBook::init();
    b->bookId = 1001;
    b->chapterNo = 2;
    b->paragraphNo = 7;
    b->readShedule = 0.25;
    b->timestamp = QStringLiteral("2026-12-14 09:00:00");
    b->languageType = 1;
    return b;
}

// Built once on first use and shared by every data-driven test. The row index from addCallRows
// points into this vector, so the order must stay stable between _data and test functions.
const std::vector<Call> &calls() {
    static const std::vector<Call> table = {
        {"login with the stored e-mail",
         "/AccountService.svc/Login",
         Call::OnlyForStoredEmail,
         {"email", "password"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRLoginService(p);
             s->setDelegate(d);
             // signIn stored kEmail, so this is the login expected to carry the cookie.
             s->getLoginByEmail(kEmail, "secret");
             return s;
         },
         is<ZVRUserInfo>,
         is<ZVRUserInfo>},
        {"login with another e-mail",
         "/AccountService.svc/Login",
         Call::Never,
         {"email", "password"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRLoginService(p);
             s->setDelegate(d);
             // An address different from the stored one; the row expects no cookie.
             s->getLoginByEmail("other@zevrin.test", "secret");
             return s;
         },
         is<ZVRUserInfo>,
         is<ZVRUserInfo>},
        {"registration",
         "/AccountService.svc/Register",
         Call::Always,
         {"email", "password", "nickname"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRRegistrationService(p);
             s->setDelegate(d);
             auto r = std::make_shared<ZVRRegisterRequest>();
             r->email = "new@zevrin.test";
             r->password = "pw";
             r->nickname = "新读者";
             s->getRegisterByRequest(r);
             return s;
         },
         is<ZVRRegisterRequest>,
         is<ZVRRegisterRequest>},
        {"social-network login",
         "/AccountService.svc/ThirdPartyLogin",
         Call::Always,
         {"source", "userId", "userName"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRThirdPartLoginSrv(p);
             s->setDelegate(d);
             s->loginWithUserId("u-1", "微博读者", "sina");
             return s;
         },
         is<ZVRThirdPartLoginReq>,
         is<ZVRThirdPartLoginReq>},
        {"reading-state upload",
         "/Congradient.svc/UplodadUserInfo",
         Call::Always,
         {"accountId", "bookList"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRSynchroService(p);
             s->setDelegate(d);
             s->uploadToServer("7", {position()});
             return s;
         },
         is<ZVRUpdateUserInfo>,
         is<ZVRUpdateUserInfo>},
        {"purchased-books query",
         "/Congradient.svc/CongradientUserInfo",
         Call::Always,
         {"start", "maximumSize", "accountId"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRCongradientUserInfoService(p);
             s->setDelegate(d);
             s->getCongradientByStartNumber(1, 0);
             return s;
         },
         is<ZVRBookStateList>,
         is<ZVRBookStateList>},
        {"note save",
         "/SaveService.svc/SaveBookMinutes",
         Call::Always,
         {"accountId", "minutes"},
         {},
         2,
         [](Owner *d, QObject *p) {
             // The note service takes its owner with each call instead of through setDelegate.
             auto s = new ZVRNoteService(p);
             auto r = std::make_shared<ZVRSaveNoteReq>();
             r->acountId = 7;
             r->minutes = QJsonArray{};
             s->sendNote(r, d);
             return s;
         },
         is<ZVRSaveNoteResp>,
         is<ZVRSaveNoteResp>},
        {"note deletion",
         "/SaveService.svc/SaveBookMinutes",
         Call::Always,
         {"accountId", "minutes"},
         {},
         2,
         [](Owner *d, QObject *p) {
             auto s = new ZVRNoteService(p);
             auto r = std::make_shared<ZVRDeleteNoteReq>();
             r->acountId = 7;
             r->minutes = QJsonArray{};
             s->deleteNote(r, d);
             return s;
         },
         is<ZVRDeleteNoteResp>,
         is<ZVRDeleteNoteResp>},
        {"note query",
         "/SearchService.svc/GetAllMinutesByBookId",
         Call::Always,
         {"accountId", "bookId"},
         {},
         2,
         [](Owner *d, QObject *p) {
             auto s = new ZVRNoteService(p);
             auto r = std::make_shared<ZVRGetNoteReq>();
             r->acountId = "7";
             r->bookId = 1001;
             s->getNote(r, d);
             return s;
         },
         is<ZVRGetNoteResp>,
         is<ZVRGetNoteResp>},
        {"reading-session upload",
         "/ExperienceService.svc/SendExperienceList",
         Call::Always,
         {"accountId", "experiences"},
         {},
         2,
         [](Owner *d, QObject *p) {
             auto s = new ZVRExperienceService(p);
             s->setDelegate(d);
             auto r = std::make_shared<ZVRExperienceReq>();
             r->acountId = "7";
             // A single session built by the request class's helper. The reading-statistics row
             // below leaves experiences unset and expects the key to be absent.
             r->experiences = QJsonArray{ZVRExperienceReq::session(
                 "2026-12-14 09:00:00", "2026-12-14 09:30:00", 1800, 1, 1001)};
             s->SendExperience(r);
             return s;
         },
         is<ZVRExperienceResp>,
         is<ZVRExperienceResp>},
        {"reading statistics",
         "/ExperienceService.svc/GetExperienceInfo",
         Call::Always,
         {"accountId"},
         {"experiences"},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRExperienceService(p);
             s->setDelegate(d);
             auto r = std::make_shared<ZVRExperienceReq>();
             r->acountId = "7";
             // The same service and request class as the session upload, but with experiences left
             // empty; the row lists it under absentKeys.
             s->GetExperience(r);
             return s;
         },
         is<ZVRExperienceResp>,
         is<ZVRExperienceResp>},
        {"single-book query",
         "/SearchService.svc/GetBookById",
         Call::Never,
         {"bookId"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRBookByIdService(p);
             s->setDelegate(d);
             auto r = std::make_shared<ZVRBookByIdRequest>();
             r->bookId = 1001;
             s->getBookById(r);
             return s;
         },
         is<ZVRBookByIdRequest>,
         is<ZVRBookByIdRequest>},
        {"version check",
         "/Version.svc/VersionController",
         Call::Never,
         {},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRCheckUpDateService(p);
             s->setDelegate(d);
             s->getVersion();
             return s;
         },
         is<ZVRCheckUpDateRequest>,
         is<ZVRCheckUpDateRequest>},
        {"push-token upload",
         "/APNSService.svc/UploadApnsToken",
         Call::Always,
         {"apnsToken"},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRUploadApnsService(p);
             s->setDelegate(d);
             s->uploadApnsToken("0a1b2c3d");
             return s;
         },
         is<ZVRUploadApnsRequest>,
         is<ZVRUploadApnsRequest>},
        {"application id query",
         "/AccountService.svc/GetAppID",
         Call::Always,
         {},
         {},
         1,
         [](Owner *d, QObject *p) {
             auto s = new ZVRGetQqAppIDSrv(p);
             s->setDelegate(d);
             // An empty request: the row expects only the device keys in the body.
             s->GetQqappID(std::make_shared<ZVRGetAppIDReq>());
             return s;
         },
         is<ZVRGetAppIDReq>,
         is<ZVRGetAppIDReq>},
    };
    return table;
}

} // namespace

// Each test function gets a fresh environment, HTTP client, loopback server and signed-in session
// from init, and loses them in cleanup.
class TestServices : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // The server every service talks to once startAsWebService has run. It records each request by
    // path and answers with injected faults where a test sets them.
    std::unique_ptr<LoopbackServer> m_server;
    // The session id created on the server and stored as "sessionID"; the cookie checks compare
    // against it.
    QString m_session;

    // Creates the account and session on the server, then stores the three values in UserDefaults.
    // The tests show these values reaching the bodies' accountId and the cookie.
    void signIn() {
        const QString account = m_server->addAccount(kEmail, "secret", "读者");
        m_session = m_server->createSession(account);
        auto &d = platform::UserDefaults::standard();
        d.setObject("accountID", account);
        d.setObject("sessionID", m_session);
        d.setObject("email", kEmail);
    }

    // Starts the row's call and waits until its request reached the server and the owner had
    // time to hear about it.
    void runCall(const Call &call, Owner *owner, QObject *parent, std::function<bool()> answered) {
        // Counting first makes the wait target this call's request, not earlier ones on the same
        // path. The dispatch test sends several calls per path within one test.
        const int before = m_server->requestCount(call.path);
        // The service lives under `parent`, so nothing is kept here.
        call.start(owner, parent);
        // A failed QVERIFY here returns only from runCall. The failure is still recorded for the
        // running test.
        QVERIFY(m_server->waitForRequests(call.path, before + 1, 5000));
        // A null `answered` means no answer is expected, so the helper only waits a short while.
        if (answered)
            QTRY_VERIFY_WITH_TIMEOUT(answered(), 5000);
        else
            QTest::qWait(150); // nothing should arrive: give a stray call the time to show
    }

    // One row per table entry, named after the entry and carrying its index.
    static void addCallRows() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < calls().size(); ++i)
            QTest::newRow(calls()[i].name) << int(i);
    }

private slots:
    // Runs before each test function. HttpClient is reset so a timeout override or trusted
    // certificate from an earlier test does not carry over. The server is started and made the web
    // service before signIn writes the session.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        platform::HttpClient::reset();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        signIn();
    }
    // Tears down in the reverse order of init: the web service is forgotten and the client reset
    // before the server object is destroyed.
    void cleanup() {
        zvrtest::forgetWebService();
        platform::HttpClient::reset();
        m_server.reset();
        m_env.reset();
    }

    void eachCallSendsItsFieldsAndTheRightCookie_data() { addCallRows(); }
    // For each row: a POST with the JSON content type, the device fields, the row's keys present
    // and absent, and the cookie by the row's rule.
    void eachCallSendsItsFieldsAndTheRightCookie() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        Owner owner;
        // Calls under rule 2 drop answers other than 0 and 3 (the server may refuse the
        // sample account id): only the request matters here.
        runCall(call, &owner, &owner,
                call.rule == 1 ? std::function<bool()>([&] { return owner.calls() > 0; })
                               : nullptr);
        // Only one call runs per row, so the last request on the path is this row's, even for the
        // two note rows that share a path.
        const zvrtest::RecordedRequest seen = m_server->lastRequest(call.path);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        const QJsonObject body = seen.json();
        QVERIFY2(!body.isEmpty(), seen.body.constData());
        // deviceType must be a JSON number, not a string, and must equal what ZVRService derives
        // from the phone model.
        QVERIFY(body.value("deviceType").isDouble());
        QCOMPARE(body.value("deviceType").toInt(),
                 ZVRService::getDeviceType(ZVRService::getPhoneModel()));
        QCOMPARE(body.value("deviceToken").toString(), ZVRService::getDeviceToken());
        for (const QString &key : call.keys)
            QVERIFY2(body.contains(key), qPrintable(key));
        for (const QString &key : call.absentKeys)
            QVERIFY2(!body.contains(key), qPrintable(key));
        // Example: "login with another e-mail" is Never, so no Cookie header at all. "login with
        // the stored e-mail" is OnlyForStoredEmail, so the header must be present.
        const bool cookie = call.cookie != Call::Never;
        QCOMPARE(seen.hasHeader("Cookie"), cookie);
        if (cookie)
            QCOMPARE(seen.header("Cookie"), QByteArray("JSESSIONID=") + m_session.toUtf8());
    }

    void codesReachTheOwnerByTheDispatchRule_data() { addCallRows(); }
    // Sends each error code for the row and checks who hears it. Rule 1 passes every code; rule 2
    // only 0 and 3.
    void codesReachTheOwnerByTheDispatchRule() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        // 0 is the success code and 3 the other code rule 2 passes. 5, 9 and 17 are further codes,
        // and 9 is the one whose message is expected to be empty.
        for (int code : {0, 3, 5, 9, 17}) {
            // Example: a rule 2 row with code 5 gives false, so runCall only waits 150 ms and the
            // owner must stay at zero calls.
            const bool passed = call.rule == 1 || code == 0 || code == 3;
            m_server->inject(call.path, Fault::replyWith(QJsonObject{{"errorCode", code}}));
            // A new owner per code, so each round starts from zero calls.
            Owner owner;
            runCall(call, &owner, &owner,
                    passed ? std::function<bool()>([&] { return owner.calls() > 0; }) : nullptr);
            if (!passed) {
                QCOMPARE(owner.calls(), 0);
                continue;
            }
            QCOMPARE(owner.calls(), 1);
            // Code 0 lands in successes, and any other passed code in failures. value(0) gives a
            // null pointer when the list is empty, so QVERIFY2 reports the code instead of
            // crashing.
            const auto reply = code == 0 ? owner.successes.value(0) : owner.failures.value(0);
            QVERIFY2(reply, qPrintable(QString("code %1").arg(code)));
            QVERIFY(call.replyClass(*reply));
            QCOMPARE(int(reply->errorCode), code);
            // The message comes from messageForErrorCode for every code except 9, which must
            // arrive with an empty message.
            QCOMPARE(reply->errorMessage,
                     code == 9 ? QString() : ZVRRequest::messageForErrorCode(ZVRErrorCode(code)));
        }
        // Success with an owner that does not answer requestDidSuccess: under rule 2 it goes
        // to requestDidFailed, under rule 1 nowhere.
        m_server->inject(call.path, Fault::replyWith(QJsonObject{{"errorCode", 0}}));
        // This owner records only failures. `parent` is declared after it, so `parent` is
        // destroyed first and takes the service with it while the owner still exists.
        Owner failuresOnly(false);
        QObject parent;
        runCall(call, &failuresOnly, &parent,
                call.rule == 2
                    ? std::function<bool()>([&] { return !failuresOnly.failures.isEmpty(); })
                    : nullptr);
        // Rule 2 gives one failure carrying the Success code. Rule 1 gives none, because the
        // success went to the base implementation.
        QCOMPARE(failuresOnly.failures.size(), call.rule == 2 ? 1 : 0);
        if (call.rule == 2)
            QCOMPARE(failuresOnly.failures.first()->errorCode, ZVRErrorCode::Success);
    }

    // An error code beyond 32 bits is no success for any call: the owners under rule 1 hear
    // a failure with code 10, those under rule 2 hear nothing (code 10 is not passed on). The
    // answer is read once: one line in the log, also for a call that carried the session.
    void errorCodesOutOfRangeAreNoSuccess_data() { addCallRows(); }
    // Replies whose errorCode does not fit in 32 bits must not count as success for any row.
    void errorCodesOutOfRangeAreNoSuccess() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        // 1e300 is far out of range. 4294967296 is 2^32, one past the largest unsigned 32-bit
        // value.
        for (double code : {1e300, 4294967296.0}) {
            m_server->inject(call.path, Fault::replyWith(QJsonObject{{"errorCode", code}}));
            Owner owner;
            // The capture covers the whole call, including the wait for its answer.
            const QByteArray log = logOf([&] {
                runCall(call, &owner, &owner,
                        call.rule == 1 ? std::function<bool()>([&] { return owner.calls() > 0; })
                                       : nullptr);
            });
            // Exactly one such line per reply, so the answer is not read or logged twice.
            QCOMPARE(log.count("numbers out of range in errorCode"), qsizetype(1));
            QVERIFY(owner.successes.isEmpty());
            if (call.rule == 1) {
                QCOMPARE(owner.failures.size(), 1);
                QCOMPARE(owner.failures.first()->errorCode, ZVRErrorCode::RequestFailed);
            } else {
                QCOMPARE(owner.calls(), 0);
            }
        }
    }

    void failuresBecomeCode10_data() { addCallRows(); }
    // Every transport or format failure must reach the owner as one failure of the row's class,
    // with code RequestFailed and its fixed message.
    void failuresBecomeCode10() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        // A 300 ms timeout makes the 1500 ms delay case time out quickly. The next init's
        // HttpClient::reset removes the override.
        platform::HttpClient::shared().setTimeoutOverride(300);
        struct Case {
            const char *what;
            Fault fault;
            int times;
        };
        // Dropped connection is injected for two requests on the path; every other fault for one.
        const std::vector<Case> cases = {
            {"server error page", Fault::status(500), 1},
            {"not found", Fault::status(404), 1},
            {"status 200 with an HTML page", Fault::nonJson(), 1},
            {"JSON that is not an object",
             Fault::nonJson("[{\"errorCode\":0}]", "application/json"), 1},
            {"JSON cut short", Fault::nonJson("{\"errorCode\":0", "application/json"), 1},
            {"dropped connection", Fault::dropConnection(), 2},
            {"time-out", Fault::delay(1500), 1},
        };
        for (const Case &c : cases) {
            // Clears any fault a previous case left unconsumed, so it cannot hit this case's
            // request.
            m_server->clearFaults();
            m_server->inject(call.path, c.fault, c.times);
            Owner owner;
            // Every case waits for an answer: each fault must end in a failure, never in silence.
            runCall(call, &owner, &owner, [&] { return owner.calls() > 0; });
            QVERIFY2(owner.successes.isEmpty(), c.what);
            QCOMPARE(owner.failures.size(), 1);
            const auto &reply = *owner.failures.first();
            QVERIFY2(call.failureClass(reply), c.what);
            QCOMPARE(reply.errorCode, ZVRErrorCode::RequestFailed);
            // The fixed message the services give with RequestFailed.
            QCOMPARE(reply.errorMessage, QString("请求服务器失败"));
        }
    }

    // With the server stopped, the call must still end in one RequestFailed failure, not hang.
    void anUnreachableServerIsCode10() {
        const quint16 port = m_server->port();
        m_server->stop();
        Owner owner;
        // The service is a child of the owner and is deleted with it at the end of the function.
        auto *s = new ZVRBookByIdService(&owner);
        s->setDelegate(&owner);
        auto r = std::make_shared<ZVRBookByIdRequest>();
        r->bookId = 1;
        s->getBookById(r);
        QTRY_COMPARE_WITH_TIMEOUT(owner.failures.size(), 1, 5000);
        QCOMPARE(owner.failures.first()->errorCode, ZVRErrorCode::RequestFailed);
        Q_UNUSED(port);
    }

    // When the web service answers again after a call it did not answer (no answer at all, or
    // a server error status), that is told once, after the answer went to its owner; answers
    // while it answers, and refusals of a call (a client error status), tell nothing.
    void answeringAgainIsToldOnce_data() {
        QTest::addColumn<QString>("before"); // what the call before the answer met
        QTest::addColumn<int>("told");
        QTest::newRow("no call failed") << "answer" << 0;
        QTest::newRow("the web service stopped") << "stopped" << 1;
        QTest::newRow("a server error status") << "500" << 1;
        QTest::newRow("a client error status") << "404" << 0;
        QTest::newRow("an error code") << "code" << 0;
    }
    // Checks the AnswersAgainNotification count after one call whose outcome the row sets,
    // followed by two calls that are answered.
    void answeringAgainIsToldOnce() {
        QFETCH(QString, before);
        QFETCH(int, told);
        // heard counts notifications. ownerCallsWhenTold keeps owner.calls() at the moment of the
        // notification, to show the answer reached the owner first.
        int heard = 0;
        int ownerCallsWhenTold = -1;
        Owner owner;
        // The observer is the owner and the callback captures locals by reference; both live until
        // the end of the function.
        platform::NotificationCenter::defaultCenter().addObserver(
            &owner, ZVRService::AnswersAgainNotification, [&](const platform::Notification &) {
                ++heard;
                ownerCallsWhenTold = owner.calls();
            });
        // One GetBookById call, then a wait until exactly one more answer reached the owner.
        const auto ask = [&] {
            const int calls = owner.calls();
            auto *s = new ZVRBookByIdService(&owner);
            s->setDelegate(&owner);
            auto r = std::make_shared<ZVRBookByIdRequest>();
            r->bookId = 1;
            s->getBookById(r);
            QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), calls + 1, 5000);
        };
        const QString path = QStringLiteral("/SearchService.svc/GetBookById");
        // Kept so the stopped server can start again on the same port, the one the services' base
        // address points to.
        const quint16 port = m_server->port();
        if (before == "stopped")
            m_server->stop();
        else if (before == "500" || before == "404")
            m_server->inject(path, Fault::status(before.toInt()));
        else if (before == "code")
            m_server->inject(path, Fault::errorCode(5));
        // The first call meets the arranged outcome; in the "stopped" row it fails because nothing
        // listens.
        ask();
        if (before == "stopped")
            QVERIFY(m_server->start(port));
        // Two answered calls follow. The notification may come at most once, even though two
        // answers arrive.
        ask();
        ask();
        // Told on a later turn of the event loop, after the answer reached its owner.
        QTRY_COMPARE(heard, told);
        QTest::qWait(50);
        QCOMPARE(heard, told);
        if (told)
            QVERIFY(ownerCallsWhenTold >= 2);
    }

    void aSelfSignedCertificateIsRefusedUnlessPinned() {
        // A second server with TLS on; setHostOverride points the services at it instead of
        // m_server.
        LoopbackServer tls(LoopbackServer::Tls::On);
        QVERIFY(tls.start());
        ZVRURLUtil::setHostOverride(tls.baseUrl());
        QVERIFY(tls.baseUrl().startsWith("https://"));
        {
            Owner owner;
            auto *s = new ZVRCheckUpDateService(&owner);
            s->setDelegate(&owner);
            s->getVersion();
            QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
            QCOMPARE(owner.failures.size(), 1);
            QCOMPARE(owner.failures.first()->errorCode, ZVRErrorCode::RequestFailed);
            // Zero requests: the connection is refused before any request reaches the server.
            QCOMPARE(tls.requestCount("/Version.svc/VersionController"), 0);
        }
        // A test that plays the service pins its certificate: then the same call goes through.
        platform::HttpClient::shared().setTrustedCertificates(
            QSslCertificate::fromData(tls.certificatePem(), QSsl::Pem));
        Owner owner;
        auto *s = new ZVRCheckUpDateService(&owner);
        s->setDelegate(&owner);
        s->getVersion();
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QCOMPARE(owner.successes.size(), 1);
        QCOMPARE(tls.requestCount("/Version.svc/VersionController"), 1);
    }

    // Without a stored session, the cookie carries the literal text "(null)". An empty position
    // list is sent as an empty array, not left out.
    void withoutAStoredSessionTheCookieSaysNull() {
        platform::UserDefaults::standard().removeObjectForKey("sessionID");
        Owner owner;
        auto *s = new ZVRSynchroService(&owner);
        s->setDelegate(&owner);
        s->uploadToServer("7", {});
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QCOMPARE(m_server->lastRequest("/Congradient.svc/UplodadUserInfo").header("Cookie"),
                 QByteArray("JSESSIONID=(null)"));
        QCOMPARE(m_server->lastRequest("/Congradient.svc/UplodadUserInfo").json().value("bookList"),
                 QJsonValue(QJsonArray()));
    }

    // The login sends md5Hex of the password, never the password itself, and fills the reply from
    // the server's account.
    void theLoginSendsTheDigestAndReadsTheAccount() {
        Owner owner;
        auto *s = new ZVRLoginService(&owner);
        s->setDelegate(&owner);
        s->getLoginByEmail(kEmail, "secret");
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QCOMPARE(m_server->lastRequest("/AccountService.svc/Login").json().value("password"),
                 QJsonValue(ZVRService::md5Hex("secret")));
        QCOMPARE(owner.successesOf<ZVRUserInfo>().size(), 1);
        const auto info = owner.successesOf<ZVRUserInfo>().first();
        QVERIFY(!info->sessionId.isEmpty());
        QCOMPARE(info->email, kEmail);
        // Matches the id the server gave the account in signIn.
        QCOMPARE(info->accountId, m_server->accountIdForEmail(kEmail));

        // An empty password sends no "password" and fails with the server's code.
        Owner second;
        auto *t = new ZVRLoginService(&second);
        t->setDelegate(&second);
        // An empty password makes the service leave the "password" key out; the server then
        // refuses the login.
        t->getLoginByEmail(kEmail, "");
        QTRY_COMPARE_WITH_TIMEOUT(second.calls(), 1, 5000);
        QVERIFY(!m_server->lastRequest("/AccountService.svc/Login").json().contains("password"));
        QCOMPARE(second.failuresOf<ZVRUserInfo>().size(), 1);
        const auto refused = second.failuresOf<ZVRUserInfo>().first();
        QVERIFY(refused->sessionId.isEmpty());
        QVERIFY(refused->accountId.isEmpty());
    }

    // getRegisterByRequest replaces the request's password with its digest in the caller's own
    // object.
    void theRegistrationDigestsTheCallersPassword() {
        Owner owner;
        auto *s = new ZVRRegistrationService(&owner);
        s->setDelegate(&owner);
        auto r = std::make_shared<ZVRRegisterRequest>();
        r->email = "new@zevrin.test";
        r->password = "typed";
        r->nickname = "新";
        s->getRegisterByRequest(r);
        // Checked before waiting: the replacement happens during the call itself, not when the
        // answer arrives.
        QCOMPARE(r->password, ZVRService::md5Hex("typed"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QCOMPARE(m_server->lastRequest("/AccountService.svc/Register").json().value("password"),
                 QJsonValue(ZVRService::md5Hex("typed")));
    }

    // An uploaded position must come back from the purchased-books query for the same account.
    void uploadedPositionsComeBackFromTheQuery() {
        const QString account = platform::UserDefaults::standard().stringForKey("accountID");
        zvrtest::ServerBook book;
        book.id = 1001;
        book.title = "书";
        // The book must exist on the server and be granted to the account for the query to list it
        // with isBuy true.
        m_server->addBook(book);
        m_server->grantBook(account, 1001);
        Owner up;
        auto *s = new ZVRSynchroService(&up);
        s->setDelegate(&up);
        s->uploadToServer(account, {position()});
        QTRY_COMPARE_WITH_TIMEOUT(up.calls(), 1, 5000);
        QCOMPARE(up.successes.size(), 1);
        const QJsonObject sent = m_server->lastRequest("/Congradient.svc/UplodadUserInfo")
                                     .json()
                                     .value("bookList")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        // The readShedule field of 0.25 reaches the body under the key "readSchedule" as the
        // four-decimal string "0.2500".
        QCOMPARE(sent.value("readSchedule"), QJsonValue("0.2500"));

        Owner down;
        auto *q = new ZVRCongradientUserInfoService(&down);
        q->setDelegate(&down);
        q->getCongradientByStartNumber(1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(down.calls(), 1, 5000);
        QCOMPARE(down.successes.size(), 1);
        // successesOf gives the typed reply, so bookStateList is reachable without a cast.
        const auto list = down.successesOf<ZVRBookStateList>().first();
        QCOMPARE(list->bookStateList.size(), 1);
        QCOMPARE(list->bookStateList.first()->book->bookServerId, qint64(1001));
        QCOMPARE(list->bookStateList.first()->chapterNo, 2);
        QCOMPARE(list->bookStateList.first()->isBuy, true);
    }

    // With no stored accountID, the query asks for account "0", sent as a string.
    void theQueryWithoutAnAccountAsksForAccountZero() {
        platform::UserDefaults::standard().removeObjectForKey("accountID");
        Owner owner;
        auto *q = new ZVRCongradientUserInfoService(&owner);
        q->setDelegate(&owner);
        q->getCongradientByStartNumber(1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QCOMPARE(
            m_server->lastRequest("/Congradient.svc/CongradientUserInfo").json().value("accountId"),
            QJsonValue("0"));
    }

    void aReleasedServiceOrOwnerHearsNothing() {
        // The next two version requests are answered 300 ms late, so each answer arrives after the
        // service or owner is gone.
        m_server->inject("/Version.svc/VersionController", Fault::delay(300), 2);
        Owner owner;
        // No parent, so only the delete below ends it.
        auto *s = new ZVRCheckUpDateService();
        s->setDelegate(&owner);
        s->getVersion();
        // The delete happens only after the request reached the server, while its answer is
        // pending.
        QVERIFY(m_server->waitForRequests("/Version.svc/VersionController", 1));
        delete s;
        // 500 ms is longer than the 300 ms delay, so the answer had time to arrive.
        QTest::qWait(500);
        QCOMPARE(owner.calls(), 0);

        // The owner goes while the service waits.
        ZVRCheckUpDateService kept;
        {
            Owner gone;
            kept.setDelegate(&gone);
            kept.getVersion();
            QVERIFY(m_server->waitForRequests("/Version.svc/VersionController", 2));
        }
        // Destroying the owner cleared the service's delegate.
        QCOMPARE(kept.delegate(), nullptr);
        QTest::qWait(500); // the answer arrives and goes nowhere
    }

    void anOwnerThatIsNoQObjectIsWatchedToo() {
        // Such an owner (an upload waiting for its answer, say) carries a token that dies with it.
        struct PlainOwner : ZVRServiceDelegate<ZVRCheckUpDateRequest> {
            // Points to a counter outside the owner, so the count survives the owner's
            // destruction.
            int *calls;
            explicit PlainOwner(int *c) : calls(c) {}
            void requestDidSuccess(const std::shared_ptr<ZVRCheckUpDateRequest> &) override {
                ++*calls;
            }
            void requestDidFailed(const std::shared_ptr<ZVRCheckUpDateRequest> &) override {
                ++*calls;
            }
        };
        // Only the first request is delayed; the later call for `stays` gets a prompt answer.
        m_server->inject("/Version.svc/VersionController", Fault::delay(300));
        int calls = 0;
        ZVRCheckUpDateService kept;
        {
            PlainOwner gone(&calls);
            kept.setDelegate(&gone);
            // delegate() returns the same pointer that was set, even though PlainOwner is no
            // QObject.
            QVERIFY(kept.delegate() == &gone);
            kept.getVersion();
            QVERIFY(m_server->waitForRequests("/Version.svc/VersionController", 1));
        }
        // The delegate is cleared when the plain owner goes, just as for a QObject owner.
        QCOMPARE(kept.delegate(), nullptr);
        QTest::qWait(500);
        QCOMPARE(calls, 0);
        // One that stays hears its answer.
        PlainOwner stays(&calls);
        kept.setDelegate(&stays);
        kept.getVersion();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    }

    void anOwnerMayReleaseTheServiceInsideItsCall() {
        Owner owner;
        // No parent, so only the callback deletes the service; the QPointer turns null when that
        // happens.
        QPointer<ZVRCheckUpDateService> service = new ZVRCheckUpDateService();
        // Runs inside the delegate call, so the service is destroyed while its own dispatch is
        // still on the stack.
        owner.onAnswer = [&] { delete service.data(); };
        service->setDelegate(&owner);
        service->getVersion();
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        QVERIFY(service.isNull());
        // Lets anything queued by the deleted service run, so a late use of it would show within
        // this test.
        QTest::qWait(50);
    }

    void thePushStandInGivesOneTokenPerInstallation() {
        auto &push = platform::PushNotifications::shared();
        QSignalSpy registered(&push,
                              &platform::PushNotifications::didRegisterForRemoteNotifications);
        push.registerForRemoteNotifications(platform::PushNotifications::Badge |
                                            platform::PushNotifications::Sound |
                                            platform::PushNotifications::Alert);
        // The signal is not emitted during registerForRemoteNotifications; the spy gets it only
        // once the event loop runs.
        QCOMPARE(registered.count(), 0); // the answer comes later, as the platform's does
        QVERIFY(registered.wait(1000));
        const QByteArray token = registered.first().first().toByteArray();
        // 32 bytes of token. At two hex digits per byte, tokenText gives 64 lowercase hex
        // characters.
        QCOMPARE(token.size(), 32);
        const QString text = platform::PushNotifications::tokenText(token);
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(text).hasMatch());
        // The stored token file must be readable neither by its group nor by others.
        QVERIFY(!(QFile(platform::PushNotifications::tokenPath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
        // After reset, a new shared instance reads back the same token, so the token stays the
        // same across instances.
        platform::PushNotifications::reset();
        QCOMPARE(platform::PushNotifications::shared().deviceToken(), token);

        QSignalSpy received(&platform::PushNotifications::shared(),
                            &platform::PushNotifications::didReceiveRemoteNotification);
        // Receiving a notification emits the signal right away, carrying the same map.
        platform::PushNotifications::shared().receiveRemoteNotification(
            QVariantMap{{"aps", QVariantMap{{"alert", "新书上架"}}}});
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toMap().value("aps").toMap().value("alert").toString(),
                 QString("新书上架"));
        // Reset again so the next test gets a fresh instance.
        platform::PushNotifications::reset();
    }

    // The log (standard error) while `run` runs.
    static QByteArray logOf(const std::function<void()> &run) {
        // When the file cannot be opened, `run` is not executed and the result is empty.
        QTemporaryFile capture;
        if (!capture.open())
            return {};
        // Flushes buffered output first, so text written before the capture does not end up in it.
        fflush(stderr);
        // Keeps a duplicate of the original standard-error descriptor, to restore it afterwards.
        const int saved = dup(fileno(stderr));
        // From here every write to the standard-error descriptor lands in the temporary file.
        dup2(capture.handle(), fileno(stderr));
        run();
        // Flushes again so everything written during `run` is in the file before the descriptor is
        // switched back.
        fflush(stderr);
        dup2(saved, fileno(stderr));
        ::close(saved);
        // The redirected descriptor shares its file offset with the capture's own handle, which
        // now sits at the end; seek(0) is needed to read from the start.
        capture.seek(0);
        return capture.readAll();
    }

    // By default the log keeps one line per failed request and no bodies; the debug level
    // (ZEVRIN_DEBUG) writes every request and reply.
    void theLogIsQuietUnlessDebugging_data() {
        // Each row runs the same two uploads with debug logging off or on.
        QTest::addColumn<bool>("debug");
        QTest::newRow("default") << false;
        QTest::newRow("debug level") << true;
    }
    void theLogIsQuietUnlessDebugging() {
        QFETCH(bool, debug);
        // Switched off again after the capture, even when a wait inside the lambda failed and
        // returned early.
        platform::setDebugLogging(debug);
        Owner owner;
        const QByteArray log = logOf([&] {
            auto *ok = new ZVRUploadApnsService(&owner);
            ok->setDelegate(&owner);
            ok->uploadApnsToken("0123abcd");
            QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
            // The second upload is refused with error code 5, giving exactly one failed request.
            m_server->inject("/APNSService.svc/UploadApnsToken", Fault::errorCode(5));
            auto *refused = new ZVRUploadApnsService(&owner);
            refused->setDelegate(&owner);
            refused->uploadApnsToken("4567cdef");
            QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 2, 5000);
        });
        platform::setDebugLogging(false);
        // Only lines with "failed" are counted; the accepted upload must leave none.
        const QList<QByteArray> lines = log.trimmed().split('\n');
        QList<QByteArray> failures;
        for (const QByteArray &line : lines)
            if (line.contains("failed"))
                failures.append(line);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains("/APNSService.svc/UploadApnsToken failed: error code 5"));
        // The request and reply bodies appear only at the debug level.
        QCOMPARE(log.contains("apnsToken"), debug);       // a request body
        QCOMPARE(log.contains("\"errorCode\":0"), debug); // a reply body
    }

    void loggedRequestsAndAnswersAreRedacted() {
        // Capture the log (standard error) at the debug level while a login and a sync run.
        platform::setDebugLogging(true);
        QTemporaryFile capture;
        // A failure here returns before stderr is redirected.
        QVERIFY(capture.open());
        fflush(stderr);
        const int saved = dup(fileno(stderr));
        dup2(capture.handle(), fileno(stderr));
        Owner owner;
        auto *s = new ZVRLoginService(&owner);
        s->setDelegate(&owner);
        s->getLoginByEmail(kEmail, "secret");
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 5000);
        auto *u = new ZVRUploadApnsService(&owner);
        u->setDelegate(&owner);
        u->uploadApnsToken("feedfacecafebeef");
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 2, 5000);
        fflush(stderr);
        dup2(saved, fileno(stderr));
        ::close(saved);
        platform::setDebugLogging(false);
        capture.seek(0);
        const QByteArray log = capture.readAll();
        // Proves the login was logged at all, so the absence checks that follow test real output.
        QVERIFY2(log.contains("/AccountService.svc/Login"), log.constData());
        QVERIFY(!owner.successesOf<ZVRUserInfo>().isEmpty());
        const auto info = owner.successesOf<ZVRUserInfo>().first();
        // Neither the password digest, nor the session from the reply, nor the push token, nor the
        // stored session may appear in the log.
        QVERIFY(!log.contains(ZVRService::md5Hex("secret").toUtf8()));
        QVERIFY(!log.contains(info->sessionId.toUtf8()));
        QVERIFY(!log.contains("feedfacecafebeef"));
        QVERIFY(!log.contains(m_session.toUtf8()));
    }
};

// Q_OBJECT sits in this .cpp file, so the moc output is included here for the test class to link.
QTEST_MAIN(TestServices)
#include "tst_services.moc"
