#include "Services/ZVRIAPManager.h"

#include "Models/Requests/ZVRIosPayResultReq.h"
#include "Models/Requests/ZVRIosProductResp.h"
#include "Models/Requests/ZVRIosRestore.h"
#include "Models/Requests/ZVROrderResp.h"
#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRPurchaseData.h"
#include "Models/ZVRRestoreProduct.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Presentation.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRAnswerReading.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIosPayResultSrv.h"
#include "Services/ZVRIosProductSrv.h"
#include "Services/ZVROrderSrv.h"
#include "Services/ZVRRestoreSrv.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"

#include <QMutex>

namespace {

std::unique_ptr<ZVRIAPManager> g_manager;
QMutex g_managerMutex;
// The purchase alert shown last, and its message.
quint64 g_purchaseAlert = 0;
QString g_purchaseAlertMessage;

// A receipt counts as present when it is set and is not the text "(null)".
bool hasReceipt(const ZVRPurchaseData &row) {
    return !row.receiptData.isEmpty() && row.receiptData != QLatin1String("(null)");
}

const QString kNoNetworkMessage = QStringLiteral("请确保网络畅通后再进行购买");
const QString kVerifyFailedMessage =
    QStringLiteral("购买验证失败，若您已付款可以到同步页面恢复购买。");
const QString kKeptRowsMessage =
    QStringLiteral("检测到本地有错误订单，若您已付款可以到同步页面恢复购买。");
const QString kNothingToRestoreMessage = QStringLiteral("您没有可恢复的内容。");
const QString kServerRestoredNothingMessage = QStringLiteral("您没有可恢复的产品。");

bool isWithdrawal(ZVRErrorCode code) {
    return ZVRAnswerReading::isWithdrawal(int(code));
}

// An answer that says no to the receipt: any error code the web service answered (the services
// read it the one way of ZVRAnswerReading) but a lapsed sign-in, which its own road renews, and a
// withdrawal, which is the book's state. An absence (code 10: no connection, a time-out, a server
// error, no usable code) refuses nothing.
bool isReceiptRefusal(ZVRErrorCode code) {
    return code != ZVRErrorCode::Success && code != ZVRErrorCode::RequestFailed &&
           code != ZVRErrorCode::LoginExpired && !isWithdrawal(code);
}

} // namespace

ZVRIAPManager &ZVRIAPManager::shareInstance() {
    QMutexLocker lock(&g_managerMutex);
    if (!g_manager)
        g_manager.reset(new ZVRIAPManager());
    return *g_manager;
}

void ZVRIAPManager::reset() {
    QMutexLocker lock(&g_managerMutex);
    g_manager.reset();
}

ZVRIAPManager::ZVRIAPManager() {
    // A run of the program begins with the manager.
    ZVRKeptReceipts::beginRun();
    m_server = std::make_unique<ZVRIAPServer>();
    m_server->setDelegate(this);
}

ZVRIAPManager::~ZVRIAPManager() {
    m_server.reset();
    m_verifications.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

QString ZVRIAPManager::currentAccount() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
}

void ZVRIAPManager::alertMsg(const QString &message) {
    if (message.isEmpty())
        return;
    // One failure, one message: the purchase's own verification and the sweep of the network
    // report that followed it fail together when the web service stops; the alert that is up
    // already says it.
    auto &alerts = platform::Presentation::alerts();
    if (g_purchaseAlert != 0 && g_purchaseAlertMessage == message &&
        alerts.isShown(g_purchaseAlert))
        return;
    platform::AlertRequest alert;
    alert.title = QStringLiteral("提示");
    alert.message = message;
    alert.buttons = {QStringLiteral("OK")};
    g_purchaseAlert = alerts.show(alert);
    g_purchaseAlertMessage = message;
}

// The overlay goes over the application window (the key window: no host).
void ZVRIAPManager::showProgress() {
    platform::Presentation::overlays().show(nullptr, QString());
}

void ZVRIAPManager::hideProgress() {
    platform::Presentation::overlays().hide(nullptr);
}

