#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Services/ZVRKeptReceipts.h"
#include "Services/ZVRServiceDelegate.h"
#include "Utils/ZVRIAPServer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

#include <memory>
#include <vector>

class ZVRBook;
class ZVRIosPayResultReq;
class ZVRIosPayResultSrv;
class ZVRIosProductResp;
class ZVRIosProductSrv;
class ZVRIosRestore;
class ZVROrderResp;
class ZVROrderSrv;
class ZVRPurchaseData;
class ZVRRestoreProduct;
class ZVRRestoreSrv;

// The screen that started a restore (the purchased-books screen). Held without ownership; a
// QObject data source is forgotten when it is destroyed.
class ZVRIAPRestoreDataSource {
public:
    virtual ~ZVRIAPRestoreDataSource() = default;
    // The books the screen already lists as owned (with an account: the book of each entry).
    virtual QList<std::shared_ptr<ZVRBook>> purchasedBooks() = 0;
    // The restored purchases, when no account is signed in.
    virtual void restoreProducts(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) = 0;
};

// The purchase manager. It runs the purchase of a book from its start to the server's
// confirmation, keeps every payment the server has not confirmed in the pending-purchase table
// (ZVRPURCHASEDATA), verifies those again (`verifyOrder`), and runs restores. It is the one user
// of the store wrapper ZVRIAPServer and of the purchase services.
//
// With an account: order, product identifier, payment (row at status 2), paid (row at status 1
// with the receipt, "IAP_PAYSUCCESS"), verification, confirmed (row deleted,
// "IAP_VERIFYPURCHASESUCCESS") or refused (row kept, "IAP_VERIFYPURCHASEFAILED"). Without an
// account: product identifier, payment, paid ("IAP_PAYSUCCESS_WITHOUTLOGIN"); the receipt stays
// in a row of its own, without an order, until the book's download has completed: that download
// is how the web service is asked about it (downloadFailed hears its refusals). A payment with an
// account that no stored order waits for is kept and announced the same way.
//
// The store finishes a paid transaction only once its receipt is stored (buyProductSucess
// answers whether it is); one that could not be stored is reported again at the next start.
//
// A verification is read the one way of ZVRAnswerReading: only an error code present and exactly
// the integer 0 confirms it; an integer error code below HTTP 500 (whatever the status) is a
// refusal; anything else (no connection, a time-out, HTTP 500 and above, a body that is not a
// JSON object, no usable code) is an absence. A lapsed sign-in is neither (its own road renews
// the session), nor is a withdrawal of the book (17 to 20: the book's state, not the receipt's). An
// absence leaves the receipt waiting: the book reads as bought, its download goes with the receipt,
// and the sweeps verify it again. A refusal is counted with the kept row (its Refusals column,
// across restarts) and the program asks about it by itself at most once more per start: an order by
// the sweep's verification (a refused order's receipt goes with no download), a receipt without an
// order by one download of its book; after kMaxRefusals refusals not at all. Only a person's press
// (verifyAgain) asks again then. A receipt the store charged for is never deleted for a refusal.
//
// What a person started (a purchase, the press of verifyAgain, a restore) shows the progress
// overlay over the window at every step and its answer's message (a download asked for by a
// press shows its own progress on the book's pages instead of the overlay); what the program starts
// by itself (the sweeps, a payment the store delivers from an earlier run) shows neither: no
// overlay, no alert, whatever the web service answers or how long it takes. Alerts and the overlay
// go through platform::Presentation. Notifications go on the default centre with no object. Main
// thread only. It owns the order, product and restore services and one verification service per
// receipt sent, and hears each through its own reply class.
class ZVRIAPManager : public QObject,
                      public ZVRServiceDelegate<ZVROrderResp>,
                      public ZVRServiceDelegate<ZVRIosProductResp>,
                      public ZVRServiceDelegate<ZVRIosPayResultReq>,
                      public ZVRServiceDelegate<ZVRIosRestore>,
                      public ZVRIAPServerDelegate {
    Q_OBJECT
public:
    static inline const QString PaySuccessNotification = QStringLiteral("IAP_PAYSUCCESS");
    static inline const QString PaySuccessWithoutLoginNotification =
        QStringLiteral("IAP_PAYSUCCESS_WITHOUTLOGIN");
    static inline const QString VerifyPurchaseSuccessNotification =
        QStringLiteral("IAP_VERIFYPURCHASESUCCESS");
    static inline const QString VerifyPurchaseFailedNotification =
        QStringLiteral("IAP_VERIFYPURCHASEFAILED");
    static inline const QString PayFailedNotification = QStringLiteral("IAP_PAYFAILED");
    static inline const QString RestoreProductNotification = QStringLiteral("IAP_RESTOREPRODUCT");
    // User-info keys: the book's server id (a number), the order id, the Base64 receipt.
    static inline const QString BookIdKey = QStringLiteral("IAP_BOOKID");
    static inline const QString OrderIdKey = QStringLiteral("IAP_ORDERID");
    static inline const QString ReceiptKey = QStringLiteral("IAP_PURCHASERECEIPT");

    // The one manager, created on first call; it observes the store's transactions from then on.
    static ZVRIAPManager &shareInstance();
    // Test hook: destroys the manager (as the program's end would).
    static void reset();
    ~ZVRIAPManager() override;

    // Buys the book (server id) at its USD price with the signed-in account. Neither buy starts a
    // payment for a book this device keeps a payment of (keptPaymentOf is not None): the callers
    // fetch it with its receipt or ask again (verifyAgain).
    void buyBook(qint64 bookId, float price);
    // Buys the book without an account: no order, no verification; the receipt goes with the
    // download of the full copy.
    void buyBookWithOutLogin(qint64 bookId, float price);
    // The sweep, started by the program itself (at start, on a network report, when the web
    // service answers again): verifies again, without overlay or alert, every pending purchase of
    // the current account that has a receipt and an order, unless its verification is on its
    // way, the web service refused it in this run, or it was refused kMaxRefusals times; drops
    // the rows that can never be verified.
    void verifyOrder();
    // A person asks the web service again about the book's purchase (server id): each kept
    // receipt of the book with an order of the current account is verified once more, under the
    // overlay. Without such an order, the book's receipt kept without one goes once more with a
    // download of the full copy: the stored copy's download starts again (one on its way goes
    // on), or, when the device holds no full copy, `takeFullCopy` takes it with the receipt. The
    // answer says its message (refusalMessage(); an absence its failure's message). False, with
    // givenUpMessage(), when there is no receipt to send. A screen that does not show the
    // purchase's state itself (the shelf) asks for RefusalAnswer::Help: a refusal then always
    // says givenUpMessage(), where help is. A press while its verification is on its way sends
    // nothing more and shows no second overlay.
    enum class RefusalAnswer { PurchaseMessage, Help };
    bool verifyAgain(qint64 bookServerId,
                     const std::function<void(const QString &receipt)> &takeFullCopy = {},
                     RefusalAnswer answer = RefusalAnswer::PurchaseMessage);
    // Restores earlier store purchases (into the account when one is signed in, else to the
    // data source).
    void restoreTransactions();
    void setDataSource(ZVRIAPRestoreDataSource *dataSource);
    ZVRIAPRestoreDataSource *dataSource() const;

    // ---- Receipts that deliver their book (what ZVRKeptReceipts says of them) ----
    static constexpr int kMaxRefusals = ZVRKeptReceipts::kMaxRefusals;
    using KeptPayment = ZVRKeptReceipts::KeptPayment;
    static KeptPayment keptPaymentOf(qint64 bookServerId) {
        return ZVRKeptReceipts::keptPaymentOf(bookServerId);
    }
    static bool isRefused(KeptPayment kept) { return ZVRKeptReceipts::isRefused(kept); }
    // Whether the program may send this receipt with a download by itself.
    static bool goesWithDownloads(const QString &receipt) {
        return ZVRKeptReceipts::goesWithDownloads(receipt);
    }
    // A stored receipt of the book (server id), of any account, with or without an order, that
    // goes with its downloads by itself (one never refused first): a payment made on this device
    // that the server has not confirmed or whose book has not been delivered yet. Null when there
    // is none. A download of the full copy goes with it.
    static QString storedReceiptForBook(qint64 bookServerId) {
        return ZVRKeptReceipts::storedReceiptForBook(bookServerId);
    }
    // The books (server ids) of the stored receipts that go with downloads by themselves:
    // without an order, or all of them (paid on this device, not yet confirmed or delivered).
    static QList<qint64> booksOfStoredReceipts() {
        return ZVRKeptReceipts::booksOfStoredReceipts();
    }
    static QList<qint64> booksOfKeptReceipts() { return ZVRKeptReceipts::booksOfKeptReceipts(); }
    // A download of a full copy that went with `receipt` failed with `code`; `httpStatus` is its
    // answer's (0: none came). An error code the web service answered (below HTTP 500) is a
    // refusal, but a lapsed sign-in (its own road), a withdrawal of the book (17 to 20: the
    // book's state, noted by the download manager) and 10: it is counted with the receipt's rows
    // without an order, and no download goes with the receipt by itself in this run. An answer
    // the person waits for (their purchase's download, the download of verifyAgain) says its
    // message; a withdrawn book's is said by the book's pages.
    static void downloadFailed(const QString &receipt, ZVRErrorCode code, int httpStatus);
    // Where a person whose purchase was refused finds help: the restore screen and the support
    // telephone.
    static QString helpAfterRefusal();
    // The message of a refusal the program no longer asks about by itself.
    static QString givenUpMessage();
    // What a person's press says when the web service refuses a receipt for the `refusals`-th
    // time: the purchase's message, or givenUpMessage() from kMaxRefusals on.
    static QString refusalMessage(int refusals);
    // Keeps a receipt of the product in a row without an order (status 1, the current account),
    // as a purchase without an account is kept. False when it could not be stored.
    static bool keepReceipt(const QString &productId, const QString &receipt);
    // The book's full copy has been downloaded whole: its receipts without an order have done
    // their work and are deleted. Rows with an order wait for their confirmation.
    static void receiptDelivered(qint64 bookServerId);

    // The purchase in hand.
    qint64 bookID() const { return m_bookID; }
    float bookPrice() const { return m_bookPrice; }
    QString orderID() const { return m_orderID; }
    QString receiptData() const { return m_receiptData; }
    ZVRIAPServer *server() const { return m_server.get(); }
    // Verifications sent and not answered yet.
    int verificationsInFlight() const { return int(m_verifications.size()); }

    // The book server id a product identifier names (its third "."-separated part), 0 when it
    // does not have three parts.
    static qint64 bookIdOfProduct(const QString &productId) {
        return ZVRKeptReceipts::bookIdOfProduct(productId);
    }
    // Shows the alert "提示" with the message and "OK"; nothing for a null or empty message.
    static void alertMsg(const QString &message);

    // The order: step to the product query, or its message.
    void requestDidSuccess(const std::shared_ptr<ZVROrderResp> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVROrderResp> &reply) override;
    // The product identifier: pay for it, or the product message.
    void requestDidSuccess(const std::shared_ptr<ZVRIosProductResp> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRIosProductResp> &reply) override;
    // A verification (the reply carries the order id it was sent with): confirmed or refused.
    void requestDidSuccess(const std::shared_ptr<ZVRIosPayResultReq> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRIosPayResultReq> &reply) override;
    // The restore into the account: how many purchases came back.
    void requestDidSuccess(const std::shared_ptr<ZVRIosRestore> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRIosRestore> &reply) override;
    // ZVRIAPServerDelegate
    bool buyProductSucess(const QString &receipt, const QString &productId) override;
    void buyProductFailed(const QString &message) override;
    void restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) override;
    void getProductInfoSuccess() override;

