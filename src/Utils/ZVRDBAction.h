#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "Utils/Database/ZVRAccountStore.h"
#include "Utils/Database/ZVRBookStore.h"
#include "Utils/Database/ZVRBookmarkStore.h"
#include "Utils/Database/ZVRDownloadStateStore.h"
#include "Utils/Database/ZVRNoteStore.h"
#include "Utils/Database/ZVRPaginationCacheStore.h"
#include "Utils/Database/ZVRPurchaseStore.h"
#include "Utils/Database/ZVRReadingStateStore.h"
#include "Utils/Database/ZVRSchemaUpgrade.h"
#include "Utils/Database/ZVRTagStore.h"

class ZVRAccount;
class ZVRBook;
class ZVRBookMark;
class ZVRBookState;
class ZVRCurrentBookState;
class ZVRNote;
class ZVRPage;
class ZVRParseBook;
class ZVRPurchaseData;
class ZVRTag;
class ZVRUpdateBook;

// The local store: every other part of the program reads and writes its records through this
// one object, the facade over the per-concern stores of Utils/Database (books and prices,
// download states, reading states, bookmarks, accounts, pagination cache, tags, notes, pending
// purchases, schema upgrade). Each operation runs on the single serialised connection of
// ZVRDataBase with bound values. A failing statement makes a write return false and a query return
// nothing (a null record or an empty list); nothing is thrown.
class ZVRDBAction {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    static ZVRDBAction &sharedDBAction();
    // Test hook: drops the instance (the connection is ZVRDataBase's, reset separately).
    static void reset();

    // Brings the database up to the current schema. Every step is harmless when repeated: a
    // column is added only when absent, a table created only when missing.
    void startMergeData();

    // ---- Books ----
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

    // ---- Download states ----
    // The queue orders by the time of day of the creation time, earliest first.
    BookPtr queryTopDownloadingTask();
    BookPtr queryTopWaitingTask();
    BookList queryAllUnzipedBook();
    bool updateBookDownloadState(qint64 bookId, int state);
    bool updateBookSize(qint64 bookId, double size);
    bool updateBookDownloadSize(qint64 bookId, double size);
    bool updateBookDownloadFinish(qint64 bookId, double downloadSize);

    // ---- Prices ----
    bool saveBookPrice(const ZVRBook &book);
    // A copy of the book carrying the stored prices of its server id (its own when none).
    BookPtr getBookPrice(const ZVRBook &book);
    bool deleteBookPriceInfo(qint64 bookServerId);
    bool updateBookPrice(const ZVRBook &book);

    // ---- Local reading positions ----
    bool saveCurrentState(const ZVRCurrentBookState &state);
    std::shared_ptr<ZVRCurrentBookState> queryBookState(qint64 bookId, const QString &accountId);
    // Adopts a server position (the record's bookId is the LOCAL id): page and edition switches
    // become -1, the page being unknown.
    bool updateLocalBookState(const ZVRUpdateBook &position);
    // The account's positions in books opened at least once, for upload (bookId = SERVER id).
    QList<std::shared_ptr<ZVRUpdateBook>> queryBookByAccountId(const QString &accountId);
    bool deleteBookStateByBookId(qint64 bookId);

    // ---- Server reading positions ----
    // Records what the server reported for the signed-in account (user default "accountID").
    bool saveServerBookState(const ZVRBookState &state);
    // The server's position of a local book for the account (bookId = the LOCAL id), or none
    // when there is no row or it has no progress.
    std::shared_ptr<ZVRUpdateBook> queryServerBookStartByBookID(qint64 bookId,
                                                                const QString &accountId);
    // Deletes the rows of books no longer on the device. The argument is not used.
    bool deleteServerBookStateByBookId(qint64 bookId);

    // ---- Bookmarks ----
    bool saveBookmark(const ZVRBookMark &mark);
    int getMaxBookMark();
    // A bookmark belongs to its book, account, edition and chapter (index): paragraph ids start
    // again in every chapter. Rows stored without a chapter count for every chapter.
    bool deleteBookmarkByAccount(const QString &accountId, int paragraphId, qint64 bookId,
                                 int edition, int chapterId);
    // Deletes one bookmark of the book and account by its id.
    bool deleteBookmarkById(int markId, qint64 bookId, const QString &accountId);
    BookMarkList queryBookmarkBy(int paragraphId, qint64 bookId, const QString &accountId,
                                 int edition, int chapterId);
    BookMarkList queryBookmark(qint64 bookId, const QString &accountId, int edition);
    bool deleteBookmarkByBookId(qint64 bookId);