void ZVRIAPManager::post(const QString &name, const QVariantMap &userInfo) {
    platform::NotificationCenter::defaultCenter().post(name, QVariant(), userInfo);
}

QVariantMap ZVRIAPManager::purchaseInfo(const QString &receipt, const QString &orderId,
                                        qint64 bookId, bool withBookId) {
    QVariantMap info;
    if (!receipt.isEmpty())
        info.insert(ReceiptKey, receipt);
    if (!orderId.isEmpty())
        info.insert(OrderIdKey, orderId);
    if (withBookId)
        info.insert(BookIdKey, bookId);
    return info;
}

void ZVRIAPManager::setDataSource(ZVRIAPRestoreDataSource *dataSource) {
    m_dataSource = dataSource;
    m_dataSourceObject = dynamic_cast<QObject *>(dataSource);
    m_dataSourceIsObject = !m_dataSourceObject.isNull();
}

ZVRIAPRestoreDataSource *ZVRIAPManager::dataSource() const {
    if (m_dataSourceIsObject && !m_dataSourceObject)
        return nullptr;
    return m_dataSource;
}

// ---------------------------------------------------------------------------------------------
// Buying

bool ZVRIAPManager::paymentKeptFor(qint64 bookId) {
    // Paid on this device already: the book is fetched with its receipt or asked about again,
    // never paid a second time.
    if (keptPaymentOf(bookId) == KeptPayment::None)
        return false;
    ZVRLOG(
        QStringLiteral("book %1 was paid on this device already: no second payment").arg(bookId));
    return true;
}

void ZVRIAPManager::buyBook(qint64 bookId, float price) {
    if (paymentKeptFor(bookId))
        return;
    if (ZVRCheckNetwork::curNetworkStatus() == 0) {
        alertMsg(kNoNetworkMessage);
        return;
    }
    m_bookID = bookId;
    m_bookPrice = price;
    m_productId.clear();
    m_purchaseActive = true;
    m_purchaseWithAccount = true;
    submitOrder();
}

void ZVRIAPManager::buyBookWithOutLogin(qint64 bookId, float price) {
    if (paymentKeptFor(bookId))
        return;
    m_bookID = bookId;
    m_bookPrice = price;
    // This road has no order: an order id left by a purchase with an account is not this one's.
    m_orderID = QString();
    m_receiptData = QString();
    m_productId.clear();
    m_purchaseActive = true;
    m_purchaseWithAccount = false;
    queryProductIdByBookId(bookId);
}

void ZVRIAPManager::submitOrder() {
    showProgress();
    if (!m_orderSrv) {
        m_orderSrv = std::make_unique<ZVROrderSrv>();
        m_orderSrv->setDelegate(this);
    }
    m_orderSrv->submitOrderWithBookId(m_bookID, m_bookPrice);
}

void ZVRIAPManager::queryProductIdByBookId(qint64 bookId) {
    showProgress();
    if (!m_productSrv) {
        m_productSrv = std::make_unique<ZVRIosProductSrv>();
        m_productSrv->setDelegate(this);
    }
    m_productSrv->getIOSProductByBookId(bookId);
}

void ZVRIAPManager::payForProduct(const QString &productId) {
    showProgress();
    m_productId = productId;
    m_server->buy(productId);
}

void ZVRIAPManager::getProductInfoSuccess() {
    hideProgress();
    ZVRPurchaseData row;
    row.orderId = m_orderID;
    row.status = 2;
    row.accountId = currentAccount();
    row.productId = m_productId;
    ZVRDBAction::sharedDBAction().insertPurchaseData(row);
}

bool ZVRIAPManager::buyProductSucess(const QString &receipt, const QString &productId) {
    hideProgress();
    // Only a transaction of the product being paid for is the purchase in hand; any other is
    // one left from earlier (an unfinished transaction delivered again).
    const bool inHand = m_purchaseActive && !m_productId.isEmpty() && productId == m_productId;
    if (inHand)
        m_purchaseActive = false;
    if (ZVRCommon::isAccountLogin())
        return paidWithAccount(receipt, productId, inHand);
    return paidWithoutOrder(receipt, productId, inHand);
}

