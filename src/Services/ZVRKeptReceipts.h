#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What this device keeps of its payments: the receipts of the pending-purchase table
// (ZVRPURCHASEDATA), of every account, that the web service has not confirmed (a row with an
// order) or whose book has not arrived whole (a row without one), each with the refusals the web
// service answered it with (its Refusals column, across restarts). The rows are never deleted
// for a refusal: the store charged for them.
//
// It also answers which receipts the program sends with a download by itself. A receipt never
// refused goes with every download of its book. A receipt without an order is asked about by
// that download (the web service checks it there): once refused, it goes once more at each later
// start, until it was refused kMaxRefusals times, then never. A refused receipt with an order
// goes with no download (its verification asks). None goes again in the run it was refused at a
// download in: the receipts so refused are remembered until beginRun(), called when the purchase
// manager is made at launch. Main thread only.
class ZVRKeptReceipts {
public:
    // After this many refusals of a receipt the program no longer sends it by itself.
    static constexpr int kMaxRefusals = 3;
    // What this device keeps of a book's payment, the most hopeful of its receipts: none; a
    // receipt waiting for the web service (never refused: it goes with the book's download and
    // is verified again); only receipts the web service refused, by their verification or at a
    // download in this run (the program asks again by itself up to kMaxRefusals times, once per
    // start); only receipts it gave up asking about by itself; or receipts of a book the web
    // service withdrew (its download answered 17 to 20 in this run: the book's state, not a word
    // on the receipts, which are kept and not counted). This is the one answer every screen
    // (the detail page, the trial bar, 已购, the shelf, the hub) goes by.
    enum class KeptPayment { None, Waiting, Refused, GivenUp, Withdrawn };

    // A run of the program begins: no receipt has been refused at a download in it.
    static void beginRun();

    static KeptPayment keptPaymentOf(qint64 bookServerId);
    // Whether a person's press on the book asks the web service again (Refused, GivenUp).
    static bool isRefused(KeptPayment kept) {
        return kept == KeptPayment::Refused || kept == KeptPayment::GivenUp;
    }
    // A download of the book (server id) was answered with a withdrawal (`code` 17 to 20): the
    // book is withdrawn for the rest of the run, and its kept receipts go with no download by
    // themselves.
    static void noteWithdrawn(qint64 bookServerId, int code);
    // The withdrawal code the book's download was answered with in this run, 0 when none.
    static int withdrawalOf(qint64 bookServerId);
    // What the book's pages say of a withdrawn book: the message of its code.
    static QString withdrawnMessage(int code);
    // Whether the program may send this receipt with a download by itself: a receipt nobody
    // keeps (a caller's) may; a kept one as above.
    static bool goesWithDownloads(const QString &receipt);
    // A stored receipt of the book (server id) that goes with its downloads by itself, one never
    // refused first; null when there is none.
    static QString storedReceiptForBook(qint64 bookServerId);
    // The books (server ids) of the receipts that go with downloads by themselves, without an
    // order (booksOfStoredReceipts) or with or without one (booksOfKeptReceipts), each once, in
    // the order stored.
    static QList<qint64> booksOfStoredReceipts();
    static QList<qint64> booksOfKeptReceipts();
    // The book's receipt kept without an order, the least refused; null when there is none.
    static QString receiptWithoutOrder(qint64 bookServerId);

    // Keeps a receipt of the product in a row without an order (status 1) of the account. False
    // when it could not be stored.
    static bool keep(const QString &productId, const QString &receipt, const QString &accountId);
    // The book's full copy has arrived whole: its receipts without an order are deleted. The
    // receipts deleted.
    static QStringList delivered(qint64 bookServerId);
    // The web service refused the receipt at a download: the refusal is counted with its rows
    // without an order, and a kept receipt goes with no download by itself in this run. The
    // count now (0 when no row without an order holds it).
    static int countDownloadRefusal(const QString &receipt);

    // The book server id a product identifier names (its third "."-separated part), 0 when it
    // does not have three parts.
    static qint64 bookIdOfProduct(const QString &productId);
};
