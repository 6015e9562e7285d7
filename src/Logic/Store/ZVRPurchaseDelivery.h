#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class ZVRBook;

// Brings a paid book to the shelf when no screen took it: its payment (without an account) or
// its confirmation (with one) came while its detail page was not open, for instance when the
// store delivered a payment an earlier run left open, or the confirmation of a purchase that a
// restart interrupted. It also delivers the books of the receipts kept without an order whose
// book never reached the device (the program stopped between the payment and the book).
//
// A book is delivered once: nothing happens while a full copy of it is stored with a download
// state. Its record comes from the single-book query; the copy is taken through ZVRBookTaker
// (the delivered variant: the cover from the image cache, a fresh reading state) and its
// download starts on Wi-Fi; on mobile data or without a network it waits in the queue, which
// sends the stored receipt with it.
//
// When the web service answers again after a call it did not answer
// (ZVRService::AnswersAgainNotification), the purchases that waited for it go on without a tap
// and without a word on the screen: the purchase manager's quiet sweep verifies the paid orders
// again (a confirmation delivers its book, here or on the book's page; an order the web service
// refused in this run waits for the next start), and the kept receipts are delivered. A paid full
// copy whose download failed (the web service was gone) is downloaded again with its receipt
// then, and at every network report. Only receipts the purchase manager lets go by themselves
// are delivered or sent (ZVRIAPManager::goesWithDownloads): a receipt the web service refused
// goes no more in the run it was refused in; one kept without an order goes once at each later
// start until it was refused kMaxRefusals times, one with an order never (its verification asks).
// Main thread only.
class ZVRPurchaseDelivery : public QObject {
    Q_OBJECT
public:
    explicit ZVRPurchaseDelivery(QObject *parent = nullptr);
    ~ZVRPurchaseDelivery() override;

    // The book of a purchase (server id), with its receipt (null: the account owns it).
    void deliver(qint64 bookServerId, const QString &receipt);
    // The books of the receipts kept without an order that are not on the device, each once in
    // this run (again only after a query that could not reach the server); and, on Wi-Fi, the
    // download again of every paid full copy (a receipt kept, with or without an order) whose
    // download failed.
    void deliverStoredPurchases();

    // The book's record is being asked for.
    bool isDelivering(qint64 bookServerId) const { return m_asking.contains(bookServerId); }

signals:
    // The book was taken onto the device under this local id.
    void delivered(qint64 bookServerId, qint64 bookId);

private:
    void take(const std::shared_ptr<ZVRBook> &book, const QString &receipt);
    // The web service answers again: the sweep and the kept receipts.
    void webServiceAnswersAgain();

    QSet<qint64> m_asking;
    // Books of stored receipts delivered (or tried) in this run.
    QSet<qint64> m_tried;
};