    // ---- Accounts ----
    bool saveAccount(const ZVRAccount &account);
    std::shared_ptr<ZVRAccount> queryAccountByAccountID(const QString &accountId);

    // ---- Pagination cache ----
    bool saveParseBook(const ZVRParseBook &header);
    std::shared_ptr<ZVRParseBook> getParseBook(qint64 bookId, float fontSize, int edition);
    bool updateParseBookFinished(const ZVRParseBook &header);
    bool savePageInfo(const ZVRPage &page, int parseId);
    bool isParseBookExist(qint64 bookId, float fontSize, int edition);
    QList<std::shared_ptr<ZVRPage>> getParsePageWithParseId(int parseId);

    // ---- Tags and the word list ----
    bool deleteAllTag();
    bool saveTag(const ZVRTag &tag);
    QList<std::shared_ptr<ZVRTag>> queryAllTag();
    QString translateWords(const QString &word);

    // ---- Notes ----
    // -1 as book, account or chapter means "any" (see the selection rules in the source).
    NoteList selectNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex, int language);
    // The same with the chapter given as a server chapter id: the index plus the first chapter
    // id of the open edition (ZVRSharedValues::noteFirstIndex).
    NoteList selectWebNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex,
                                    int language);
    NoteList selectNotesByBookIDNoteStatus(qint64 bookId, qint64 accountId, int chapterIndex,
                                           int noteStatus);
    NotePtr selectNoteById(int noteId);
    NotePtr selectHaveNoteServerIdNoteById(int noteId);
    NoteList selectHaveDeleteNoteWithBookId(qint64 bookId, qint64 accountId);
    bool insertNote(const ZVRNote &note);
    bool insertDeleteNote(const ZVRNote &note);
    bool updateNote(const ZVRNote &note);
    bool deleteNoteById(int noteId);
    bool deleteNoteByServerId(int noteServerId);
    bool deleteZVRDeleteNoteWithBookId(qint64 bookId, qint64 accountId);
    bool deleteNotesWithBookID(qint64 bookId, qint64 accountId);
    bool deleteNote(const ZVRNote &note);

    // ---- Pending purchases ----
    // A purchase is identified by its order id AND its account (and, for a purchase without an
    // order, its product id). A paid row (status 1) keeps its receipt: it is never overwritten
    // by a different one.
    bool insertPurchaseData(const ZVRPurchaseData &purchase);
    bool updatePurchaseData(const ZVRPurchaseData &purchase);
    bool deletePurchaseData(const ZVRPurchaseData &purchase);
    PurchaseList selectAllPurchaseData(const QString &accountId);
    PurchaseList selectPurchaseDataWithOrder(const QString &orderId, const QString &accountId);
    PurchaseList selectPurchaseDataWithProduct(const QString &productId, const QString &accountId);
    PurchaseList selectPurchaseDataWithStatus(int status, const QString &accountId);
    PurchaseList selectPurchaseDataWithReceipt();

    // The stores behind the operations, one per concern, for code that needs only one of them.
    ZVRSchemaUpgrade &schema() { return m_schema; }
    ZVRBookStore &books() { return m_books; }
    ZVRDownloadStateStore &downloads() { return m_downloads; }
    ZVRReadingStateStore &readingStates() { return m_readingStates; }
    ZVRBookmarkStore &bookmarks() { return m_bookmarks; }
    ZVRAccountStore &accounts() { return m_accounts; }
    ZVRPaginationCacheStore &paginationCache() { return m_paginationCache; }
    ZVRTagStore &tags() { return m_tags; }
    ZVRNoteStore &notes() { return m_notes; }
    ZVRPurchaseStore &purchases() { return m_purchases; }

private:
    ZVRDBAction() = default;
    ZVRSchemaUpgrade m_schema;
    ZVRBookStore m_books;
    ZVRDownloadStateStore m_downloads;
    ZVRReadingStateStore m_readingStates;
    ZVRBookmarkStore m_bookmarks;
    ZVRAccountStore m_accounts;
    ZVRPaginationCacheStore m_paginationCache;
    ZVRTagStore m_tags;
    ZVRNoteStore m_notes;
    ZVRPurchaseStore m_purchases;
};