bool ZVRIAPManager::paidWithAccount(const QString &receipt, const QString &productId, bool inHand) {
    const QString account = currentAccount();
    auto &db = ZVRDBAction::sharedDBAction();
    if (inHand && !m_orderID.isEmpty()) {
        m_receiptData = receipt;
        // The receipt is stored before anything else: a sweep may have taken the status-2 row,
        // then it comes back here.
        ZVRPurchaseData row;
        row.orderId = m_orderID;
        row.receiptData = receipt;
        row.status = 1;
        row.accountId = account;
        row.productId = productId;
        const bool kept = db.insertPurchaseData(row);
        post(PaySuccessNotification, purchaseInfo(receipt, m_orderID, m_bookID));
        verifyOrder(m_orderID, receipt, m_bookID, true, true);
        return kept;
    }
    // A payment left from an earlier run (or whose order came without an id): the stored order
    // of its product that it pays. That is the row that holds this receipt already (a report
    // repeated after a restart), else the first one still waiting for its payment.
    std::shared_ptr<ZVRPurchaseData> paid;
    const auto rows = db.selectPurchaseDataWithProduct(productId, account);
    for (const auto &row : rows)
        if (!paid && row->receiptData == receipt)
            paid = row;
    for (const auto &row : rows)
        if (!paid && !row->orderId.isEmpty() && !hasReceipt(*row))
            paid = row;
    if (!paid || paid->orderId.isEmpty()) {
        // No order waits for it (it was paid under another account, or its row is gone): the
        // receipt itself proves the purchase, and it delivers the book as a purchase without an
        // account does.
        ZVRLOG(QStringLiteral("a paid transaction matches no stored order; kept with its receipt"));
        return paidWithoutOrder(receipt, productId, inHand);
    }
    ZVRPurchaseData row = *paid;
    row.receiptData = receipt;
    row.status = 1;
    row.accountId = account;
    const bool kept = db.insertPurchaseData(row);
    const qint64 bookId = inHand ? m_bookID : bookIdOfProduct(productId);
    if (inHand) {
        m_orderID = row.orderId;
        m_receiptData = receipt;
    }
    post(PaySuccessNotification, purchaseInfo(receipt, row.orderId, bookId));
    // A payment the store delivers from an earlier run is verified quietly.
    verifyOrder(row.orderId, receipt, bookId, inHand, inHand);
    return kept;
}

bool ZVRIAPManager::paidWithoutOrder(const QString &receipt, const QString &productId,
                                     bool inHand) {
    // The purchase in hand: its download is the person's, and a refusal of it is said.
    if (inHand) {
        m_receiptData = receipt;
        m_downloadsOfThePerson.insert(receipt, Waiter::Purchase);
    }
    const qint64 bookId = inHand ? m_bookID : bookIdOfProduct(productId);
    // The receipt is all the proof of this purchase: it stays in a row of its own until the
    // book's download has completed (receiptDelivered).
    const bool kept = keepReceipt(productId, receipt);
    QVariantMap info;
    info.insert(ReceiptKey, receipt);
    info.insert(BookIdKey, bookId);
    post(PaySuccessWithoutLoginNotification, info);
    return kept;
}

void ZVRIAPManager::buyProductFailed(const QString &message) {
    hideProgress();
    m_purchaseActive = false;
    post(PayFailedNotification);
    alertMsg(message);
    auto &db = ZVRDBAction::sharedDBAction();
    const QString account = currentAccount();
    bool kept = false;
    for (const auto &stored : db.selectAllPurchaseData(account)) {
        ZVRPurchaseData row = *stored;
        row.accountId = account;
        if (hasReceipt(row)) {
            kept = true;
            continue;
        }
        // A payment of that product still open in the store reports later: its row waits.
        if (ZVRIAPServer::hasOpenPayment(row.productId))
            continue;
        db.deletePurchaseData(row);
    }
    if (kept)
        alertMsg(kKeptRowsMessage);
}

