#include "Logic/Hub/ZVRTrialFullCopy.h"

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Reading/ZVRTrialBar.h"
#include "Logic/Store/ZVRBookTaker.h"
#include "Logic/Store/ZVRStoreAlerts.h"
#include "Logic/Store/ZVRStorePrices.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRGetBookBuySrv.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"

#include <QPointer>
#include <QTimer>

ZVRTrialFullCopy::ZVRTrialFullCopy(QObject *parent) : QObject(parent) {}

ZVRTrialFullCopy::Step ZVRTrialFullCopy::stepFor(int networkStatus) {
    switch (networkStatus) {
    case 1:
        return Step::AskMobileData;
    case 2:
        return Step::Go;
    default:
        return Step::NetworkAlert;
    }
}

double ZVRTrialFullCopy::fullCopyPrice(const ZVRBook &prices) {
    const double price = ZVRStorePrices::askedPrice(prices);
    return price > 0 ? price : 0.0;
}

void ZVRTrialFullCopy::ask(const QString &title, const QStringList &buttons, int tag,
                           std::function<void(int)> answered) {
    m_asking = true;
    QPointer<ZVRTrialFullCopy> self(this);
    ZVRStoreAlerts::show(title, QString(), buttons, tag, this,
                         [self, answered = std::move(answered)](int index) {
                             if (!self)
                                 return;
                             self->m_asking = false;
                             answered(index);
                         });
}

void ZVRTrialFullCopy::buyOrDownloadOfficialBook(qint64 trialBookId) {
    // One question at a time: a second request (a second tap) waits for the first's answer.
    if (m_asking) {
        ZVRLOG(QStringLiteral("the full copy of book %1 is asked already").arg(trialBookId));
        return;
    }
    m_trialBookId = trialBookId;
    // The full copy is on the device already: it is opened, whatever the network does.
    if (openDownloadedFullCopy(trialBookId))
        return;
    switch (stepFor(ZVRSharedValues::shared().currentNetworkStatus)) {
    case Step::NetworkAlert:
        ZVRStoreAlerts::show(NoNetworkMessage, QString(), {QStringLiteral("确定")});
        break;
    case Step::AskMobileData:
        ask(MobileDataQuestion, {QStringLiteral("继续"), QStringLiteral("取消")},
            kMobileDataAlertTag, [this](int index) {
                if (index != 0)
                    return;
                startBuyOrDownloadBook(m_trialBookId);
                platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));
            });
        break;
    case Step::Go:
        startBuyOrDownloadBook(trialBookId);
        break;
    }
}

void ZVRTrialFullCopy::startBuyOrDownloadBook(qint64 trialBookId) {
    auto &db = ZVRDBAction::sharedDBAction();
    const auto trial = db.queryBookByID(trialBookId);
    if (!trial || trial->bookType != 2) {
        ZVRLOG(QStringLiteral("book %1 is not a trial on the device").arg(trialBookId));
        return;
    }
    if (const auto full = ZVRTrialBar::storedFullCopy(trial->bookServerId)) {
        const int state = full->bookDownload->downloadState;
        // A download that was paused or failed goes on (its stored receipt goes with it); one
        // under way, or a copy downloaded already, is not fetched again.
        if (state == ZVRDownloadManager::kStatePaused ||
            state == ZVRDownloadManager::kStateFailed) {
            // Paid here: a refused receipt is asked about again, a withdrawn book said.
            const auto kept = ZVRIAPManager::keptPaymentOf(trial->bookServerId);
            if (kept == ZVRIAPManager::KeptPayment::Withdrawn)
                sayWithdrawn(trial->bookServerId);
            else if (ZVRIAPManager::isRefused(kept))
                ZVRIAPManager::shareInstance().verifyAgain(trial->bookServerId);
            else
                ZVRDownloadManager::share().startDownloadBook(full->bookId);
            return;
        }
        ZVRLOG(QStringLiteral("the full copy of book %1 is on the device already")
                   .arg(trial->bookServerId));
        return;
    }
    const auto prices = db.getBookPrice(*trial);
    const double price = fullCopyPrice(prices ? *prices : *trial);
    if (price > 0) {
        const qint64 serverId = prices ? prices->bookServerId : trial->bookServerId;
        // What the device keeps of the book's payment decides the road: only a book never paid
        // here is paid for; one paid here is fetched with its receipt or asked about again.
        const auto askAgain = [this, trialBookId, serverId] {
            ZVRIAPManager::shareInstance().verifyAgain(serverId,
                                                       [this, trialBookId](const QString &receipt) {
                                                           downloadBook(trialBookId, receipt);
                                                       });
        };
        switch (ZVRIAPManager::keptPaymentOf(serverId)) {
        case ZVRIAPManager::KeptPayment::None:
            buyUnlessOwned(trialBookId, serverId, price);
            return;
        case ZVRIAPManager::KeptPayment::Waiting:
            if (const QString receipt = ZVRIAPManager::storedReceiptForBook(serverId);
                !receipt.isEmpty()) {
                downloadBook(trialBookId, receipt);
                return;
            }
            askAgain();
            return;
        case ZVRIAPManager::KeptPayment::Refused:
        case ZVRIAPManager::KeptPayment::GivenUp:
            askAgain();
            return;
        case ZVRIAPManager::KeptPayment::Withdrawn:
            sayWithdrawn(serverId);
            return;
        }
        return;
    }
    if (ZVRCommon::isAccountLogin()) {
        downloadBook(trialBookId, QString());
        return;
    }
    ask(LoginQuestion, {QStringLiteral("取消"), QStringLiteral("登录")}, kLoginAlertTag,
        [](int index) {
            if (index == 1)
                platform::NotificationCenter::defaultCenter().post(
                    QStringLiteral("ShowLoginViewEvent"));
        });
}

