/*
 * Holds the sandbox store's unfinished transactions and the first purchase of each product. They
 * are loaded from the state file on first use and rewritten in full after every change. A payment
 * becomes a Purchasing transaction, and ask settles it according to the SandboxStore policy:
 * purchased, failed, deferred or left waiting. Each change is saved before reportLater queues its
 * report, and the report re-reads the transaction so that a state already replaced is dropped. A
 * restore turns each recorded purchase into a new Restored transaction with its own receipt.
 */
#include "Platform/PaymentQueue.h"

#include "Platform/Device.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/SandboxStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

#include <limits>
#include <memory>

namespace platform {

namespace {

// Owned here; destroyDefaultQueue drops it, so the next defaultQueue builds and loads a fresh one.
std::unique_ptr<PaymentQueue> g_queue;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString dateText(const QDateTime &date) {
    // Always written in UTC with a fixed " Etc/GMT" suffix; dateFromText reads only the first 19
    // characters, which is exactly the length of kDateFormat, so the suffix is ignored.
    return date.toUTC().toString(kDateFormat) + QStringLiteral(" Etc/GMT");
}

QDateTime dateFromText(const QString &text) {
    // Text that does not parse gives an invalid QDateTime rather than a failure.
    QDateTime d = QDateTime::fromString(text.left(19), kDateFormat);
    d.setTimeSpec(Qt::UTC);
    return d;
}

QJsonObject toJson(const PaymentTransaction &t) {
    QJsonObject o;
    o[QStringLiteral("transaction_id")] = t.transactionIdentifier;
    o[QStringLiteral("product_id")] = t.payment.productIdentifier;
    o[QStringLiteral("quantity")] = t.payment.quantity;
    o[QStringLiteral("state")] = int(t.transactionState);
    o[QStringLiteral("date")] = dateText(t.transactionDate);
    // JSON holds no binary data, so the receipt goes in as base64 text, and only when there is
    // one.
    if (!t.transactionReceipt.isEmpty())
        o[QStringLiteral("receipt")] = QString::fromLatin1(t.transactionReceipt.toBase64());
    if (t.error)
        o[QStringLiteral("error_code")] = t.error->code;
    if (!t.originalTransactionIdentifier.isEmpty())
        o[QStringLiteral("original_transaction_id")] = t.originalTransactionIdentifier;
    return o;
}

std::optional<PaymentTransaction> transactionFromJson(const QJsonObject &o) {
    PaymentTransaction t;
    t.transactionIdentifier = o.value(QStringLiteral("transaction_id")).toString();
    t.payment.productIdentifier = o.value(QStringLiteral("product_id")).toString();
    // A missing quantity reads as 1.
    t.payment.quantity = o.value(QStringLiteral("quantity")).toInt(1);
    const int state = o.value(QStringLiteral("state")).toInt(-1);
    // A missing state reads as -1 and is rejected, as is any value above Deferred or a record
    // without an identifier or product; load skips such records.
    if (t.transactionIdentifier.isEmpty() || t.payment.productIdentifier.isEmpty() || state < 0 ||
        state > int(TransactionState::Deferred))
        return std::nullopt;
    t.transactionState = TransactionState(state);
    t.transactionDate = dateFromText(o.value(QStringLiteral("date")).toString());
    t.transactionReceipt =
        QByteArray::fromBase64(o.value(QStringLiteral("receipt")).toString().toLatin1());
    if (o.contains(QStringLiteral("error_code")))
        t.error = StoreError::withCode(o.value(QStringLiteral("error_code")).toInt());
    t.originalTransactionIdentifier = o.value(QStringLiteral("original_transaction_id")).toString();
    return t;
}

bool isWaiting(const PaymentTransaction &t) {
    // Purchasing and Deferred are waiting for the user: finishTransaction refuses them, and
    // deliverPendingToNewObserver leaves them out of its batch and asks again for those from an
    // earlier run.
    return t.transactionState == TransactionState::Purchasing ||
           t.transactionState == TransactionState::Deferred;
}

} // namespace

PaymentQueue &PaymentQueue::defaultQueue() {
    // The first call creates the queue and runs SandboxStore::takeOverEarlierState before load
    // reads the state file.
    if (!g_queue) {
        g_queue.reset(new PaymentQueue());
        SandboxStore::takeOverEarlierState();
        g_queue->load();
    }
    return *g_queue;
}

void PaymentQueue::destroyDefaultQueue() {
    g_queue.reset();
}

PaymentQueue::PaymentQueue() = default;

PaymentQueue::~PaymentQueue() = default;

bool PaymentQueue::canMakePayments() {
    // False when the store is not configured or its policy is NotAllowed.
    return SandboxStore::isConfigured() &&
           SandboxStore::policy() != SandboxStore::Policy::NotAllowed;
}

// ---- the state on disk ----

void PaymentQueue::load() {
    QFile file(SandboxStore::stateFilePath());
    // No file means nothing to load; both this case and a failed read leave the queue empty.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("the store's transactions cannot be read"));
        return;
    }
    // Malformed JSON yields an empty object, so every value below takes its default: counter 0, no
    // transactions, no purchases.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Kept as text; text that does not parse reads as 0, which newTransactionIdentifier treats as
    // no hint.
    m_nextTransaction = root.value(QStringLiteral("nextTransaction")).toString().toLongLong();
    for (const QJsonValue &v : root.value(QStringLiteral("transactions")).toArray()) {
        const auto t = transactionFromJson(v.toObject());
        if (!t)
            continue;
        m_transactions.append(*t);
        // Remembered so that these payments are put to the user again once an observer is added.
        if (isWaiting(*t))
            m_waitingFromEarlierRun.insert(t->transactionIdentifier);
    }
    for (const QJsonValue &v : root.value(QStringLiteral("purchases")).toArray()) {
        const QJsonObject o = v.toObject();
        Purchase p{o.value(QStringLiteral("product_id")).toString(),
                   o.value(QStringLiteral("transaction_id")).toString(),
                   dateFromText(o.value(QStringLiteral("date")).toString())};
        // A purchase without a product or transaction identifier is dropped.
        if (!p.productIdentifier.isEmpty() && !p.transactionIdentifier.isEmpty())
            m_purchases.append(p);
    }
}

