// One start of the program with its demo web service, as the tests of a first start that
// remembers need it: a real process on the data folder of ZEVRIN_HOME (and the user's store
// folder under XDG_DATA_HOME) that starts the demo service the way the program does, walks the
// program's own services and purchase manager, prints what it found as one JSON line and ends
// (the service with it).
//   zvr-demo-start first <zvr-testserver>   register, sign in, buy a paid book, write a review
//   zvr-demo-start again <zvr-testserver>   what the first start left: signed in, the review,
//                                           the bought book restorable

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSilentLogin.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Models/Requests/ZVRRegisterRequest.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Models/ZVRBookReview.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRBookReviewByIdService.h"
#include "Services/ZVRBookReviewService.h"
#include "Services/ZVRGetBookBuySrv.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRLoginService.h"
#include "Services/ZVRRegistrationService.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "ZVRDemoService.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QTextStream>

#include <functional>

namespace {

const QString kEmail = QStringLiteral("reader@example.org");
const QString kPassword = QStringLiteral("secret_1");
const QString kComment = QStringLiteral("第一次启动时写下的书评：读到第三章了。");
constexpr int kWait = 60000; // event-driven: a slow machine (sanitizers, two cores) may need it

// Runs one call of `Service` with reply `Reply` to its end; the reply, null when none came.
template <class Service, class Reply>
std::shared_ptr<Reply> call(const std::function<void(Service *)> &start) {
    std::shared_ptr<Reply> reply;
    bool ended = false;
    auto *c = new ZVRServiceCall<Service, Reply>(qApp);
    c->onSuccess = [&reply](const std::shared_ptr<Reply> &r) { reply = r; };
    c->onFailure = [&reply](const std::shared_ptr<Reply> &r) { reply = r; };
    c->onEnd = [&ended] { ended = true; };
    QPointer<QObject> owner(c);
    start(c->service());
    c->watchEnd();
    if (!QTest::qWaitFor([&ended] { return ended; }, kWait))
        delete owner.data(); // cancelled: nothing reaches this frame later
    return reply;
}

// Waits for the notification `name`; false when it did not come.
bool waitForNotification(const QString &name, const std::function<void()> &cause) {
    bool seen = false;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, name, [&seen](const platform::Notification &) { seen = true; });
    cause();
    return QTest::qWaitFor([&seen] { return seen; }, kWait);
}

// The first paid product of the demo service's catalogue: its book and price.
QPair<qint64, float> firstPaidBook() {
    const auto products = platform::SandboxStore::loadCatalogue();
    if (!products || products->isEmpty())
        return {0, 0};
    return {ZVRIAPManager::bookIdOfProduct(products->first().productIdentifier),
            float(products->first().price)};
}

QJsonObject firstStart() {
    QJsonObject out;
    auto record = std::make_shared<ZVRRegisterRequest>();
    record->email = kEmail;
    record->password = kPassword;
    record->nickname = QStringLiteral("第一位读者");
    auto registered = call<ZVRRegistrationService, ZVRRegisterRequest>(
        [&](ZVRRegistrationService *s) { s->getRegisterByRequest(record); });
    out["registered"] = registered ? int(registered->errorCode) : -1;
    auto login = call<ZVRLoginService, ZVRUserInfo>(
        [](ZVRLoginService *s) { s->getLoginByEmail(kEmail, kPassword); });
    if (!login || !login->succeeded())
        return out;
    ZVRAccountKeeper::storeSignedInAccount(*login, kPassword);
    out["account"] = login->accountId;

    const auto [book, price] = firstPaidBook();
    out["book"] = double(book);
    platform::SandboxStore::setPolicy(platform::SandboxStore::Policy::Approve);
    out["bought"] =
        waitForNotification(ZVRIAPManager::VerifyPurchaseSuccessNotification,
                            [book, price] { ZVRIAPManager::shareInstance().buyBook(book, price); });

    auto upload = std::make_shared<ZVRBookReviewByIdRequest>();
    upload->accountId = login->accountId;
    upload->bookId = book;
    upload->bookReview = std::make_shared<ZVRBookReview>();
    upload->bookReview->title = QStringLiteral("图书评论");
    upload->bookReview->comment = kComment;
    auto reviewed = call<ZVRBookReviewByIdService, ZVRBookReviewByIdRequest>(
        [&](ZVRBookReviewByIdService *s) { s->uploadBookReview(upload); });
    out["reviewed"] = reviewed ? int(reviewed->errorCode) : -1;
    return out;
}

QJsonObject againStart() {
    QJsonObject out;
    const auto &defaults = platform::UserDefaults::standard();
    out["signedIn"] = ZVRCommon::isAccountLogin();
    out["account"] = defaults.stringForKey(QStringLiteral("accountID"));
    const qint64 book = firstPaidBook().first;
    out["book"] = double(book);
    // A call that needs the session: it is still good, and the book is the account's.
    auto owned = call<ZVRGetBookBuySrv, ZVRGetBookBuyResp>(
        [book](ZVRGetBookBuySrv *s) { s->authenticatBookById(book); });
    out["ownershipCode"] = owned ? int(owned->errorCode) : -1;
    out["owned"] = owned && owned->isBuy;
    auto query = std::make_shared<ZVRBookReviewRequest>();
    query->bookId = book;
    query->start = 0;
    query->maximumSize = 9;
    auto reviews = call<ZVRBookReviewService, ZVRBookReviewRequest>(
        [&](ZVRBookReviewService *s) { s->getBookReview(query); });
    QJsonArray comments;
    if (reviews)
        for (const auto &r : reviews->bookReviewList)
            comments.append(r->comment);
    out["reviews"] = comments;
    // The store still has the purchase and the web service takes it back.
    out["restored"] = waitForNotification(ZVRIAPManager::RestoreProductNotification, [] {
        ZVRIAPManager::shareInstance().restoreTransactions();
    });
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin Reader"));
    const QStringList args = app.arguments();
    if (args.size() != 3 ||
        (args[1] != QLatin1String("first") && args[1] != QLatin1String("again")))
        return 2;
    platform::Keychain::resetForTests(); // never the desktop's keychain from a test
    ZVRDemoService demo;
    if (!demo.startUnlessConfigured(args[2]))
        return 3;
    ZVRSilentLogin::install();
    ZVRDBAction::sharedDBAction().startMergeData();
    ZVRIAPServer::configureStoreFromSettings();
    ZVRIAPManager::shareInstance();

    QJsonObject out = args[1] == QLatin1String("first") ? firstStart() : againStart();
    out["receiptKey"] = demo.receiptKey();
    out["servicePid"] = double(demo.processId());
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << Qt::endl;
    // The program's single instances go before the application does.
    ZVRIAPManager::reset();
    platform::SandboxStore::reset();
    return 0;
}