// ---------------------------------------------------------------------------------------------
// Verification

void ZVRIAPManager::verifyOrder(const QString &orderId, const QString &receipt, qint64 bookId,
                                bool personStarted, bool inHand) {
    if (personStarted)
        showProgress();
    auto v = std::make_unique<Verification>();
    v->service = std::make_unique<ZVRIosPayResultSrv>();
    v->service->setDelegate(this);
    v->orderId = orderId;
    v->receipt = receipt;
    v->accountId = currentAccount();
    v->bookId = bookId;
    v->personStarted = personStarted;
    v->inHand = inHand;
    ZVRIosPayResultSrv *service = v->service.get();
    m_verifications.push_back(std::move(v));
    service->getIosPayResultBy(orderId, receipt);
}

std::unique_ptr<ZVRIAPManager::Verification>
ZVRIAPManager::takeVerification(const QString &orderId) {
    for (auto it = m_verifications.begin(); it != m_verifications.end(); ++it) {
        if ((*it)->orderId == orderId) {
            std::unique_ptr<Verification> v = std::move(*it);
            m_verifications.erase(it);
            return v;
        }
    }
    return nullptr;
}

bool ZVRIAPManager::isVerifying(const QString &orderId) const {
    for (const auto &v : m_verifications)
        if (v->orderId == orderId)
            return true;
    return false;
}

bool ZVRIAPManager::isRowOfPurchaseBeingPaid(const ZVRPurchaseData &row) const {
    if (!m_purchaseActive)
        return false;
    if (m_purchaseWithAccount)
        return !m_orderID.isEmpty() && row.orderId == m_orderID;
    return row.orderId.isEmpty() && (m_productId.isEmpty() || row.productId == m_productId);
}

void ZVRIAPManager::verifyOrder() {
    auto &db = ZVRDBAction::sharedDBAction();
    const QString account = currentAccount();
    for (const auto &stored : db.selectAllPurchaseData(account)) {
        ZVRPurchaseData row = *stored;
        row.accountId = account;
        if (!row.orderId.isEmpty() && hasReceipt(row)) {
            // One verification per order at a time. A receipt the web service refused in this
            // run waits for the next start, and one it refused kMaxRefusals times is left to a
            // person's press; neither is deleted.
            if (isVerifying(row.orderId) || m_refusedThisRun.contains(row.orderId) ||
                row.refusals >= kMaxRefusals)
                continue;
            const bool inHand = row.orderId == m_orderID && !m_receiptData.isEmpty();
            verifyOrder(row.orderId, row.receiptData,
                        inHand ? m_bookID : bookIdOfProduct(row.productId), false, false);
            continue;
        }
        // A purchase without an order keeps its receipt until its book has been delivered.
        if (hasReceipt(row))
            continue;
        // The purchase being paid for, and payments the store has still to report, keep
        // their rows.
        if (isRowOfPurchaseBeingPaid(row) || ZVRIAPServer::hasOpenPayment(row.productId))
            continue;
        db.deletePurchaseData(row);
    }
}

bool ZVRIAPManager::verifyAgain(qint64 bookServerId,
                                const std::function<void(const QString &)> &takeFullCopy,
                                RefusalAnswer answer) {
    const QString account = currentAccount();
    const bool help = answer == RefusalAnswer::Help;
    bool asked = false;
    for (const auto &row : ZVRDBAction::sharedDBAction().selectAllPurchaseData(account)) {
        if (row->orderId.isEmpty() || !hasReceipt(*row) ||
            bookIdOfProduct(row->productId) != bookServerId)
            continue;
        asked = true;
        // Already on its way (a sweep, or an earlier press): its answer is the person's now,
        // under one overlay.
        bool onItsWay = false;
        for (const auto &v : m_verifications)
            if (v->orderId == row->orderId) {
                onItsWay = true;
                v->helpOnRefusal = v->helpOnRefusal || help;
                if (!v->personStarted) {
                    v->personStarted = true;
                    showProgress();
                }
            }
        if (!onItsWay) {
            verifyOrder(row->orderId, row->receiptData, bookServerId, true, false);
            m_verifications.back()->helpOnRefusal = help;
        }
    }
    if (!asked)
        asked = askAgainByDownload(bookServerId, takeFullCopy,
                                   help ? Waiter::PressWantingHelp : Waiter::Press);
    if (!asked) {
        ZVRLOG(
            QStringLiteral("no receipt of book %1 can be sent for this account").arg(bookServerId));
        alertMsg(givenUpMessage());
    }
    return asked;
}