// The whole state is rewritten each time: counter, every unfinished transaction and every
// purchase.
bool PaymentQueue::save() const {
    QJsonArray transactions;
    for (const PaymentTransaction &t : m_transactions)
        transactions.append(toJson(t));
    QJsonArray purchases;
    for (const Purchase &p : m_purchases)
        purchases.append(QJsonObject{{QStringLiteral("product_id"), p.productIdentifier},
                                     {QStringLiteral("transaction_id"), p.transactionIdentifier},
                                     {QStringLiteral("date"), dateText(p.date)}});
    const QJsonObject root{{QStringLiteral("nextTransaction"), QString::number(m_nextTransaction)},
                           {QStringLiteral("transactions"), transactions},
                           {QStringLiteral("purchases"), purchases}};
    if (!Folders::writeFileAtomically(SandboxStore::stateFilePath(),
                                      QJsonDocument(root).toJson(QJsonDocument::Compact), true)) {
        ZVRLOG(QStringLiteral("the store's transactions could not be written"));
        return false;
    }
    return true;
}

// Example: the identifiers in use are "7" and "12" and the counter is 5, so highest is 12, the
// result is "13" and the counter becomes 14. Non-numeric identifiers only go into used.
QString PaymentQueue::newTransactionIdentifier() {
    // The counter kept in the file is only a hint: it may lag behind the transactions kept with
    // it (a file written by hand, or restored from a copy), and it must never wrap. A new
    // identifier is above every number in use, or, when none is left above, the lowest free one.
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    QSet<QString> used;
    qint64 highest = 0;
    const auto note = [&](const QString &id) {
        if (id.isEmpty())
            return;
        used.insert(id);
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    };
    for (const PaymentTransaction &t : std::as_const(m_transactions)) {
        note(t.transactionIdentifier);
        note(t.originalTransactionIdentifier);
    }
    for (const Purchase &p : std::as_const(m_purchases))
        note(p.transactionIdentifier);

    qint64 next = m_nextTransaction;
    // With no usable hint, the start is seeded from the clock in milliseconds times 100.
    if (next <= 0)
        next = QDateTime::currentMSecsSinceEpoch() * 100;
    // If highest already equals the largest qint64, no number above it exists, and next becomes 0
    // to force the scan below.
    if (next <= highest)
        next = highest < kLast ? highest + 1 : 0;
    // Counts up from 1 past every identifier in use; with "1" and "2" taken, the result is "3".
    if (next <= 0) {
        next = 1;
        while (used.contains(QString::number(next)))
            ++next;
    }
    // 0: the next identifier is looked for afresh.
    m_nextTransaction = next < kLast ? next + 1 : 0;
    return QString::number(next);
}

