#pragma once

#include <QImage>
#include <QString>

#include <memory>

class ZVRBook;
class ZVRBookState;

// Taking a book: the steps that bring a copy of a store book onto the device, once for the whole
// program. The book detail page, the navigation hub (the full copy of a trial) and the
// purchased-books screen take books through take(), each with its variant:
//
//   1. the full copy only, where the variant says so: the trial copy's data is deleted (its
//      running download stopped first);
//   2. the copy's local id: the id of the stored copy of the same server book and type when
//      there is one (it is updated, never stored twice), else the highest stored id + 1, both
//      read at this moment;
//   3. the cover: the picture the screen shows, as JPEG in "books/<id>/<id>Image"; unless it
//      is the placeholder the stored record's cover URL is cleared (a record saved after this
//      step keeps its URL, so its cover is fetched again later);
//   4. the book record, saved as waiting with its price row;
//   5. a reading state (local id, server id, the account or "0", the last operation now), or
//      the server's reading state where the variant has one;
//   6. the download, with the receipt where the variant has one.
//
// Main thread only (the download manager's thread).
class ZVRBookTaker {
public:
    enum class Variant {
        // The detail page: a trial, a free copy or an owned full copy.
        Page,
        // The detail page: the full copy paid without an account (with the purchase's receipt).
        PagePaidWithoutAccount,
        // The hub: the full copy of a trial on the device. The record is the trial's, turned
        // into a full copy; the trial's cover file is copied after the download starts and the
        // trial's data goes last. A receipt only when nobody is signed in.
        HubFullCopyOfTrial,
        // The purchased-books screen: a purchase restored without an account.
        RestoredWithoutAccount,
        // The purchased-books screen: an entry of the signed-in account (its server reading
        // state is stored).
        PurchasedItem,
        // A paid book no screen took (its payment or confirmation came while its page was not
        // open): the server's record, with the purchase's receipt when it has one.
        Delivered,
    };

    struct Order {
        Variant variant = Variant::Page;
        // The record taken: server id, book type (1 full, 2 trial), titles, prices, cover URL.
        // Hub: the trial's stored record.
        std::shared_ptr<ZVRBook> book;
        // Step 3 (all variants but the hub's): the picture shown and whether it is the
        // placeholder "defaultCover.png" (a null picture counts as the placeholder).
        QImage cover;
        bool coverIsPlaceholder = true;
        // Base64 store receipt for the download (the variants that carry one).
        QString receipt;
        // PurchasedItem: the server's reading state, stored instead of a fresh one.
        std::shared_ptr<ZVRBookState> serverState;
        // False: the caller starts the download itself (the purchased-books screen asks about
        // the network first).
        bool startDownload = true;
    };

    struct Result {
        bool ok = false;
        qint64 bookId = -1;     // the copy's local id
        bool wasStored = false; // a stored copy of this book and type was updated
    };

    // Runs the steps of the order's variant.
    static Result take(const Order &order);

    // The copy's local id at this moment (step 2).
    static qint64 localIdFor(qint64 serverId, int bookType, bool *wasStored = nullptr);
    // Writes the cover of a local id (step 3 without the URL); false when it cannot be written.
    static bool storeCover(qint64 bookId, const QImage &cover);
};
