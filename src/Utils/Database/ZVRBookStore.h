#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

class ZVRBook;

// The books on the device (table ZVRBook) and their prices (ZVRBookPrice): saving a book taken
// from the store, finding books by local or server id, the bookshelf's lists, cover bookkeeping,
// deleting a book's row with its price row.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRBookStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    // Saves the book (and its prices) as waiting to download, created now. A local id that is
    // already stored has its row updated instead of getting a second one.
    bool saveBook(const ZVRBook &book);
    qint64 getMaxBookID();
    BookPtr queryBookByID(qint64 bookId);
    BookPtr queryBookByServerID(qint64 bookServerId);
    BookPtr queryBookByServerID(qint64 bookServerId, int bookType);
    bool deleteBookByID(qint64 bookId);
    // The number of books on the shelf of the signed-in account.
    int queryBooks();
    // The bookshelf list of at most `count` books: the most recently read downloaded book first,
    // then the others by last operation, newest first. `first` is not used.
    BookList queryBooks(int first, int count);
    BookPtr queryBookStateByBookID(qint64 bookId);
    bool updateBookThumbnailURL(qint64 bookId);
    BookList queryBooksSetCover();
    bool saveBookPrice(const ZVRBook &book);
    // A copy of the book carrying the stored prices of its server id (its own when none).
    BookPtr getBookPrice(const ZVRBook &book);
    bool deleteBookPriceInfo(qint64 bookServerId);
    bool updateBookPrice(const ZVRBook &book);
};