QByteArray PaymentQueue::receiptFor(const PaymentTransaction &t,
                                    const QString &originalIdentifier) const {
    // The bundle identifier falls back to Device::bundleIdentifier when the configuration leaves
    // it empty.
    const SandboxStore::Configuration &c = SandboxStore::configuration();
    const QJsonObject payload{{QStringLiteral("product_id"), t.payment.productIdentifier},
                              {QStringLiteral("transaction_id"), t.transactionIdentifier},
                              {QStringLiteral("original_transaction_id"), originalIdentifier},
                              {QStringLiteral("purchase_date"), dateText(t.transactionDate)},
                              {QStringLiteral("quantity"), t.payment.quantity},
                              {QStringLiteral("bundle_id"), c.bundleIdentifier.isEmpty()
                                                                ? Device::bundleIdentifier()
                                                                : c.bundleIdentifier},
                              {QStringLiteral("environment"), c.environment}};
    return SandboxStore::signReceipt(payload);
}

// A linear search; the returned pointer points into m_transactions and must not be used after
// anything is appended to or removed from the list.
PaymentTransaction *PaymentQueue::find(const QString &identifier) {
    for (PaymentTransaction &t : m_transactions)
        if (t.transactionIdentifier == identifier)
            return &t;
    return nullptr;
}

QList<PaymentTransaction> PaymentQueue::transactions() const {
    return m_transactions;
}

// ---- observer and reports ----

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver *observer) {
    // Replaces any earlier observer. Pending transactions are delivered on the main loop, not
    // inside this call, and nothing is delivered if the observer is removed first.
    m_observer = observer;
    if (observer)
        QMetaObject::invokeMethod(this, &PaymentQueue::deliverPendingToNewObserver,
                                  Qt::QueuedConnection);
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver *observer) {
    // Removing an observer that is not the current one does nothing.
    if (m_observer == observer)
        m_observer = nullptr;
}

// Every settled transaction goes out in one batch; waiting ones are left out.
void PaymentQueue::deliverPendingToNewObserver() {
    if (!m_observer)
        return;
    QList<PaymentTransaction> batch;
    for (const PaymentTransaction &t : std::as_const(m_transactions))
        if (!isWaiting(t))
            batch.append(t);
    if (!batch.isEmpty())
        m_observer->paymentQueueUpdatedTransactions(this, batch);
    // Payments an earlier run left waiting for the user are put to the user again.
    const QSet<QString> waiting = std::exchange(m_waitingFromEarlierRun, {});
    for (const PaymentTransaction &t : std::as_const(m_transactions))
        if (waiting.contains(t.transactionIdentifier))
            QMetaObject::invokeMethod(
                this, [this, id = t.transactionIdentifier] { ask(id); }, Qt::QueuedConnection);
}

void PaymentQueue::reportLater(const QStringList &identifiers) {
    // Copies the state as it is now; identifiers no longer in the queue are skipped.
    QList<PaymentTransaction> snapshot;
    for (const QString &id : identifiers)
        if (const PaymentTransaction *t = find(id))
            snapshot.append(*t);
    if (snapshot.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, snapshot] {
            if (!m_observer)
                return; // reported to the next observer, from the queue
            // A report goes only while its transaction is unfinished and still in that state
            // (a later change has its own report).
            QList<PaymentTransaction> batch;
            for (const PaymentTransaction &s : snapshot) {
                const PaymentTransaction *now = find(s.transactionIdentifier);
                // Example: a Failed report whose transaction was finished before it ran finds
                // nothing and is dropped, and a Purchasing report whose transaction has since been
                // Purchased is dropped in favour of that change's own report.
                if (now && now->transactionState == s.transactionState)
                    batch.append(*now);
            }
            if (!batch.isEmpty())
                m_observer->paymentQueueUpdatedTransactions(this, batch);
        },
        Qt::QueuedConnection);
}

