#include "Logic/Hub/ZVRTrialFullCopy.h"

#include "Logic/Store/ZVRBookTaker.h"
#include "Logic/Store/ZVRStoreAlerts.h"
#include "Logic/Store/ZVRStorePrices.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"

#include <QPointer>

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

std::shared_ptr<ZVRBook> ZVRTrialFullCopy::storedFullCopy(qint64 bookServerId) {
    auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(bookServerId, 1);
    if (full && full->bookDownload && full->bookDownload->downloadState != 0)
        return full;
    return nullptr;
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
    if (storedFullCopy(trial->bookServerId)) {
        ZVRLOG(QStringLiteral("the full copy of book %1 is on the device already")
                   .arg(trial->bookServerId));
        return;
    }
    const auto prices = db.getBookPrice(*trial);
    const double price = fullCopyPrice(prices ? *prices : *trial);
    if (price > 0) {
        // Nothing is saved now: the full copy is fetched when the purchase succeeds.
        auto &manager = ZVRIAPManager::shareInstance();
        const qint64 serverId = prices ? prices->bookServerId : trial->bookServerId;
        if (ZVRCommon::isAccountLogin())
            manager.buyBook(serverId, float(price));
        else
            manager.buyBookWithOutLogin(serverId, float(price));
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

void ZVRTrialFullCopy::paySucess(qint64 bookServerId, const QString &receipt) {
    if (bookServerId <= 0 || storedFullCopy(bookServerId))
        return;
    const auto trial = ZVRDBAction::sharedDBAction().queryBookByServerID(bookServerId, 2);
    if (!trial)
        return; // the book detail page takes books that are not on the device
    downloadBook(trial->bookId, ZVRCommon::isAccountLogin() ? QString() : receipt);
}

qint64 ZVRTrialFullCopy::downloadBook(qint64 trialBookId, const QString &receiptData) {
    const auto trial = ZVRDBAction::sharedDBAction().queryBookByID(trialBookId);
    if (!trial || trial->bookType != 2) {
        ZVRLOG(QStringLiteral("book %1 is not a trial on the device").arg(trialBookId));
        return -1;
    }
    // Fetched once: a full copy already stored with a state is not started again.
    if (storedFullCopy(trial->bookServerId))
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