bool ZVRIAPManager::askAgainByDownload(qint64 bookServerId,
                                       const std::function<void(const QString &)> &takeFullCopy,
                                       Waiter waiter) {
    const QString receipt = ZVRKeptReceipts::receiptWithoutOrder(bookServerId);
    if (receipt.isEmpty())
        return false;
    const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(bookServerId, 1);
    const int state = full && full->bookDownload ? full->bookDownload->downloadState : 0;
    if (state == 0 && !takeFullCopy)
        return false;
    // No overlay: the download shows its own progress, and its answer is said.
    ZVRLOG(QStringLiteral("the receipt of book %1 goes once more with its download")
               .arg(bookServerId));
    m_downloadsOfThePerson.insert(receipt, waiter);
    if (state == 0) {
        takeFullCopy(receipt);
        return true;
    }
    auto &downloads = ZVRDownloadManager::share();
    if (state == ZVRDownloadManager::kStateWaiting ||
        state == ZVRDownloadManager::kStateDownloading ||
        downloads.downloadingBookID() == full->bookId)
        return true; // on its way already
    downloads.startDownloadBook(full->bookId, receipt);
    return true;
}

void ZVRIAPManager::downloadFailed(const QString &receipt, ZVRErrorCode code, int httpStatus) {
    if (receipt.isEmpty())
        return;
    // An answer through a gateway that failed (HTTP 500 and above) is no answer of the web
    // service, whatever its body says.
    const bool refusal = isReceiptRefusal(code) && httpStatus < 500;
    const int refusals = refusal ? ZVRKeptReceipts::countDownloadRefusal(receipt) : 0;
    if (g_manager)
        g_manager->sayDownloadAnswer(receipt, code, refusal, refusals);
}

void ZVRIAPManager::sayDownloadAnswer(const QString &receipt, ZVRErrorCode code, bool refusal,
                                      int refusals) {
    const auto waited = m_downloadsOfThePerson.constFind(receipt);
    if (waited == m_downloadsOfThePerson.constEnd())
        return;
    const Waiter waiter = waited.value();
    const bool pressed = waiter != Waiter::Purchase;
    m_downloadsOfThePerson.erase(waited);
    // A withdrawn book is said by the book's pages; a lapsed sign-in by its own road.
    if (isWithdrawal(code) || code == ZVRErrorCode::LoginExpired)
        return;
    if (refusal && waiter == Waiter::PressWantingHelp)
        alertMsg(givenUpMessage());
    else if (refusal)
        alertMsg(pressed ? refusalMessage(refusals) : kVerifyFailedMessage);
    else if (pressed)
        alertMsg(ZVRDownloadManager::failureMessage(int(code)));
}

void ZVRIAPManager::confirmed(const QString &orderId) {
    auto &db = ZVRDBAction::sharedDBAction();
    const std::unique_ptr<Verification> v = takeVerification(orderId);
    if (v && v->personStarted)
        hideProgress();
    m_refusedThisRun.remove(orderId);
    const QString account = v ? v->accountId : currentAccount();
    QVariantMap info;
    if (!m_orderID.isEmpty() && orderId == m_orderID) {
        // The purchase in hand.
        ZVRPurchaseData row;
        row.orderId = m_orderID;
        row.accountId = account;
        db.deletePurchaseData(row);
        info = purchaseInfo(m_receiptData, m_orderID, m_bookID);
        m_receiptData = QString();
        m_orderID = QString();
    } else {
        // Another verification: a stored row (book 0 when it is left from an earlier run).
        const auto rows = db.selectPurchaseDataWithOrder(orderId, account);
        if (!v && rows.size() != 1)
            return;
        ZVRPurchaseData row;
        row.orderId = orderId;
        row.accountId = account;
        db.deletePurchaseData(row);
        info = v ? purchaseInfo(v->receipt, orderId, v->bookId)
                 : purchaseInfo(rows.first()->receiptData, orderId,
                                bookIdOfProduct(rows.first()->productId));
    }
    post(VerifyPurchaseSuccessNotification, info);
}

