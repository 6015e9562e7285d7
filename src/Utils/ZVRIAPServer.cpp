/*
 * Drives in-app purchases through the platform payment queue. `buy` checks that payments are
 * allowed, asks the store for one product under a timeout and, on a product answer, adds a
 * payment. Queue updates then report failures, paid receipts and restored purchases to the
 * delegate. Only one products request is held at a time; its answer, failure or timeout is acted
 * on only if it belongs to the current request, which is then released. A waiting flag set by
 * restoreTransactions is cleared either by restored transactions or by the finished report.
 */
#include "Utils/ZVRIAPServer.h"

#include "Models/ZVRRestoreProduct.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Presentation.h"
#include "Platform/SandboxStore.h"
#include "Utils/ZVRPlistUtil.h"

#include <QDir>
#include <QTimer>

using platform::PaymentQueue;
using platform::PaymentTransaction;
using platform::TransactionState;

ZVRIAPServer::ZVRIAPServer(QObject *parent) : QObject(parent) {
    m_requestTimer = new QTimer(this);
    m_requestTimer->setSingleShot(true);
    connect(m_requestTimer, &QTimer::timeout, this, &ZVRIAPServer::productRequestTimedOut);
    PaymentQueue::defaultQueue().addTransactionObserver(this);
}

ZVRIAPServer::~ZVRIAPServer() {
    PaymentQueue::defaultQueue().removeTransactionObserver(this);
    releaseRequest();
}

// ---- configuration ----

QString ZVRIAPServer::supportTelephone() {
    return ZVRPlistUtil::getInfoPlistData().value(QStringLiteral("SupportTelephone")).toString();
}

QString ZVRIAPServer::productNotFoundMessage() {
    return QStringLiteral("获取产品信息失败，如有疑问请致电:%1").arg(supportTelephone());
}

int ZVRIAPServer::productRequestTimeoutMs() {
    bool ok = false;
    const double seconds = ZVRPlistUtil::getInfoPlistData()
                               .value(QStringLiteral("StoreRequestTimeout"))
                               .toString()
                               .toDouble(&ok);
    // A missing, non-numeric, zero or negative setting falls back to 30 s; for example "12.5"
    // gives 12500 ms and "abc" gives 30000 ms.
    return int((ok && seconds > 0 ? seconds : 30.0) * 1000);
}

void ZVRIAPServer::configureStoreFromSettings() {
    const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
    platform::SandboxStore::Configuration c;
    const QString file = info.value(QStringLiteral("StoreProductsFile")).toString().trimmed();
    if (!file.isEmpty())
        c.catalogueFile = QDir::isAbsolutePath(file)
                              ? file
                              : QDir(platform::Folders::root()).absoluteFilePath(file);
    c.receiptKey = info.value(QStringLiteral("StoreReceiptKey")).toString().toUtf8();
    const QString userFolder = info.value(QStringLiteral("StoreUserFolder")).toString().trimmed();
    if (!userFolder.isEmpty())
        c.userFolder = QDir::isAbsolutePath(userFolder) ? userFolder
                                                        : QDir::home().absoluteFilePath(userFolder);
    platform::SandboxStore::configure(c);
    if (!platform::SandboxStore::isConfigured())
        ZVRLOG(QStringLiteral("the store has no products catalogue or receipt key: no payments"));
}

// ---- buying ----

void ZVRIAPServer::buy(const QString &productId) {
    if (!PaymentQueue::canMakePayments()) {
        // With a delegate, the failure goes to it and no alert is shown; without one, the user
        // sees a one-button alert.
        if (m_delegate) {
            m_delegate->buyProductFailed(PaymentsNotAllowedMessage);
            return;
        }
        platform::AlertRequest alert;
        alert.title = QStringLiteral("提示");
        alert.message = QStringLiteral("不支持购买");
        alert.buttons = {QStringLiteral("ok")};
        platform::Presentation::alerts().show(alert);
        return;
    }
    // Any earlier request is cancelled and detached first, so only the newest request's answer can
    // still be acted on.
    releaseRequest();
    m_request = std::make_unique<platform::ProductsRequest>(QSet<QString>{productId});
    m_request->setDelegate(this);
    m_request->start();
    // The timer starts once the request is sent. A timeout after the request has answered finds it
    // released and does nothing.
    m_requestTimer->start(productRequestTimeoutMs());
}

void ZVRIAPServer::releaseRequest() {
    m_requestTimer->stop();
    if (m_request) {
        m_request->cancel();
        // Detaching the delegate before the deferred deletion keeps any late report from reaching
        // this object.
        m_request->setDelegate(nullptr);
        // It may be inside its own report: it goes when that is over.
        m_request.release()->deleteLater();
    }
}

void ZVRIAPServer::productRequestTimedOut() {
    // A timeout that fires after the request was released finds no request and is ignored.
    if (!m_request)
        return;
    ZVRLOG(QStringLiteral("the store did not answer the products request"));
    releaseRequest();
    if (m_delegate)
        m_delegate->buyProductFailed(productNotFoundMessage());
}

