/*
 * Keeps one process-wide ZVRDBAction, created on first use under a mutex, and passes each
 * operation straight to one of its member stores. Each method hands its arguments on in the order
 * received and returns the store's result unchanged, with no checks, transactions or locking of
 * its own. The mutex covers only creating and dropping the instance, not the calls made through
 * the reference it returns. After reset, a reference obtained earlier points at a destroyed
 * object, and the next sharedDBAction builds a new one with fresh stores.
 */
#include "Utils/ZVRDBAction.h"

#include <QMutex>

namespace {
// Serialises sharedDBAction and reset, so two threads making the first call at once cannot both
// construct an instance or see a half-built one.
QMutex g_actionMutex;
// Owns the instance and, through it, every member store. It is empty before the first
// sharedDBAction and after reset.
std::unique_ptr<ZVRDBAction> g_action;
} // namespace

// Builds the object on the first call and returns that same object on every later call. A reset
// between two calls makes the second call return a different object.
ZVRDBAction &ZVRDBAction::sharedDBAction() {
    QMutexLocker lock(&g_actionMutex);
    // The constructor is private, so the object is built with new inside this member;
    // std::make_unique could not reach that constructor.
    if (!g_action)
        g_action.reset(new ZVRDBAction());
    return *g_action;
}

// Destroys the instance and all of its stores; any reference kept from sharedDBAction dangles from
// here on.
void ZVRDBAction::reset() {
    QMutexLocker lock(&g_actionMutex);
    g_action.reset();
}

// Every operation below hands the call to the store of its concern.

void ZVRDBAction::startMergeData() {
    // startMergeData returns void, and returning the void call's result is legal C++; the schema
    // upgrade is served by m_schema, not by a data store.
    return m_schema.startMergeData();
}

bool ZVRDBAction::saveBook(const ZVRBook &book) {
    return m_books.saveBook(book);
}

// Returns whatever the book store reports, including its value on an empty table.
qint64 ZVRDBAction::getMaxBookID() {
    return m_books.getMaxBookID();
}

ZVRDBAction::BookPtr ZVRDBAction::queryBookByID(qint64 bookId) {
    return m_books.queryBookByID(bookId);
}

ZVRDBAction::BookPtr ZVRDBAction::queryBookByServerID(qint64 bookServerId) {
    return m_books.queryBookByServerID(bookServerId);
}

// The two-argument overload resolves to the store's matching overload, so the book type narrows
// the lookup there and not here.
ZVRDBAction::BookPtr ZVRDBAction::queryBookByServerID(qint64 bookServerId, int bookType) {
    return m_books.queryBookByServerID(bookServerId, bookType);
}

bool ZVRDBAction::deleteBookByID(qint64 bookId) {
    return m_books.deleteBookByID(bookId);
}

// This overload returns a count, while the two-argument one returns a list; both are served by the
// book store.
int ZVRDBAction::queryBooks() {
    return m_books.queryBooks();
}

ZVRDBAction::BookList ZVRDBAction::queryBooks(int first, int count) {
    return m_books.queryBooks(first, count);
}

// The book's state is read from the book store, not from m_readingStates.
ZVRDBAction::BookPtr ZVRDBAction::queryBookStateByBookID(qint64 bookId) {
    return m_books.queryBookStateByBookID(bookId);
}

bool ZVRDBAction::updateBookThumbnailURL(qint64 bookId) {
    return m_books.updateBookThumbnailURL(bookId);
}

ZVRDBAction::BookList ZVRDBAction::queryBooksSetCover() {
    return m_books.queryBooksSetCover();
}

// Prices live in the book store; every price operation below goes to m_books.
bool ZVRDBAction::saveBookPrice(const ZVRBook &book) {
    return m_books.saveBookPrice(book);
}

ZVRDBAction::BookPtr ZVRDBAction::getBookPrice(const ZVRBook &book) {
    return m_books.getBookPrice(book);
}

// Price rows are removed by server id, not by local book id.
bool ZVRDBAction::deleteBookPriceInfo(qint64 bookServerId) {
    return m_books.deleteBookPriceInfo(bookServerId);
}

bool ZVRDBAction::updateBookPrice(const ZVRBook &book) {
    return m_books.updateBookPrice(book);
}

// The download queue and its progress updates are served by m_downloads.
ZVRDBAction::BookPtr ZVRDBAction::queryTopDownloadingTask() {
    return m_downloads.queryTopDownloadingTask();
}

ZVRDBAction::BookPtr ZVRDBAction::queryTopWaitingTask() {
    return m_downloads.queryTopWaitingTask();
}

ZVRDBAction::BookList ZVRDBAction::queryAllUnzipedBook() {
    return m_downloads.queryAllUnzipedBook();
}

// The state number is passed on as given, with no range check here.
bool ZVRDBAction::updateBookDownloadState(qint64 bookId, int state) {
    return m_downloads.updateBookDownloadState(bookId, state);
}