bool ZVRTrialFullCopy::openDownloadedFullCopy(qint64 trialBookId) {
    const auto trial = ZVRDBAction::sharedDBAction().queryBookByID(trialBookId);
    if (!trial || trial->bookType != 2)
        return false;
    const auto full = ZVRTrialBar::storedFullCopy(trial->bookServerId);
    if (!full || !ZVRTrialBar::isReadable(full->bookDownload->downloadState))
        return false;
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("StartReadingEvent"),
        QVariantMap{{QStringLiteral("bookID"), QString::number(full->bookId)}});
    return true;
}

void ZVRTrialFullCopy::sayWithdrawn(qint64 bookServerId) {
    ZVRStoreAlerts::show(
        ZVRKeptReceipts::withdrawnMessage(ZVRKeptReceipts::withdrawalOf(bookServerId)), QString(),
        {QStringLiteral("好的")});
}

void ZVRTrialFullCopy::buyUnlessOwned(qint64 trialBookId, qint64 bookServerId, double price) {
    // Never for a book this device keeps a payment of (the purchase manager refuses it too).
    if (ZVRIAPManager::keptPaymentOf(bookServerId) != ZVRIAPManager::KeptPayment::None)
        return;
    auto &manager = ZVRIAPManager::shareInstance();
    if (!ZVRCommon::isAccountLogin()) {
        // Nothing is saved now: the full copy is fetched when the purchase succeeds.
        manager.buyBookWithOutLogin(bookServerId, float(price));
        return;
    }
    // A purchase confirmed before its book came (the program stopped on the way) is the
    // account's: asked first, so it is fetched instead of paid again.
    auto *call = new ZVRServiceCall<ZVRGetBookBuySrv, ZVRGetBookBuyResp>(this);
    QPointer<ZVRTrialFullCopy> self(this);
    call->onSuccess = [self, trialBookId, bookServerId,
                       price](const std::shared_ptr<ZVRGetBookBuyResp> &reply) {
        if (!self)
            return;
        if (reply->isBuy)
            self->downloadBook(trialBookId, QString());
        else
            ZVRIAPManager::shareInstance().buyBook(bookServerId, float(price));
    };
    // Not known: the order itself refuses a book the account owns ("选定图书为已购图书").
    call->onFailure = [self, bookServerId, price](const std::shared_ptr<ZVRGetBookBuyResp> &) {
        if (self)
            ZVRIAPManager::shareInstance().buyBook(bookServerId, float(price));
    };
    call->service()->authenticatBookById(bookServerId);
    call->watchEnd();
}

bool ZVRTrialFullCopy::paySucess(qint64 bookServerId, const QString &receipt) {
    if (bookServerId <= 0)
        return false;
    if (ZVRTrialBar::storedFullCopy(bookServerId))
        return true;
    const auto trial = ZVRDBAction::sharedDBAction().queryBookByServerID(bookServerId, 2);
    if (!trial)
        return false;
    const qint64 trialId = trial->bookId;
    const QString copyReceipt = ZVRCommon::isAccountLogin() ? QString() : receipt;
    // The full copy deletes the trial: a reader that shows it leaves first (saving its place),
    // and the copy is taken on the next turn of the event loop, once the reader has gone.
    if (m_readerCloser && m_readerCloser(trialId)) {
        QTimer::singleShot(0, this,
                           [self = QPointer<ZVRTrialFullCopy>(this), trialId, copyReceipt] {
                               if (self)
                                   self->downloadBook(trialId, copyReceipt);
                           });
        return true;
    }
    downloadBook(trialId, copyReceipt);
    return true;
}

qint64 ZVRTrialFullCopy::downloadBook(qint64 trialBookId, const QString &receiptData) {
    const auto trial = ZVRDBAction::sharedDBAction().queryBookByID(trialBookId);
    if (!trial || trial->bookType != 2) {
        ZVRLOG(QStringLiteral("book %1 is not a trial on the device").arg(trialBookId));
        return -1;
    }
    // Fetched once: a full copy already stored with a state is not started again.
    if (ZVRTrialBar::storedFullCopy(trial->bookServerId))
        return -1;
    // The stored record leaves its prices in their own row: the full copy keeps them.
    if (const auto prices = ZVRDBAction::sharedDBAction().getBookPrice(*trial)) {
        trial->bookPriceRMB = prices->bookPriceRMB;
        trial->bookPriceUSD = prices->bookPriceUSD;
        trial->discountType = prices->discountType;
        trial->discountPriceRMB = prices->discountPriceRMB;
        trial->discountPriceUSD = prices->discountPriceUSD;
    }
    ZVRBookTaker::Order order;
    order.variant = ZVRBookTaker::Variant::HubFullCopyOfTrial;
    order.book = trial;
    order.receipt = receiptData;
    const ZVRBookTaker::Result result = ZVRBookTaker::take(order);
    return result.ok ? result.bookId : -1;
}