// ---- payments ----

void PaymentQueue::addPayment(const Payment &payment) {
    PaymentTransaction t;
    // Chosen before the append, so the new identifier differs from every one in use.
    t.transactionIdentifier = newTransactionIdentifier();
    t.payment = payment;
    t.transactionState = TransactionState::Purchasing;
    t.transactionDate = QDateTime::currentDateTimeUtc();
    m_transactions.append(t);
    // Saved before reporting or asking, so a transaction still Purchasing on disk is asked again
    // at the next start.
    save();
    reportLater({t.transactionIdentifier});
    // Queued after the report, so the observer sees Purchasing before any outcome.
    QMetaObject::invokeMethod(
        this, [this, id = t.transactionIdentifier] { ask(id); }, Qt::QueuedConnection);
}

void PaymentQueue::ask(const QString &identifier) {
    PaymentTransaction *t = find(identifier);
    // The transaction may have been finished or settled since the ask was queued; a deferred one
    // may be asked again.
    if (!t || !isWaiting(*t))
        return;
    if (!SandboxStore::isConfigured()) {
        // The checks run in this order: not configured gives ClientInvalid, NotAllowed gives
        // PaymentNotAllowed and an unknown product gives PaymentInvalid.
        fail(*t, int(StoreErrorCode::ClientInvalid));
        return;
    }
    if (SandboxStore::policy() == SandboxStore::Policy::NotAllowed) {
        fail(*t, int(StoreErrorCode::PaymentNotAllowed));
        return;
    }
    std::optional<Product> product;
    // The catalogue is loaded on every ask; if a product appears twice, the last match wins.
    if (const auto catalogue = SandboxStore::loadCatalogue())
        for (const Product &p : *catalogue)
            if (p.productIdentifier == t->payment.productIdentifier)
                product = p;
    if (!product) {
        fail(*t, int(StoreErrorCode::PaymentInvalid));
        return;
    }
    switch (SandboxStore::policy()) {
    case SandboxStore::Policy::Ask: {
        PaymentConfirmation *confirmation = SandboxStore::confirmation();
        if (!confirmation) {
            ZVRLOG(QStringLiteral("no one can confirm the payment"));
            fail(*t, int(StoreErrorCode::ClientInvalid));
            return;
        }
        // The QPointer drops an answer that arrives after the queue is gone. answerPayment checks
        // again that the transaction is still waiting, so a second answer does nothing. Any answer
        // other than Buy cancels.
        QPointer<PaymentQueue> self(this);
        confirmation->confirmPayment(
            *product, [self, identifier](PaymentConfirmation::Answer answer) {
                if (self)
                    self->answerPayment(identifier, answer == PaymentConfirmation::Answer::Buy,
                                        int(StoreErrorCode::PaymentCancelled));
            });
        return;
    }
    case SandboxStore::Policy::Approve:
        answerPayment(identifier, true, 0);
        return;
    case SandboxStore::Policy::Cancel:
        answerPayment(identifier, false, int(StoreErrorCode::PaymentCancelled));
        return;
    case SandboxStore::Policy::Fail:
        answerPayment(identifier, false, SandboxStore::failCode());
        return;
    case SandboxStore::Policy::Hold:
        // Deferred at most once: a later ask under Hold neither saves nor reports again;
        // resolveHeldPayments settles it.
        if (t->transactionState != TransactionState::Deferred) {
            t->transactionState = TransactionState::Deferred;
            save();
            reportLater({identifier});
        }
        return;
    case SandboxStore::Policy::NotAllowed:
    // NoAnswer leaves the transaction Purchasing, with no save and no report.
    case SandboxStore::Policy::NoAnswer:
        return;
    }
}

void PaymentQueue::answerPayment(const QString &identifier, bool approved, int failCode) {
    PaymentTransaction *t = find(identifier);
    if (!t || !isWaiting(*t))
        return;
    if (approved)
        completeAsPurchased(*t);
    else
        fail(*t, failCode);
}