void ZVRIAPServer::productsRequestDidReceiveResponse(platform::ProductsRequest *request,
                                                     const platform::ProductsResponse &response) {
    // Answers from any request other than the current one are dropped, so a request superseded by
    // a later buy reports nothing.
    if (request != m_request.get())
        return;
    for (const QString &invalid : response.invalidProductIdentifiers)
        ZVRDEBUG(QStringLiteral("产品Product ID:%1").arg(invalid));
    ZVRDEBUG(QStringLiteral("产品付费数量: %1").arg(response.products.size()));
    for (const platform::Product &p : response.products) {
        ZVRDEBUG(QStringLiteral("product info"));
        ZVRDEBUG(
            QStringLiteral("SKProduct 描述信息%1 %2").arg(p.productIdentifier, p.localizedTitle));
        ZVRDEBUG(QStringLiteral("产品标题 %1").arg(p.localizedTitle));
        ZVRDEBUG(QStringLiteral("产品描述信息: %1").arg(p.localizedDescription));
        ZVRDEBUG(QStringLiteral("价格: %1").arg(p.price));
        ZVRDEBUG(QStringLiteral("Product id: %1").arg(p.productIdentifier));
    }
    // Released before the delegate is called, so a delegate that starts another buy from its
    // callback is not undone by this release.
    releaseRequest();
    if (response.products.isEmpty()) {
        if (m_delegate)
            m_delegate->buyProductFailed(productNotFoundMessage());
        return;
    }
    if (m_delegate)
        m_delegate->getProductInfoSuccess();
    // Only the first product returned is paid for.
    PaymentQueue::defaultQueue().addPayment(
        platform::Payment::paymentWithProduct(response.products.first()));
}

void ZVRIAPServer::requestDidFailWithError(platform::ProductsRequest *request,
                                           const platform::StoreError &error) {
    if (request != m_request.get())
        return;
    ZVRLOG(QStringLiteral("the products request failed: %1").arg(error.code));
    releaseRequest();
    if (m_delegate)
        m_delegate->buyProductFailed(productNotFoundMessage());
}

bool ZVRIAPServer::hasOpenPayment(const QString &productId) {
    // Purchased counts as open because such a transaction stays unfinished while its receipt is
    // not kept; Failed and Restored do not count.
    for (const PaymentTransaction &t : PaymentQueue::defaultQueue().transactions())
        if (t.payment.productIdentifier == productId &&
            (t.transactionState == TransactionState::Purchasing ||
             t.transactionState == TransactionState::Deferred ||
             t.transactionState == TransactionState::Purchased))
            return true;
    return false;
}

// ---- transactions ----

void ZVRIAPServer::paymentQueueUpdatedTransactions(platform::PaymentQueue *queue,
                                                   const QList<PaymentTransaction> &transactions) {
    QList<std::shared_ptr<ZVRRestoreProduct>> restored;
    bool hadRestored = false;
    for (const PaymentTransaction &t : transactions) {
        // Without an owner nothing is finished: the store reports it again later.
        if (!m_delegate)
            return;
        // The receipt bytes are passed on as base64 text, both to restored products and to the
        // paid callback.
        const QString receipt = QString::fromLatin1(t.transactionReceipt.toBase64());
        switch (t.transactionState) {
        case TransactionState::Restored: {
            hadRestored = true;
            auto product = std::make_shared<ZVRRestoreProduct>();
            product->receiptData = receipt;
            product->productId = t.payment.productIdentifier;
            restored.append(product);
            // Restored transactions are finished at once; the delegate receives them all together
            // after the loop.
            queue->finishTransaction(t);
            break;
        }
        case TransactionState::Failed:
            ZVRLOG(QStringLiteral("pay on appstore failed:%1 %2")
                       .arg(t.error ? t.error->code : -1)
                       .arg(t.error ? t.error->localizedDescription : QString()));
            // A failed transaction with no error object reports an empty message and is still
            // finished.
            m_delegate->buyProductFailed(t.error ? t.error->localizedDescription : QString());
            queue->finishTransaction(t);
            break;
        case TransactionState::Purchased:
            // Paid: finished only once the receipt is kept where it can deliver the book.
            if (m_delegate->buyProductSucess(receipt, t.payment.productIdentifier))
                queue->finishTransaction(t);
            else
                ZVRLOG(QStringLiteral("a paid transaction stays open: its receipt is not kept"));
            break;
        case TransactionState::Purchasing:
        case TransactionState::Deferred:
            break;
        }
    }
    // Clearing the flag here makes the later finished report do nothing, so the delegate hears of
    // a restore only once.
    if (hadRestored && m_delegate) {
        m_restoreWaiting = false;
        m_delegate->restoreProduct(restored);
    }
}

void ZVRIAPServer::restoreTransactions() {
    // Set before asking the queue, so reports that arrive after this call find the flag set.
    m_restoreWaiting = true;
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
}

void ZVRIAPServer::paymentQueueRestoreCompletedTransactionsFailedWithError(
    platform::PaymentQueue *, const platform::StoreError &error) {
    m_restoreWaiting = false;
    if (m_delegate)
        m_delegate->buyProductFailed(descriptionOfError(error.code));
}

void ZVRIAPServer::paymentQueueRestoreCompletedTransactionsFinished(platform::PaymentQueue *) {
    // Restored purchases came with the transaction updates; a restore that brought nothing back
    // is reported as an empty list, so the owner's waiting ends.
    if (!m_restoreWaiting)
        return;
    m_restoreWaiting = false;
    if (m_delegate)
        m_delegate->restoreProduct({});
}

QString ZVRIAPServer::descriptionOfError(int code) {
    static const char *const names[] = {"SKErrorUnknown", "SKErrorClientInvalid",
                                        "SKErrorPaymentCancelled", "SKErrorPaymentInvalid",
                                        "SKErrorPaymentNotAllowed"};
    // Only codes 0 to 4 have names; any other code gives a null text without asking for the
    // store's description.
    if (code < 0 || code > 4)
        return QString();
    ZVRDEBUG(QString::fromLatin1(names[code]));
    return platform::StoreError::descriptionForCode(code);
}
