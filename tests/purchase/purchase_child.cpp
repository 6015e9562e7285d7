// The program as a person runs it (the application delegate, the hub, the store, the purchase
// manager, the downloads), for the purchase tests to kill with SIGKILL at a chosen moment and to
// start again on the same program root (ZEVRIN_HOME, with its configuration and user defaults).
//
//   zvr-purchase-child --confirm <buy|buy-and-stop|buy-when-told|hold|cancel> [--buy <id>]
//                      [--watch <id>]
//
// --confirm   how the payment dialog is answered; every dialog writes "ASKED" to stdout first.
//             buy-and-stop answers "购买", writes "PAID" and then stops the program's thread
//             for good (the payment is on the store's disk, nothing after it ran).
//             buy-when-told answers "购买" once a line comes on stdin (the person takes their
//             time: the test stops the web service meanwhile).
// --buy       opens the store's page of the book (server id) and presses its price button once
//             the network and the book's ownership are known; writes "UNVERIFIED" when the
//             verification of its payment failed and "FAILED" when its download failed.
// --watch     writes "ARRIVED <local id>" once the book's full copy has been downloaded whole.

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Store/ZVRBookDetailModel.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SandboxStore.h"
#include "Services/ZVRBookByIdService.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRSharedValues.h"
#include "ZVRAppDelegate.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QString option(const QStringList &args, const QString &name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

class Confirmation : public platform::PaymentConfirmation {
public:
    QString how;
    void confirmPayment(const platform::Product &, std::function<void(Answer)> answer) override {
        say("ASKED");
        if (how == QLatin1String("hold"))
            return;
        if (how == QLatin1String("cancel")) {
            answer(Answer::Cancel);
            return;
        }
        if (how == QLatin1String("buy-when-told")) {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                return;
        }
        answer(Answer::Buy);
        if (how == QLatin1String("buy-and-stop")) {
            say("PAID");
            for (;;)
                ::pause();
        }
    }
};

// The store's page of one book, pressed as a person would once it can be.
class Buyer : public QObject {
public:
    explicit Buyer(qint64 serverId) {
        auto *call = new ZVRServiceCall<ZVRBookByIdService, ZVRBookByIdRequest>(this);
        call->onSuccess = [this](const std::shared_ptr<ZVRBookByIdRequest> &r) {
            m_page = std::make_unique<ZVRBookDetailModel>(r->book, nullptr);
            m_page->viewDidLoad();
            m_page->viewWillAppear();
            pressWhenReady();
        };
        auto request = std::make_shared<ZVRBookByIdRequest>();
        request->bookId = serverId;
        call->service()->getBookById(request);
        call->watchEnd();
    }

private:
    void pressWhenReady() {
        if (m_page->alreadyPaid() == -1 || ZVRSharedValues::shared().currentNetworkStatus != 2) {
            QTimer::singleShot(50, this, [this] { pressWhenReady(); });
            return;
        }
        m_page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    }
    std::unique_ptr<ZVRBookDetailModel> m_page;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Confirmation confirmation;
    confirmation.how = option(args, QStringLiteral("--confirm"));
    platform::SandboxStore::setConfirmation(&confirmation);

    ZVRAppDelegate delegate;
    if (!delegate.run())
        return 1;

    const qint64 watched = option(args, QStringLiteral("--watch")).toLongLong();
    QObject watcher;
    if (watched > 0)
        ZVREventManager::Register(
            &watcher,
            [watched](const platform::Notification &n) {
                if (n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt() != 4)
                    return;
                const qint64 id = n.userInfo.value(ZVREventManager::DownloadingIDKey).toLongLong();
                const auto book = ZVRDBAction::sharedDBAction().queryBookByID(id);
                if (book && book->bookServerId == watched && book->bookType == 1)
                    say("ARRIVED " + QByteArray::number(id));
            },
            ZVREventManager::BookDownloadStatusDidChangedNotification);

    std::unique_ptr<Buyer> buyer;
    const qint64 toBuy = option(args, QStringLiteral("--buy")).toLongLong();
    if (toBuy > 0) {
        buyer = std::make_unique<Buyer>(toBuy);
        platform::NotificationCenter::defaultCenter().addObserver(
            &watcher, ZVRIAPManager::VerifyPurchaseFailedNotification,
            [](const platform::Notification &) { say("UNVERIFIED"); });
        ZVREventManager::Register(
            &watcher,
            [toBuy](const platform::Notification &n) {
                if (n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt() != 7)
                    return;
                const qint64 id = n.userInfo.value(ZVREventManager::DownloadingIDKey).toLongLong();
                const auto book = ZVRDBAction::sharedDBAction().queryBookByID(id);
                if (book && book->bookServerId == toBuy && book->bookType == 1)
                    say("FAILED");
            },
            ZVREventManager::BookDownloadStatusDidChangedNotification);
    }
    return app.exec();
}