void PaymentQueue::resolveHeldPayments(bool approve) {
    QStringList held;
    // The identifiers are gathered before any payment is answered, so the loop does not walk the
    // list while answerPayment changes it; on refusal, each held payment fails with
    // PaymentCancelled.
    for (const PaymentTransaction &t : std::as_const(m_transactions))
        if (t.transactionState == TransactionState::Deferred)
            held.append(t.transactionIdentifier);
    for (const QString &id : held)
        answerPayment(id, approve, int(StoreErrorCode::PaymentCancelled));
}

void PaymentQueue::completeAsPurchased(PaymentTransaction &t) {
    // The date becomes the completion time, and the receipt names the transaction itself as the
    // original.
    t.transactionState = TransactionState::Purchased;
    t.transactionDate = QDateTime::currentDateTimeUtc();
    t.transactionReceipt = receiptFor(t, t.transactionIdentifier);
    t.error.reset();
    bool known = false;
    // Only the first purchase of each product is recorded, so a restore gives one transaction per
    // product however often it was bought.
    for (const Purchase &p : std::as_const(m_purchases))
        known = known || p.productIdentifier == t.payment.productIdentifier;
    if (!known)
        m_purchases.append(
            {t.payment.productIdentifier, t.transactionIdentifier, t.transactionDate});
    const QString id = t.transactionIdentifier;
    save(); // on disk before it is reported
    reportLater({id});
}

void PaymentQueue::fail(PaymentTransaction &t, int code) {
    t.transactionState = TransactionState::Failed;
    t.error = StoreError::withCode(code);
    const QString id = t.transactionIdentifier;
    save();
    reportLater({id});
}

void PaymentQueue::finishTransaction(const PaymentTransaction &transaction) {
    // The first match is removed; a waiting one is logged and kept, and an unknown identifier does
    // nothing.
    for (int i = 0; i < m_transactions.size(); ++i) {
        const PaymentTransaction &t = m_transactions.at(i);
        if (t.transactionIdentifier != transaction.transactionIdentifier)
            continue;
        if (isWaiting(t)) {
            ZVRLOG(QStringLiteral("a transaction still waiting for the user cannot be finished"));
            return;
        }
        m_transactions.removeAt(i);
        save();
        return;
    }
}

// ---- restore ----

void PaymentQueue::restoreCompletedTransactions() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The restoreFailure test hook wins; otherwise an unconfigured store fails with
            // ClientInvalid. The failure goes only to an observer that is present when this runs.
            std::optional<int> failure = SandboxStore::restoreFailure();
            if (!failure && !SandboxStore::isConfigured())
                failure = int(StoreErrorCode::ClientInvalid);
            if (failure) {
                if (m_observer)
                    m_observer->paymentQueueRestoreCompletedTransactionsFailedWithError(
                        this, StoreError::withCode(*failure));
                return;
            }
            QStringList restored;
            for (const Purchase &p : std::as_const(m_purchases)) {
                PaymentTransaction t;
                // Each restore makes new transactions even if earlier restored ones are still
                // unfinished: two purchases restored twice give four Restored transactions.
                t.transactionIdentifier = newTransactionIdentifier();
                t.payment.productIdentifier = p.productIdentifier;
                t.transactionState = TransactionState::Restored;
                t.transactionDate = QDateTime::currentDateTimeUtc();
                t.originalTransactionIdentifier = p.transactionIdentifier;
                // The receipt names the original purchase's identifier, not the new one.
                t.transactionReceipt = receiptFor(t, p.transactionIdentifier);
                m_transactions.append(t);
                restored.append(t.transactionIdentifier);
            }
            if (!restored.isEmpty()) {
                save();
                reportLater(restored);
            }
            // After the restored transactions have been reported.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_observer)
                        m_observer->paymentQueueRestoreCompletedTransactionsFinished(this);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void PaymentQueue::addPastPurchase(const QString &productIdentifier) {
    // A product already recorded is left as it is.
    for (const Purchase &p : std::as_const(m_purchases))
        if (p.productIdentifier == productIdentifier)
            return;
    // Records the purchase under a fresh identifier and the current time without creating a
    // transaction, so it shows only through a restore.
    m_purchases.append(
        {productIdentifier, newTransactionIdentifier(), QDateTime::currentDateTimeUtc()});
    save();
}

} // namespace platform