bool ZVRDBAction::updateBookSize(qint64 bookId, double size) {
    return m_downloads.updateBookSize(bookId, size);
}

bool ZVRDBAction::updateBookDownloadSize(qint64 bookId, double size) {
    return m_downloads.updateBookDownloadSize(bookId, size);
}

// The finished size is handed over together with the finish call, so both are written by one store
// call.
bool ZVRDBAction::updateBookDownloadFinish(qint64 bookId, double downloadSize) {
    return m_downloads.updateBookDownloadFinish(bookId, downloadSize);
}

// Local and server reading positions both go to m_readingStates.
bool ZVRDBAction::saveCurrentState(const ZVRCurrentBookState &state) {
    return m_readingStates.saveCurrentState(state);
}

std::shared_ptr<ZVRCurrentBookState> ZVRDBAction::queryBookState(qint64 bookId,
                                                                 const QString &accountId) {
    return m_readingStates.queryBookState(bookId, accountId);
}

// The record is handed over whole; which id it carries is up to the store.
bool ZVRDBAction::updateLocalBookState(const ZVRUpdateBook &position) {
    return m_readingStates.updateLocalBookState(position);
}

QList<std::shared_ptr<ZVRUpdateBook>> ZVRDBAction::queryBookByAccountId(const QString &accountId) {
    return m_readingStates.queryBookByAccountId(accountId);
}

bool ZVRDBAction::deleteBookStateByBookId(qint64 bookId) {
    return m_readingStates.deleteBookStateByBookId(bookId);
}

// The server position is stored through the same reading state store as the local one.
bool ZVRDBAction::saveServerBookState(const ZVRBookState &state) {
    return m_readingStates.saveServerBookState(state);
}

std::shared_ptr<ZVRUpdateBook> ZVRDBAction::queryServerBookStartByBookID(qint64 bookId,
                                                                         const QString &accountId) {
    return m_readingStates.queryServerBookStartByBookID(bookId, accountId);
}

// The book id is passed on as given, whether or not the store uses it.
bool ZVRDBAction::deleteServerBookStateByBookId(qint64 bookId) {
    return m_readingStates.deleteServerBookStateByBookId(bookId);
}

// Bookmark operations are served by m_bookmarks.
bool ZVRDBAction::saveBookmark(const ZVRBookMark &mark) {
    return m_bookmarks.saveBookmark(mark);
}

int ZVRDBAction::getMaxBookMark() {
    return m_bookmarks.getMaxBookMark();
}

// The account id comes first here, while queryBookmarkBy takes the paragraph id first; each is
// forwarded in its own order.
bool ZVRDBAction::deleteBookmarkByAccount(const QString &accountId, int paragraphId, qint64 bookId,
                                          int edition, int chapterId) {
    return m_bookmarks.deleteBookmarkByAccount(accountId, paragraphId, bookId, edition, chapterId);
}

// Deleting by id still hands over the book and account, so the store can match all three.
bool ZVRDBAction::deleteBookmarkById(int markId, qint64 bookId, const QString &accountId) {
    return m_bookmarks.deleteBookmarkById(markId, bookId, accountId);
}

ZVRDBAction::BookMarkList ZVRDBAction::queryBookmarkBy(int paragraphId, qint64 bookId,
                                                       const QString &accountId, int edition,
                                                       int chapterId) {
    return m_bookmarks.queryBookmarkBy(paragraphId, bookId, accountId, edition, chapterId);
}

ZVRDBAction::BookMarkList ZVRDBAction::queryBookmark(qint64 bookId, const QString &accountId,
                                                     int edition) {
    return m_bookmarks.queryBookmark(bookId, accountId, edition);
}

bool ZVRDBAction::deleteBookmarkByBookId(qint64 bookId) {
    return m_bookmarks.deleteBookmarkByBookId(bookId);
}

// Accounts are saved and read through m_accounts.
bool ZVRDBAction::saveAccount(const ZVRAccount &account) {
    return m_accounts.saveAccount(account);
}

std::shared_ptr<ZVRAccount> ZVRDBAction::queryAccountByAccountID(const QString &accountId) {
    return m_accounts.queryAccountByAccountID(accountId);
}

// Pagination cache entries are keyed by book id, font size and edition; the float font size is
// passed on without rounding.
bool ZVRDBAction::saveParseBook(const ZVRParseBook &header) {
    return m_paginationCache.saveParseBook(header);
}

std::shared_ptr<ZVRParseBook> ZVRDBAction::getParseBook(qint64 bookId, float fontSize,
                                                        int edition) {
    return m_paginationCache.getParseBook(bookId, fontSize, edition);
}

bool ZVRDBAction::updateParseBookFinished(const ZVRParseBook &header) {
    return m_paginationCache.updateParseBookFinished(header);
}

// The parse id ties a page row to its pagination header saved through saveParseBook.
bool ZVRDBAction::savePageInfo(const ZVRPage &page, int parseId) {
    return m_paginationCache.savePageInfo(page, parseId);
}