void ZVRIAPManager::failed(const ZVRIosPayResultReq &reply) {
    const QString orderId = reply.order_id;
    const std::unique_ptr<Verification> v = takeVerification(orderId);
    const bool person = v && v->personStarted;
    if (person)
        hideProgress();
    // The row keeps its receipt whatever the answer. A refusal is counted with it.
    int refusals = 0;
    const bool refusal = isReceiptRefusal(reply.errorCode);
    if (refusal) {
        m_refusedThisRun.insert(orderId);
        ZVRPurchaseData row;
        row.orderId = orderId;
        row.accountId = v ? v->accountId : currentAccount();
        refusals = ZVRDBAction::sharedDBAction().purchases().countRefusal(row);
        ZVRLOG(QStringLiteral("the web service refused the receipt of an order (code %1, %2 times)")
                   .arg(int(reply.errorCode))
                   .arg(refusals));
    }
    // A withdrawn book is the book's state: the receipt is kept and not counted.
    if (isWithdrawal(reply.errorCode) && v)
        ZVRKeptReceipts::noteWithdrawn(v->bookId, int(reply.errorCode));
    post(VerifyPurchaseFailedNotification, v ? purchaseInfo(v->receipt, orderId, v->bookId)
                                             : purchaseInfo(m_receiptData, m_orderID, m_bookID));
    // What the program asked by itself says nothing.
    if (!person)
        return;
    if (v->inHand)
        alertMsg(kVerifyFailedMessage);
    else if (refusal)
        alertMsg(v->helpOnRefusal ? givenUpMessage() : refusalMessage(refusals));
    else if (reply.errorCode != ZVRErrorCode::LoginExpired) // said once by its own road
        alertMsg(reply.errorMessage);
}

// ---------------------------------------------------------------------------------------------
// Server replies

void ZVRIAPManager::requestDidSuccess(const std::shared_ptr<ZVROrderResp> &reply) {
    hideProgress();
    if (!m_purchaseActive)
        return;
    m_orderID = reply->order_id;
    queryProductIdByBookId(m_bookID);
}

void ZVRIAPManager::requestDidFailed(const std::shared_ptr<ZVROrderResp> &reply) {
    hideProgress();
    m_purchaseActive = false;
    // A lapsed sign-in has been said once already (the service layer's silent re-login).
    if (reply->errorCode != ZVRErrorCode::LoginExpired)
        alertMsg(reply->errorMessage);
}

void ZVRIAPManager::requestDidSuccess(const std::shared_ptr<ZVRIosProductResp> &reply) {
    hideProgress();
    if (m_purchaseActive)
        payForProduct(reply->productId);
}

void ZVRIAPManager::requestDidFailed(const std::shared_ptr<ZVRIosProductResp> &reply) {
    hideProgress();
    m_purchaseActive = false;
    // The codes of a book taken off sale carry their own message.
    const int code = static_cast<int>(reply->errorCode);
    if (code >= static_cast<int>(ZVRErrorCode::WithdrawnByRegulation) &&
        code <= static_cast<int>(ZVRErrorCode::Withdrawn20))
        alertMsg(reply->errorMessage);
    else
        alertMsg(ZVRIAPServer::productNotFoundMessage());
}

void ZVRIAPManager::requestDidSuccess(const std::shared_ptr<ZVRIosPayResultReq> &reply) {
    confirmed(reply->order_id);
}