private:
    ZVRIAPManager();

    // A verification sent and not answered yet.
    struct Verification {
        std::unique_ptr<ZVRIosPayResultSrv> service;
        QString orderId;
        QString receipt;
        QString accountId;
        qint64 bookId = 0;          // 0 for a purchase left from an earlier run
        bool personStarted = false; // the overlay and the answer's alert are the person's
        bool inHand = false;        // the purchase being made now
        bool helpOnRefusal = false; // a refusal says where help is (RefusalAnswer::Help)
    };
    // Who waits for the answer of a download that goes with a receipt.
    enum class Waiter { Purchase, Press, PressWantingHelp };

    // Whether the device keeps a payment of the book (then no payment starts).
    static bool paymentKeptFor(qint64 bookId);
    void showProgress();
    void hideProgress();
    void submitOrder();
    void queryProductIdByBookId(qint64 bookId);
    void payForProduct(const QString &productId);
    void verifyOrder(const QString &orderId, const QString &receipt, qint64 bookId,
                     bool personStarted, bool inHand);
    std::unique_ptr<Verification> takeVerification(const QString &orderId);
    bool isVerifying(const QString &orderId) const;
    // Whether a stored row belongs to the purchase in hand before its payment is reported.
    bool isRowOfPurchaseBeingPaid(const ZVRPurchaseData &row) const;
    // A payment reported by the store; each answers whether its receipt is stored.
    bool paidWithAccount(const QString &receipt, const QString &productId, bool inHand);
    bool paidWithoutOrder(const QString &receipt, const QString &productId, bool inHand);
    void confirmed(const QString &orderId);
    // A verification that failed: a refusal (counted) or an absence.
    void failed(const ZVRIosPayResultReq &reply);
    // verifyAgain's road for a receipt kept without an order: one download with it. False when
    // the book has no such receipt, or no full copy to download and no one to take it.
    bool askAgainByDownload(qint64 bookServerId,
                            const std::function<void(const QString &receipt)> &takeFullCopy,
                            Waiter waiter);
    // The answer of a download the person waits for (see downloadFailed), said once.
    void sayDownloadAnswer(const QString &receipt, ZVRErrorCode code, bool refusal, int refusals);
    static void post(const QString &name, const QVariantMap &userInfo = {});
    static QVariantMap purchaseInfo(const QString &receipt, const QString &orderId, qint64 bookId,
                                    bool withBookId = true);
    static QString currentAccount();

    qint64 m_bookID = 0;
    float m_bookPrice = 0;
    QString m_orderID;
    QString m_receiptData;
    // The product of the purchase in hand, once known, and whether its payment is under way
    // (from the order to the payment's report).
    QString m_productId;
    bool m_purchaseActive = false;
    bool m_purchaseWithAccount = false;

    std::unique_ptr<ZVRIAPServer> m_server;
    std::unique_ptr<ZVROrderSrv> m_orderSrv;
    std::unique_ptr<ZVRIosProductSrv> m_productSrv;
    std::unique_ptr<ZVRRestoreSrv> m_restoreSrv;
    std::vector<std::unique_ptr<Verification>> m_verifications;
    // Orders whose receipt the web service refused in this run: the sweeps leave them until the
    // next start.
    QSet<QString> m_refusedThisRun;
    // Receipts whose download's answer a person waits for: a press of verifyAgain (every answer
    // is said), or their purchase's own download (a refusal is said).
    QHash<QString, Waiter> m_downloadsOfThePerson;

    ZVRIAPRestoreDataSource *m_dataSource = nullptr;
    QPointer<QObject> m_dataSourceObject;
    bool m_dataSourceIsObject = false;
};