bool ZVRDBAction::isParseBookExist(qint64 bookId, float fontSize, int edition) {
    return m_paginationCache.isParseBookExist(bookId, fontSize, edition);
}

QList<std::shared_ptr<ZVRPage>> ZVRDBAction::getParsePageWithParseId(int parseId) {
    return m_paginationCache.getParsePageWithParseId(parseId);
}

// The tag store also answers translateWords.
bool ZVRDBAction::deleteAllTag() {
    return m_tags.deleteAllTag();
}

bool ZVRDBAction::saveTag(const ZVRTag &tag) {
    return m_tags.saveTag(tag);
}

QList<std::shared_ptr<ZVRTag>> ZVRDBAction::queryAllTag() {
    return m_tags.queryAllTag();
}

QString ZVRDBAction::translateWords(const QString &word) {
    return m_tags.translateWords(word);
}

// The notes API takes the account id as qint64, unlike the QString account ids of bookmarks,
// reading states and purchases.
ZVRDBAction::NoteList ZVRDBAction::selectNotesByBookID(qint64 bookId, qint64 accountId,
                                                       int chapterIndex, int language) {
    return m_notes.selectNotesByBookID(bookId, accountId, chapterIndex, language);
}

// Forwarded as is; any conversion of the chapter index is left to the note store.
ZVRDBAction::NoteList ZVRDBAction::selectWebNotesByBookID(qint64 bookId, qint64 accountId,
                                                          int chapterIndex, int language) {
    return m_notes.selectWebNotesByBookID(bookId, accountId, chapterIndex, language);
}

ZVRDBAction::NoteList ZVRDBAction::selectNotesByBookIDNoteStatus(qint64 bookId, qint64 accountId,
                                                                 int chapterIndex, int noteStatus) {
    return m_notes.selectNotesByBookIDNoteStatus(bookId, accountId, chapterIndex, noteStatus);
}

ZVRDBAction::NotePtr ZVRDBAction::selectNoteById(int noteId) {
    return m_notes.selectNoteById(noteId);
}

ZVRDBAction::NotePtr ZVRDBAction::selectHaveNoteServerIdNoteById(int noteId) {
    return m_notes.selectHaveNoteServerIdNoteById(noteId);
}

ZVRDBAction::NoteList ZVRDBAction::selectHaveDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return m_notes.selectHaveDeleteNoteWithBookId(bookId, accountId);
}

// Inserts, updates and deletes of notes all go to m_notes.
bool ZVRDBAction::insertNote(const ZVRNote &note) {
    return m_notes.insertNote(note);
}

bool ZVRDBAction::insertDeleteNote(const ZVRNote &note) {
    return m_notes.insertDeleteNote(note);
}

bool ZVRDBAction::updateNote(const ZVRNote &note) {
    return m_notes.updateNote(note);
}

bool ZVRDBAction::deleteNoteById(int noteId) {
    return m_notes.deleteNoteById(noteId);
}

bool ZVRDBAction::deleteNoteByServerId(int noteServerId) {
    return m_notes.deleteNoteByServerId(noteServerId);
}

// Clears the book's delete records for the account through the note store.
bool ZVRDBAction::deleteZVRDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return m_notes.deleteZVRDeleteNoteWithBookId(bookId, accountId);
}

bool ZVRDBAction::deleteNotesWithBookID(qint64 bookId, qint64 accountId) {
    return m_notes.deleteNotesWithBookID(bookId, accountId);
}

bool ZVRDBAction::deleteNote(const ZVRNote &note) {
    return m_notes.deleteNote(note);
}

// Pending purchases are served by m_purchases.
bool ZVRDBAction::insertPurchaseData(const ZVRPurchaseData &purchase) {
    return m_purchases.insertPurchaseData(purchase);
}

bool ZVRDBAction::updatePurchaseData(const ZVRPurchaseData &purchase) {
    return m_purchases.updatePurchaseData(purchase);
}

bool ZVRDBAction::deletePurchaseData(const ZVRPurchaseData &purchase) {
    return m_purchases.deletePurchaseData(purchase);
}

// The account id is passed on as given, so the store decides how it filters by account.
ZVRDBAction::PurchaseList ZVRDBAction::selectAllPurchaseData(const QString &accountId) {
    return m_purchases.selectAllPurchaseData(accountId);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithOrder(const QString &orderId,
                                                                   const QString &accountId) {
    return m_purchases.selectPurchaseDataWithOrder(orderId, accountId);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithProduct(const QString &productId,
                                                                     const QString &accountId) {
    return m_purchases.selectPurchaseDataWithProduct(productId, accountId);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithStatus(int status,
                                                                    const QString &accountId) {
    return m_purchases.selectPurchaseDataWithStatus(status, accountId);
}

// Takes no account and passes none, so the store's selection is not narrowed to one account.
ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithReceipt() {
    return m_purchases.selectPurchaseDataWithReceipt();
}
