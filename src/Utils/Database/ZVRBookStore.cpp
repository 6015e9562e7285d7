/*
 * Keeps the local book catalogue: ZVRBook rows, their prices in ZVRBookPrice keyed by the server
 * id as text, and shelf listings that left-join each book with one account's reading state from
 * ZVRBookState. Statements that must land together run inside db().runAsUnit. Saving a book also
 * writes its price, and deleting a book removes the price keyed by its server id.
 */
#include "Utils/Database/ZVRBookStore.h"

#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"

#include <QLocale>

using namespace zvrstore;

namespace {

// Apostrophes in English titles and authors are stored as the six characters \u0027.
QString escapeApostrophes(const QString &text) {
    QString t = text;
    return t.replace(QLatin1Char('\''), QStringLiteral("\\u0027"));
}

// Shortest text that reads back as the same double: 12.5 stays "12.5", 3.0 becomes "3".
QString priceText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A row of the shelf join (book columns plus the state's readSchedule). The server id and the
// type say what the device keeps of the book's payment (a tap on the shelf goes by it).
BookPtr readShelfBook(const Row &r) {
    // Fills only what the shelf shows; the progress goes into a new account record and the
    // download fields into a new download record, both attached to the book.
    auto book = std::make_shared<ZVRBook>();
    book->bookId = r.integer("bookID");
    book->bookServerId = r.integer("bookServerID");
    book->bookType = int(r.integer("bookType"));
    book->bookEnglishTitle = r.text("englishTitle");
    book->bookChineseTitle = r.text("title");
    book->bookChineseAuthor = r.text("author");
    book->bookSize = r.real("bookSize");
    auto account = std::make_shared<ZVRAccount>();
    account->readingProgress = float(r.real("readSchedule"));
    book->bookAccount = std::move(account);
    auto download = std::make_shared<ZVRBookDownload>();
    download->downloadState = int(r.integer("downloadState"));
    // createTime is the time saveBook last wrote for the book, shown here as its download time.
    download->downloadTime = r.text("createTime");
    download->downloadSize = r.real("downloadSize");
    book->bookDownload = std::move(download);
    return book;
}

// The shelf join: every book, left-joined with the reading state of one account.
const QString kShelfJoin =
    QStringLiteral("SELECT b.*, s.accountID AS accountID, s.lastReadTime AS lastReadTime, "
                   "s.readSchedule AS readSchedule FROM ZVRBook b LEFT JOIN ZVRBookState s "
                   "ON s.bookID = b.bookID AND s.accountID = ?");

} // namespace

// The price is written before the unit and its result is ignored, so it stays stored even when the
// book write fails.
bool ZVRBookStore::saveBook(const ZVRBook &book) {
    saveBookPrice(book);
    return db().runAsUnit([&] {
        // One value list serves both statements: its order matches the UPDATE's SET columns
        // followed by its WHERE, and the INSERT's column list, bookID last in each. Every save
        // sets downloadState to 1 and createTime to now, so saving a known book resets both.
        const QVariantList fields{book.bookServerId,
                                  book.bookType,
                                  1,
                                  now(),
                                  orEmpty(book.bookChineseTitle),
                                  orEmpty(book.bookChineseAuthor),
                                  escapeApostrophes(orEmpty(book.bookEnglishTitle)),
                                  escapeApostrophes(orEmpty(book.bookEnglishAuthor)),
                                  orEmpty(book.bookThumbnailURL),
                                  book.bookId};
        // A known bookID is updated in place; an unknown one gets a new row with the id given.
        if (exists(QStringLiteral("SELECT 1 FROM ZVRBook WHERE bookID = ? LIMIT 1"),
                   {book.bookId})) {
            return db().updateDB(
                QStringLiteral("UPDATE ZVRBook SET bookServerID = ?, bookType = ?, "
                               "downloadState = ?, createTime = ?, title = ?, author = ?, "
                               "englishTitle = ?, englishAuthor = ?, bookThumbnailURL = ? "
                               "WHERE bookID = ?"),
                fields);
        }
        return db().updateDB(
            QStringLiteral("INSERT INTO ZVRBook (bookServerID, bookType, downloadState, "
                           "createTime, title, author, englishTitle, englishAuthor, "
                           "bookThumbnailURL, bookID) VALUES (?,?,?,?,?,?,?,?,?,?)"),
            fields);
    });
}

// The cast orders ids as numbers: with ids stored as text "9" and "10", a text order would put "9"
// first, the cast puts 10 first. An empty table leaves 0.
qint64 ZVRBookStore::getMaxBookID() {
    qint64 maxId = 0;
    db().queryEach(
        QStringLiteral("SELECT bookID FROM ZVRBook ORDER BY CAST(bookID AS INTEGER) DESC LIMIT 1"),
        {}, [&](const Row &r) { maxId = r.integer("bookID"); });
    return maxId;
}

BookPtr ZVRBookStore::queryBookByID(qint64 bookId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE bookID = ?"), {bookId},
                      readFullBook);
}

