#pragma once

#include "Platform/PaymentQueue.h"
#include "Platform/ProductsRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class ZVRRestoreProduct;

// What the store wrapper reports to its owner, in forms without store types.
class ZVRIAPServerDelegate {
public:
    virtual ~ZVRIAPServerDelegate() = default;
    // A transaction reached the purchased state: its Base64 receipt and product identifier.
    // Answers whether the receipt is kept where it can deliver the book: only then is the
    // transaction finished (otherwise the store reports it again at the next start).
    virtual bool buyProductSucess(const QString &receipt, const QString &productId) = 0;
    // A purchase was impossible, the product was not found, a transaction failed or a restore
    // failed. The message may be null.
    virtual void buyProductFailed(const QString &message) = 0;
    // One batch of transaction updates held restored transactions (in transaction order); an
    // empty list when a restore finished without restoring anything.
    virtual void restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) = 0;
    // The products request found the product, just before its payment is queued.
    virtual void getProductInfoSuccess() = 0;
};

// The only code that talks to the store. It buys one product by its identifier (a products
// request, then a payment for the first product found), observes the default payment queue for
// its whole life, reports every purchased, failed and restored transaction to its delegate and
// finishes it right after the report (a purchased one only when the delegate kept its receipt),
// starts restores, and turns store error codes into messages. Main thread only: the store's reports
// arrive on the main loop and the delegate is called from inside them.
class ZVRIAPServer : public QObject,
                     public platform::PaymentTransactionObserver,
                     public platform::ProductsRequestDelegate {
    Q_OBJECT
public:
    static inline const QString PaymentsNotAllowedMessage =
        QStringLiteral("无法购买，请检查您的设置");

    explicit ZVRIAPServer(QObject *parent = nullptr);
    ~ZVRIAPServer() override;

    void setDelegate(ZVRIAPServerDelegate *delegate) { m_delegate = delegate; }
    ZVRIAPServerDelegate *delegate() const { return m_delegate; }

    // Buys the product: when payments are allowed, asks the store for it (the answer's first
    // product is paid for); otherwise reports "无法购买，请检查您的设置" (or, without a delegate,
    // shows the alert "不支持购买"). A request the store does not answer within the
    // configured time ("StoreRequestTimeout", seconds) is given up and reported as not found.
    void buy(const QString &productId);
    void restoreTransactions();
    // Whether a payment of the product is still open in the queue (waiting for the user, or
    // purchased and not reported yet).
    static bool hasOpenPayment(const QString &productId);

    // The message of a store error code (the code's name goes to the log); null for codes
    // outside 0 to 4.
    static QString descriptionOfError(int code);
    // "获取产品信息失败，如有疑问请致电:%@" with the support telephone number.
    static QString productNotFoundMessage();
    // The support telephone number (configuration "SupportTelephone").
    static QString supportTelephone();
    // How long a products request may go unanswered (configuration "StoreRequestTimeout",
    // seconds; 30 when missing).
    static int productRequestTimeoutMs();

    // The store from the configuration: "StoreProductsFile" (the products catalogue; a
    // relative path is read from the program's root folder), "StoreReceiptKey" and
    // "StoreUserFolder" (the user's purchases; a relative path is read from the home folder,
    // empty means the store's default).
    static void configureStoreFromSettings();

    // PaymentTransactionObserver
    void paymentQueueUpdatedTransactions(
        platform::PaymentQueue *queue,
        const QList<platform::PaymentTransaction> &transactions) override;
    void paymentQueueRestoreCompletedTransactionsFailedWithError(
        platform::PaymentQueue *queue, const platform::StoreError &error) override;
    void paymentQueueRestoreCompletedTransactionsFinished(platform::PaymentQueue *queue) override;
    // ProductsRequestDelegate
    void productsRequestDidReceiveResponse(platform::ProductsRequest *request,
                                           const platform::ProductsResponse &response) override;
    void requestDidFailWithError(platform::ProductsRequest *request,
                                 const platform::StoreError &error) override;

private:
    void releaseRequest();
    void productRequestTimedOut();

    ZVRIAPServerDelegate *m_delegate = nullptr;
    std::unique_ptr<platform::ProductsRequest> m_request;
    QTimer *m_requestTimer = nullptr;
    // A restore is under way and has reported nothing restored yet.
    bool m_restoreWaiting = false;
};
