#pragma once

#include "Platform/StoreTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace platform {

class PaymentQueue;

// The one observer of the payment queue.
class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    // Transactions whose state changed, in the order of their changes.
    virtual void paymentQueueUpdatedTransactions(PaymentQueue *queue,
                                                 const QList<PaymentTransaction> &transactions) = 0;
    virtual void paymentQueueRestoreCompletedTransactionsFailedWithError(PaymentQueue *queue,
                                                                         const StoreError &error) {
        Q_UNUSED(queue);
        Q_UNUSED(error);
    }
    virtual void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue *queue) {
        Q_UNUSED(queue);
    }
};

// The payment queue of the sandbox store (see SandboxStore). A payment becomes a transaction:
// purchasing, then purchased (with a signed receipt), failed (with an error) or deferred
// (waiting for approval). A purchased, failed or restored transaction stays in the queue until
// it is finished; every transaction not finished yet is kept on disk before it is reported, and
// is reported again at the next start, once an observer is there (one still purchasing or
// deferred is put to the user again). Every report comes later on the main loop, never inside
// the call that caused it. Main thread only.
class PaymentQueue : public QObject {
    Q_OBJECT
public:
    static PaymentQueue &defaultQueue();
    // Whether the store takes payments: it is configured and payments are allowed.
    static bool canMakePayments();

    // One observer at a time; adding another replaces it. The observer is not owned and must
    // remove itself before it goes.
    void addTransactionObserver(PaymentTransactionObserver *observer);
    void removeTransactionObserver(PaymentTransactionObserver *observer);
    PaymentTransactionObserver *transactionObserver() const { return m_observer; }

    void addPayment(const Payment &payment);
    // Removes a purchased, failed or restored transaction from the queue (a purchasing or
    // deferred one cannot be finished).
    void finishTransaction(const PaymentTransaction &transaction);
    // Reports every purchase made so far as a restored transaction, in one batch, then that the
    // restore finished (or that it failed).
    void restoreCompletedTransactions();
    // The transactions not finished yet, oldest first.
    QList<PaymentTransaction> transactions() const;

    // Test hooks (see SandboxStore): a purchase made before; answering the held payments.
    void addPastPurchase(const QString &productIdentifier);
    void resolveHeldPayments(bool approve);

    ~PaymentQueue() override;

private:
    friend class SandboxStore;
    PaymentQueue();
    static void destroyDefaultQueue();

    struct Purchase {
        QString productIdentifier;
        QString transactionIdentifier;
        QDateTime date;
    };

    void load();
    bool save() const;
    QString newTransactionIdentifier();
    QByteArray receiptFor(const PaymentTransaction &t, const QString &originalIdentifier) const;
    PaymentTransaction *find(const QString &identifier);
    // Puts the payment to the user (or to the test policy).
    void ask(const QString &identifier);
    void answerPayment(const QString &identifier, bool approved, int failCode);
    void completeAsPurchased(PaymentTransaction &t);
    void fail(PaymentTransaction &t, int code);
    // Reports these transactions (as they stand then) on the main loop.
    void reportLater(const QStringList &identifiers);
    void deliverPendingToNewObserver();

    PaymentTransactionObserver *m_observer = nullptr;
    QList<PaymentTransaction> m_transactions; // not finished, oldest first
    QList<Purchase> m_purchases;              // every purchase, first one of each product
    qint64 m_nextTransaction = 0;
    // Transactions of an earlier run that were still waiting for the user.
    QSet<QString> m_waitingFromEarlierRun;
    bool m_deliveredToObserver = false;
};

} // namespace platform