// Matches any book type; the query has no order, so when several rows share the server id nothing
// fixes which one comes back.
BookPtr ZVRBookStore::queryBookByServerID(qint64 bookServerId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE bookServerID = ?"),
                      {bookServerId}, readFullBook);
}

// Adds the type to the match, so rows of another type with the same server id are skipped.
BookPtr ZVRBookStore::queryBookByServerID(qint64 bookServerId, int bookType) {
    return queryFirst(
        QStringLiteral("SELECT * FROM ZVRBook WHERE bookServerID = ? AND bookType = ?"),
        {bookServerId, bookType}, readFullBook);
}

// The server id is read before the row goes, because the price row is keyed by it rather than by
// the local id.
bool ZVRBookStore::deleteBookByID(qint64 bookId) {
    bool deleted = false;
    db().runAsUnit([&] {
        qint64 serverId = 0;
        db().queryEach(QStringLiteral("SELECT bookServerID FROM ZVRBook WHERE bookID = ?"),
                       {bookId}, [&](const Row &r) { serverId = r.integer("bookServerID"); });
        deleted = db().updateDB(QStringLiteral("DELETE FROM ZVRBook WHERE bookID = ?"), {bookId});
        // The price is removed only after the book's delete reports success; the price delete's
        // own result is not returned.
        if (deleted)
            deleteBookPriceInfo(serverId);
        return deleted;
    });
    return deleted;
}

// Counts the rows of the shelf join for the signed-in account: one per book, more for a book with
// several state rows of that account.
int ZVRBookStore::queryBooks() {
    int count = 0;
    db().queryEach(QStringLiteral("SELECT COUNT(*) AS n FROM (") + kShelfJoin + QStringLiteral(")"),
                   {signedInAccount()}, [&](const Row &r) { count = int(r.integer("n")); });
    return count;
}

// A count below 1 gives an empty list at once.
BookList ZVRBookStore::queryBooks(int /*first*/, int count) {
    BookList books;
    if (count < 1)
        return books;
    const QString account = signedInAccount();
    // The queries share one unit, so the top book and the rest are read from the same state of the
    // tables.
    db().runAsUnit([&] {
        // The most recently read downloaded book (or whichever book the order puts first).
        BookPtr top;
        qint64 topId = 0;
        // downloadState = 4 sits in the join condition, not in a WHERE, so it only decides which
        // books get their state joined; every book still takes part. SQLite sorts nulls last in a
        // descending order, so a downloaded book with a read time comes first whenever one exists.
        db().queryEach(
            QStringLiteral("SELECT b.*, s.accountID AS accountID, s.lastReadTime AS lastReadTime, "
                           "s.readSchedule AS readSchedule FROM ZVRBook b LEFT JOIN ZVRBookState s "
                           "ON s.bookID = b.bookID AND s.accountID = ? AND b.downloadState = 4 "
                           "ORDER BY s.lastReadTime DESC, s.lastOprationTime DESC LIMIT 1"),
            {account}, [&](const Row &r) {
                top = readShelfBook(r);
                topId = r.integer("bookID");
            });
        const auto append = [&](const Row &r) { books.append(readShelfBook(r)); };
        // The top book leads and is left out of the rest by id; the rest follow by last operation,
        // ties and books without state in rowid order, limited to count - 1. With count 10: the
        // top book and up to 9 others.
        if (top) {
            books.append(top);
            db().queryEach(kShelfJoin +
                               QStringLiteral(" WHERE b.bookID <> ? "
                                              "ORDER BY s.lastOprationTime DESC, b.rowid LIMIT ?"),
                           {account, topId, count - 1}, append);
        } else {
            db().queryEach(QStringLiteral("SELECT b.*, s.accountID AS accountID, "
                                          "s.lastReadTime AS lastReadTime, "
                                          "s.readSchedule AS readSchedule FROM ZVRBook b "
                                          "LEFT JOIN ZVRBookState s ON s.bookID = b.bookID "
                                          "WHERE b.bookID = 0"),
                           {}, append);
            db().queryEach(kShelfJoin +
                               QStringLiteral(" ORDER BY s.lastOprationTime DESC, b.rowid LIMIT ?"),
                           {account, count - 1}, append);
        }
        return true;
    });
    return books;
}