void ZVRIAPManager::requestDidFailed(const std::shared_ptr<ZVRIosPayResultReq> &reply) {
    failed(*reply);
}

void ZVRIAPManager::requestDidSuccess(const std::shared_ptr<ZVRIosRestore> &reply) {
    hideProgress();
    if (reply->count > 0) {
        alertMsg(QStringLiteral("您已恢复购买%1个产品。").arg(reply->count));
        post(RestoreProductNotification);
    } else {
        // A purchase of this device the web service refused: where help is.
        bool refused = false;
        for (const auto &row : ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt())
            refused = refused || row->refusals > 0;
        alertMsg(refused
                     ? kServerRestoredNothingMessage +
                           QStringLiteral("如有疑问请致电:%1").arg(ZVRIAPServer::supportTelephone())
                     : kServerRestoredNothingMessage);
    }
}

// A failed restore call: nothing beyond taking the overlay down.
void ZVRIAPManager::requestDidFailed(const std::shared_ptr<ZVRIosRestore> &) {
    hideProgress();
}

// ---------------------------------------------------------------------------------------------
// Restore

void ZVRIAPManager::restoreTransactions() {
    m_server->restoreTransactions();
    showProgress();
}

void ZVRIAPManager::restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) {
    ZVRIAPRestoreDataSource *source = dataSource();
    QList<std::shared_ptr<ZVRBook>> owned;
    if (source)
        owned = source->purchasedBooks();
    // Products of books the screen lists as owned are dropped, one owned entry each. A product
    // identifier not of three parts is dropped and ends the filtering.
    QList<std::shared_ptr<ZVRRestoreProduct>> remaining;
    bool filtering = true;
    for (const auto &product : products) {
        if (!product)
            continue;
        if (!filtering) {
            remaining.append(product);
            continue;
        }
        const QStringList parts = product->productId.split(QLatin1Char('.'));
        if (parts.size() != 3) {
            filtering = false;
            continue;
        }
        const qint64 bookId = parts.last().toLongLong();
        bool ownedAlready = false;
        for (auto it = owned.begin(); it != owned.end();) {
            if (*it && (*it)->bookServerId == bookId) {
                it = owned.erase(it);
                ownedAlready = true;
            } else {
                ++it;
            }
        }
        if (!ownedAlready)
            remaining.append(product);
    }
    if (remaining.isEmpty()) {
        alertMsg(kNothingToRestoreMessage);
        hideProgress();
        return;
    }
    if (ZVRCommon::isAccountLogin()) {
        if (!m_restoreSrv) {
            m_restoreSrv = std::make_unique<ZVRRestoreSrv>();
            m_restoreSrv->setDelegate(this);
        }
        m_restoreSrv->restoreProduct(remaining);
        showProgress();
        return;
    }
    if (source)
        source->restoreProducts(remaining);
    hideProgress();
}

// ---------------------------------------------------------------------------------------------
// Receipts that deliver their book

QString ZVRIAPManager::helpAfterRefusal() {
    return QStringLiteral("若您已付款，可以到“个人中心 → 找回已购图书”恢复购买，如有疑问请致电:%1")
        .arg(ZVRIAPServer::supportTelephone());
}

QString ZVRIAPManager::givenUpMessage() {
    return QStringLiteral("购买未通过验证。") + helpAfterRefusal();
}

QString ZVRIAPManager::refusalMessage(int refusals) {
    return refusals >= kMaxRefusals ? givenUpMessage() : kVerifyFailedMessage;
}

bool ZVRIAPManager::keepReceipt(const QString &productId, const QString &receipt) {
    return ZVRKeptReceipts::keep(productId, receipt, currentAccount());
}

void ZVRIAPManager::receiptDelivered(qint64 bookServerId) {
    const QStringList receipts = ZVRKeptReceipts::delivered(bookServerId);
    // Their download has answered: nobody waits for it any more.
    if (g_manager)
        for (const QString &receipt : receipts)
            g_manager->m_downloadsOfThePerson.remove(receipt);
}