// Unlike the shelf join, this joins the state rows of every account, not only the signed-in one,
// so a book read under several accounts matches several rows.
BookPtr ZVRBookStore::queryBookStateByBookID(qint64 bookId) {
    return queryFirst(QStringLiteral("SELECT b.*, s.accountID AS accountID, "
                                     "s.lastReadTime AS lastReadTime, "
                                     "s.readSchedule AS readSchedule FROM ZVRBook b "
                                     "LEFT JOIN ZVRBookState s ON s.bookID = b.bookID "
                                     "WHERE b.bookID = ?"),
                      {bookId}, readShelfBook);
}

// Sets the cover address to an empty string, whatever it held, which also drops the book out of
// queryBooksSetCover.
bool ZVRBookStore::updateBookThumbnailURL(qint64 bookId) {
    return db().updateDB(
        QStringLiteral("UPDATE ZVRBook SET bookThumbnailURL = '' WHERE bookID = ?"), {bookId});
}

// Books whose cover address starts with http; SQLite's LIKE ignores ASCII case, so "HTTP" matches
// too.
BookList ZVRBookStore::queryBooksSetCover() {
    return queryList(QStringLiteral("SELECT * FROM ZVRBook WHERE bookThumbnailURL LIKE 'http%'"),
                     {}, readFullBook);
}

// The key is the server id as text and each price is stored as shortest text: server id 1024 and a
// price of 18.0 go in as "1024" and "18". getBookPrice and deleteBookPriceInfo build the key the
// same way with QString::number.
bool ZVRBookStore::saveBookPrice(const ZVRBook &book) {
    return db().updateDB(
        QStringLiteral("INSERT OR REPLACE INTO ZVRBookPrice (BookId, PriceRMB, PriceUSD, "
                       "DiscountType, DiscountPriceRMB, DiscountPriceUSD) VALUES (?,?,?,?,?,?)"),
        {QString::number(book.bookServerId), priceText(book.bookPriceRMB),
         priceText(book.bookPriceUSD), book.discountType, priceText(book.discountPriceRMB),
         priceText(book.discountPriceUSD)});
}

BookPtr ZVRBookStore::getBookPrice(const ZVRBook &book) {
    // Works on a copy, so the given book is untouched; without a price row the copy keeps the
    // book's own prices.
    BookPtr copy = book.copy();
    db().queryEach(QStringLiteral("SELECT * FROM ZVRBookPrice WHERE BookId = ?"),
                   {QString::number(book.bookServerId)}, [&](const Row &r) {
                       copy->bookPriceRMB = r.real("PriceRMB");
                       copy->bookPriceUSD = r.real("PriceUSD");
                       copy->discountType = int(r.integer("DiscountType"));
                       copy->discountPriceRMB = r.real("DiscountPriceRMB");
                       copy->discountPriceUSD = r.real("DiscountPriceUSD");
                   });
    return copy;
}

// Builds the key as saveBookPrice does, the server id as text.
bool ZVRBookStore::deleteBookPriceInfo(qint64 bookServerId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookPrice WHERE BookId = ?"),
                         {QString::number(bookServerId)});
}

// The same write as a save, so updating the price of a book without a price row inserts one.
bool ZVRBookStore::updateBookPrice(const ZVRBook &book) {
    return saveBookPrice(book);
}
