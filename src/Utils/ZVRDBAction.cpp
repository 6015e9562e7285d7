#include "Utils/ZVRDBAction.h"

#include "Models/Requests/ZVRBookState.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParseBook.h"
#include "Models/ZVRPurchaseData.h"
#include "Models/ZVRTag.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRSharedValues.h"

#include <QDateTime>
#include <QLocale>
#include <QMutex>

namespace {
QMutex g_instanceMutex;
std::unique_ptr<ZVRDBAction> g_instance;

using Row = ZVRDataBase::RowView;

ZVRDataBase &db() {
    return ZVRDataBase::share();
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString signedInAccount() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
}

// Apostrophes in English titles and authors are stored as the six characters \u0027.
QString escapeApostrophes(const QString &text) {
    QString t = text;
    return t.replace(QLatin1Char('\''), QStringLiteral("\\u0027"));
}

QString priceText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// ---- Row readers ----

// A plain row of ZVRBook.
ZVRDBAction::BookPtr readFullBook(const Row &r) {
    auto book = std::make_shared<ZVRBook>();
    book->bookId = r.integer("bookID");
    book->bookServerId = r.integer("bookServerID");
    book->bookType = int(r.integer("bookType"));
    book->bookChineseTitle = r.text("title");
    book->bookChineseAuthor = r.text("author");
    book->bookEnglishTitle = r.text("englishTitle");
    book->bookEnglishAuthor = r.text("englishAuthor");
    book->bookSize = r.real("bookSize");
    book->bookThumbnailURL = r.text("bookThumbnailURL");
    auto download = std::make_shared<ZVRBookDownload>();
    download->downloadState = int(r.integer("downloadState"));
    download->downloadSize = r.real("downloadSize");
    download->downloadTime = r.text("createTime");
    book->bookDownload = std::move(download);
    return book;
}

// A row of the shelf join (book columns plus the state's readSchedule).
ZVRDBAction::BookPtr readShelfBook(const Row &r) {
    auto book = std::make_shared<ZVRBook>();
    book->bookId = r.integer("bookID");
    book->bookEnglishTitle = r.text("englishTitle");
    book->bookChineseTitle = r.text("title");
    book->bookChineseAuthor = r.text("author");
    book->bookSize = r.real("bookSize");
    auto account = std::make_shared<ZVRAccount>();
    account->readingProgress = float(r.real("readSchedule"));
    book->bookAccount = std::move(account);
    auto download = std::make_shared<ZVRBookDownload>();
    download->downloadState = int(r.integer("downloadState"));
    download->downloadTime = r.text("createTime");
    download->downloadSize = r.real("downloadSize");
    book->bookDownload = std::move(download);
    return book;
}

std::shared_ptr<ZVRBookMark> readBookMark(const Row &r) {
    auto mark = std::make_shared<ZVRBookMark>();
    mark->accountId = r.text("accountID");
    mark->markId = int(r.integer("bookMarkID"));
    mark->markPosition = float(r.real("location"));
    mark->chapterId = int(r.integer("ChapterID"));
    mark->log = r.text("log");
    mark->paragraphId = int(r.integer("paragraphID"));
    mark->lineNumber = int(r.integer("lineNumber"));
    mark->markTime = r.text("createTime");
    mark->edition = int(r.integer("edition"));
    mark->paragraphOffset = float(r.real("paragraphOffset"));
    return mark;
}

std::shared_ptr<ZVRAccount> readAccount(const Row &r) {
    auto account = std::make_shared<ZVRAccount>();
    account->accountID = r.text("accountID");
    account->fontSize = int(r.integer("fontSize"));
    account->brightness = float(r.real("brightness"));
    account->nightMode = int(r.integer("nightMode"));
    return account;
}

std::shared_ptr<ZVRParseBook> readParseBook(const Row &r) {
    auto header = std::make_shared<ZVRParseBook>();
    header->parseId = int(r.integer("parseID"));
    header->bookId = r.integer("bookID");
    header->fontSize = float(r.real("fontSize"));
    header->epubEdition = int(r.integer("epubEdition"));
    header->isSaveFinished = int(r.integer("isSaveFinished"));
    return header;
}

// Note rows. The plain reader fills noteServerID only for rows changed since the last sync
// (NoteStatus 2); the other reader always fills it.
ZVRDBAction::NotePtr readNote(const Row &r, bool alwaysServerId) {
    auto note = std::make_shared<ZVRNote>();
    note->noteID = int(r.integer("NoteID"));
    note->bookID = r.integer("BookID");
    note->accountID = r.integer("AccountID");
    note->chapterID = r.integer("ChapterID");
    note->chapterIndex = int(r.integer("ChapterIndex"));
    note->startParagraphId = r.integer("StartParagraphID");
    note->endParagraphId = r.integer("EndParagraphID");
    note->selectString = r.text("SelectString");
    note->noteContent = r.text("NoteContent");
    note->modifyTime = r.text("ModifyTime");
    note->startOffset = int(r.integer("StartOffset"));
    note->endOffset = int(r.integer("EndOffset"));
    note->language = int(r.integer("LanguageType"));
    note->noteStatus = int(r.integer("NoteStatus"));
    if (alwaysServerId || note->noteStatus == 2)
        note->noteServerID = int(r.integer("NoteServerId"));
    else
        note->noteServerID = 0;
    return note;
}

std::shared_ptr<ZVRPurchaseData> readPurchase(const Row &r) {
    auto p = std::make_shared<ZVRPurchaseData>();
    p->purchaseDataId = r.integer("PurchaseDataId");
    p->orderId = r.text("OrderId");
    p->receiptData = r.text("Receipt");
    p->status = int(r.integer("Status"));
    p->productId = r.text("ProductId");
    return p;
}

template <typename Reader>
auto queryList(const QString &sql, const QVariantList &values, Reader reader) {
    QList<decltype(reader(std::declval<const Row &>()))> list;
    db().queryEach(sql, values, [&](const Row &r) { list.append(reader(r)); });
    return list;
}

template <typename Reader>
auto queryFirst(const QString &sql, const QVariantList &values, Reader reader) {
    decltype(reader(std::declval<const Row &>())) first;
    bool seen = false;
    db().queryEach(sql, values, [&](const Row &r) {
        if (!seen)
            first = reader(r);
        seen = true;
    });
    return first;
}

template <typename Reader>
auto queryLast(const QString &sql, const QVariantList &values, Reader reader) {
    decltype(reader(std::declval<const Row &>())) last;
    db().queryEach(sql, values, [&](const Row &r) { last = reader(r); });
    return last;
}

bool exists(const QString &sql, const QVariantList &values) {
    bool found = false;
    db().queryEach(sql, values, [&](const Row &) { found = true; });
    return found;
}

bool hasColumn(const QString &table, const QString &column) {
    bool found = false;
    db().queryEach(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table},
                   [&](const Row &r) {
                       if (r.text("name").compare(column, Qt::CaseInsensitive) == 0)
                           found = true;
                   });
    return found;
}

// The shelf join: every book, left-joined with the reading state of one account.
const QString kShelfJoin =
    QStringLiteral("SELECT b.*, s.accountID AS accountID, s.lastReadTime AS lastReadTime, "
                   "s.readSchedule AS readSchedule FROM ZVRBook b LEFT JOIN ZVRBookState s "
                   "ON s.bookID = b.bookID AND s.accountID = ?");

const QString kNoteColumns = QStringLiteral(
    "BookID, AccountID, ChapterID, StartParagraphID, SelectString, NoteContent, ModifyTime, "
    "StartOffset, EndOffset, EndParagraphID, ChapterIndex, LanguageType, NoteStatus, "
    "NoteServerId");

QVariantList noteValues(const ZVRNote &n) {
    return {n.bookID,       n.accountID,  n.chapterID,   n.startParagraphId, n.selectString,
            n.noteContent,  n.modifyTime, n.startOffset, n.endOffset,        n.endParagraphId,
            n.chapterIndex, n.language,   n.noteStatus,  n.noteServerID};
}

bool insertNoteInto(const QString &table, const ZVRNote &n) {
    if (n.bookID == -1 || n.accountID == -1 || n.chapterID == -1 || n.startParagraphId == -1)
        return false;
    return db().updateDB(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                             .arg(table, kNoteColumns),
                         noteValues(n));
}

// The selection filter of the note queries: -1 means "any".
struct NoteFilter {
    QStringList conditions;
    QVariantList values;
    void add(const QString &condition, const QVariant &value = QVariant()) {
        conditions << condition;
        if (value.isValid())
            values << value;
    }
    QString where() const {
        return conditions.isEmpty()
                   ? QString()
                   : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
};

NoteFilter bookAndAccountFilter(qint64 bookId, qint64 accountId) {
    NoteFilter f;
    if (bookId != -1)
        f.add(QStringLiteral("BookID = ?"), bookId);
    if (accountId != -1)
        f.add(QStringLiteral("AccountID = ?"), accountId);
    return f;
}

// Which pending-purchase rows a purchase stands for: its order AND its account, and, for a
// purchase without an order id, its product too.
NoteFilter purchaseFilter(const ZVRPurchaseData &p) {
    NoteFilter f;
    f.add(QStringLiteral("OrderId = ?"), p.orderId.isNull() ? QStringLiteral("") : p.orderId);
    f.add(QStringLiteral("AccountId = ?"), p.accountId.isNull() ? QStringLiteral("") : p.accountId);
    if (p.orderId.isEmpty())
        f.add(QStringLiteral("IFNULL(ProductId, '') = ?"),
              p.productId.isNull() ? QStringLiteral("") : p.productId);
    return f;
}

QString orEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

ZVRDBAction &ZVRDBAction::sharedDBAction() {
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        g_instance.reset(new ZVRDBAction());
    return *g_instance;
}

void ZVRDBAction::reset() {
    QMutexLocker lock(&g_instanceMutex);
    g_instance.reset();
}

// ---- Schema upgrade ----

void ZVRDBAction::startMergeData() {
    ZVRDataBase &d = db();
    if (!hasColumn(QStringLiteral("ZVRBookState"), QStringLiteral("paragraphSchedule")))
        d.updateDB(QStringLiteral("ALTER TABLE ZVRBookState ADD COLUMN paragraphSchedule double"));
    if (!hasColumn(QStringLiteral("ZVRBookMark"), QStringLiteral("paragraphOffset")))
        d.updateDB(QStringLiteral("ALTER TABLE ZVRBookMark ADD COLUMN paragraphOffset double"));
    const QString noteColumns = QStringLiteral(
        "(NoteID integer NOT NULL PRIMARY KEY AUTOINCREMENT, BookID varchar NOT NULL, "
        "AccountID varchar NOT NULL, ChapterID varchar, ChapterIndex integer, "
        "StartParagraphID varchar, EndParagraphID varchar, SelectString varchar, "
        "NoteContent varchar, ModifyTime varchar, StartOffset integer, EndOffset integer, "
        "LanguageType integer, NoteStatus integer, NoteServerId integer)");
    d.updateDB(QStringLiteral("CREATE TABLE IF NOT EXISTS ZVRNote ") + noteColumns);
    d.updateDB(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ZVRPURCHASEDATA (PurchaseDataId integer NOT NULL PRIMARY KEY "
        "AUTOINCREMENT, OrderId varchar NOT NULL, Receipt varchar, Status integer, "
        "AccountId varchar NOT NULL, ProductId varchar)"));
    d.updateDB(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ZVRBookPrice (BookId varchar NOT NULL UNIQUE, PriceRMB "
        "varchar, PriceUSD varchar, DiscountType integer, DiscountPriceRMB varchar, "
        "DiscountPriceUSD varchar)"));
    d.updateDB(QStringLiteral("CREATE TABLE IF NOT EXISTS ZVRDeleteNote ") + noteColumns);
}

// ---- Books ----

bool ZVRDBAction::saveBook(const ZVRBook &book) {
    saveBookPrice(book);
    return db().runAsUnit([&] {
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

qint64 ZVRDBAction::getMaxBookID() {
    qint64 maxId = 0;
    db().queryEach(
        QStringLiteral("SELECT bookID FROM ZVRBook ORDER BY CAST(bookID AS INTEGER) DESC LIMIT 1"),
        {}, [&](const Row &r) { maxId = r.integer("bookID"); });
    return maxId;
}

ZVRDBAction::BookPtr ZVRDBAction::queryBookByID(qint64 bookId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE bookID = ?"), {bookId},
                      readFullBook);
}

ZVRDBAction::BookPtr ZVRDBAction::queryBookByServerID(qint64 bookServerId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE bookServerID = ?"),
                      {bookServerId}, readFullBook);
}

ZVRDBAction::BookPtr ZVRDBAction::queryBookByServerID(qint64 bookServerId, int bookType) {
    return queryFirst(
        QStringLiteral("SELECT * FROM ZVRBook WHERE bookServerID = ? AND bookType = ?"),
        {bookServerId, bookType}, readFullBook);
}

bool ZVRDBAction::deleteBookByID(qint64 bookId) {
    bool deleted = false;
    db().runAsUnit([&] {
        qint64 serverId = 0;
        db().queryEach(QStringLiteral("SELECT bookServerID FROM ZVRBook WHERE bookID = ?"),
                       {bookId}, [&](const Row &r) { serverId = r.integer("bookServerID"); });
        deleted = db().updateDB(QStringLiteral("DELETE FROM ZVRBook WHERE bookID = ?"), {bookId});
        if (deleted)
            deleteBookPriceInfo(serverId);
        return deleted;
    });
    return deleted;
}

int ZVRDBAction::queryBooks() {
    int count = 0;
    db().queryEach(QStringLiteral("SELECT COUNT(*) AS n FROM (") + kShelfJoin + QStringLiteral(")"),
                   {signedInAccount()}, [&](const Row &r) { count = int(r.integer("n")); });
    return count;
}

ZVRDBAction::BookList ZVRDBAction::queryBooks(int /*first*/, int count) {
    BookList books;
    if (count < 1)
        return books;
    const QString account = signedInAccount();
    db().runAsUnit([&] {
        // The most recently read downloaded book (or whichever book the order puts first).
        BookPtr top;
        qint64 topId = 0;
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

ZVRDBAction::BookPtr ZVRDBAction::queryBookStateByBookID(qint64 bookId) {
    return queryFirst(QStringLiteral("SELECT b.*, s.accountID AS accountID, "
                                     "s.lastReadTime AS lastReadTime, "
                                     "s.readSchedule AS readSchedule FROM ZVRBook b "
                                     "LEFT JOIN ZVRBookState s ON s.bookID = b.bookID "
                                     "WHERE b.bookID = ?"),
                      {bookId}, readShelfBook);
}

bool ZVRDBAction::updateBookThumbnailURL(qint64 bookId) {
    return db().updateDB(
        QStringLiteral("UPDATE ZVRBook SET bookThumbnailURL = '' WHERE bookID = ?"), {bookId});
}

ZVRDBAction::BookList ZVRDBAction::queryBooksSetCover() {
    return queryList(QStringLiteral("SELECT * FROM ZVRBook WHERE bookThumbnailURL LIKE 'http%'"),
                     {}, readFullBook);
}

// ---- Download states ----

ZVRDBAction::BookPtr ZVRDBAction::queryTopDownloadingTask() {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 2 "
                                     "ORDER BY time(createTime) ASC, rowid ASC LIMIT 1"),
                      {}, readFullBook);
}

ZVRDBAction::BookPtr ZVRDBAction::queryTopWaitingTask() {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 1 "
                                     "ORDER BY time(createTime) ASC, rowid ASC LIMIT 1"),
                      {}, readFullBook);
}

ZVRDBAction::BookList ZVRDBAction::queryAllUnzipedBook() {
    return queryList(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 4 "
                                    "ORDER BY time(createTime) ASC, rowid ASC"),
                     {}, readFullBook);
}

bool ZVRDBAction::updateBookDownloadState(qint64 bookId, int state) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadState = ? WHERE bookID = ?"),
                         {state, bookId});
}

bool ZVRDBAction::updateBookSize(qint64 bookId, double size) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET bookSize = ? WHERE bookID = ?"),
                         {size, bookId});
}

bool ZVRDBAction::updateBookDownloadSize(qint64 bookId, double size) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadSize = ? WHERE bookID = ?"),
                         {size, bookId});
}

bool ZVRDBAction::updateBookDownloadFinish(qint64 bookId, double downloadSize) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadSize = ?, downloadState = 4, "
                                        "downloadTime = ? WHERE bookID = ?"),
                         {downloadSize, now(), bookId});
}

// ---- Prices ----

bool ZVRDBAction::saveBookPrice(const ZVRBook &book) {
    return db().updateDB(
        QStringLiteral("INSERT OR REPLACE INTO ZVRBookPrice (BookId, PriceRMB, PriceUSD, "
                       "DiscountType, DiscountPriceRMB, DiscountPriceUSD) VALUES (?,?,?,?,?,?)"),
        {QString::number(book.bookServerId), priceText(book.bookPriceRMB),
         priceText(book.bookPriceUSD), book.discountType, priceText(book.discountPriceRMB),
         priceText(book.discountPriceUSD)});
}

ZVRDBAction::BookPtr ZVRDBAction::getBookPrice(const ZVRBook &book) {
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

bool ZVRDBAction::deleteBookPriceInfo(qint64 bookServerId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookPrice WHERE BookId = ?"),
                         {QString::number(bookServerId)});
}

bool ZVRDBAction::updateBookPrice(const ZVRBook &book) {
    return saveBookPrice(book);
}

// ---- Local reading positions ----

bool ZVRDBAction::saveCurrentState(const ZVRCurrentBookState &s) {
    const QString account = orEmpty(s.accountId);
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRBookState WHERE accountID = ? AND bookID = ? "
                                  "LIMIT 1"),
                   {account, s.bookId})) {
            return db().updateDB(
                QStringLiteral("UPDATE ZVRBookState SET lastReadTime = ?, readSchedule = ?, "
                               "lastReadEdition = ?, lastReadParagraphID = ?, "
                               "lastReadChapterID = ?, lineNumber = ?, pageNumber = ?, "
                               "changeTimes = ?, lastOprationTime = ?, serverBookId = ?, "
                               "paragraphSchedule = ? WHERE accountID = ? AND bookID = ?"),
                {orEmpty(s.lastReadTime), double(s.readSchedule), s.languageType, s.paragraphNo,
                 s.chapterNo, s.lineNo, s.pageNumber, s.changeTimes, orEmpty(s.lastOprationTime),
                 s.serverBookId, double(s.paragraphSchedule), account, s.bookId});
        }
        return db().updateDB(
            QStringLiteral("INSERT INTO ZVRBookState (bookID, accountID, readSchedule, "
                           "lastReadEdition, lastReadParagraphID, lastReadChapterID, lineNumber, "
                           "pageNumber, changeTimes, lastOprationTime, serverBookId, "
                           "paragraphSchedule) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
            {s.bookId, account, double(s.readSchedule), s.languageType, s.paragraphNo, s.chapterNo,
             s.lineNo, s.pageNumber, s.changeTimes, orEmpty(s.lastOprationTime), s.serverBookId,
             double(s.paragraphSchedule)});
    });
}

std::shared_ptr<ZVRCurrentBookState> ZVRDBAction::queryBookState(qint64 bookId,
                                                                 const QString &accountId) {
    return queryLast(
        QStringLiteral("SELECT * FROM ZVRBookState WHERE bookID = ? AND accountID = ?"),
        {bookId, orEmpty(accountId)}, [&](const Row &r) {
            auto s = std::make_shared<ZVRCurrentBookState>();
            s->bookId = bookId;
            s->accountId = accountId;
            s->chapterNo = int(r.integer("lastReadChapterID"));
            s->paragraphNo = int(r.integer("lastReadParagraphID"));
            s->readSchedule = float(r.real("readSchedule"));
            s->languageType = int(r.integer("lastReadEdition"));
            s->lastReadTime = r.text("lastReadTime");
            s->lineNo = int(r.integer("lineNumber"));
            s->pageNumber = int(r.integer("pageNumber"));
            s->changeTimes = int(r.integer("changeTimes"));
            s->lastOprationTime = r.text("lastOprationTime");
            s->paragraphSchedule = float(r.real("paragraphSchedule"));
            return s;
        });
}

bool ZVRDBAction::updateLocalBookState(const ZVRUpdateBook &p) {
    const QString account = orEmpty(p.accountId);
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRBookState WHERE accountID = ? AND bookID = ? "
                                  "LIMIT 1"),
                   {account, p.bookId})) {
            return db().updateDB(
                QStringLiteral("UPDATE ZVRBookState SET readSchedule = ?, lastReadParagraphID = ?, "
                               "lastReadChapterID = ?, pageNumber = -1, changeTimes = -1 "
                               "WHERE accountID = ? AND bookID = ?"),
                {p.readShedule, p.paragraphNo, p.chapterNo, account, p.bookId});
        }
        return db().updateDB(
            QStringLiteral("INSERT INTO ZVRBookState (bookID, accountID, readSchedule, "
                           "lastReadParagraphID, lastReadChapterID, changeTimes) "
                           "VALUES (?,?,?,?,?,-1)"),
            {p.bookId, account, p.readShedule, p.paragraphNo, p.chapterNo});
    });
}

QList<std::shared_ptr<ZVRUpdateBook>> ZVRDBAction::queryBookByAccountId(const QString &accountId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRBookState WHERE accountID = ? AND "
                                    "lastReadEdition > 0"),
                     {orEmpty(accountId)}, [](const Row &r) {
                         auto u = ZVRUpdateBook::init();
                         u->bookId = r.integer("serverBookId");
                         u->chapterNo = int(r.integer("lastReadChapterID"));
                         u->paragraphNo = int(r.integer("lastReadParagraphID"));
                         u->languageType = int(r.integer("lastReadEdition"));
                         u->readShedule = r.real("readSchedule");
                         u->timestamp = r.text("lastOprationTime");
                         return u;
                     });
}

bool ZVRDBAction::deleteBookStateByBookId(qint64 bookId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookState WHERE bookID = ?"), {bookId});
}

// ---- Server reading positions ----

bool ZVRDBAction::saveServerBookState(const ZVRBookState &state) {
    const QString account = orEmpty(signedInAccount());
    const qint64 serverId = state.book ? state.book->bookServerId : 0;
    const QVariantList fields{state.paragraphNo,
                              now(),
                              state.isBuy ? 1 : 0,
                              double(state.readSchedule),
                              state.chapterNo,
                              orEmpty(state.timestamp),
                              serverId,
                              account};
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRServerBookState WHERE bookServerID = ? AND "
                                  "accountID = ? LIMIT 1"),
                   {serverId, account})) {
            return db().updateDB(
                QStringLiteral("UPDATE ZVRServerBookState SET paragraphID = ?, syncTime = ?, "
                               "state = ?, readSchedule = ?, chapterID = ?, serverReadTime = ? "
                               "WHERE bookServerID = ? AND accountID = ?"),
                fields);
        }
        return db().updateDB(
            QStringLiteral("INSERT INTO ZVRServerBookState (paragraphID, syncTime, state, "
                           "readSchedule, chapterID, serverReadTime, bookServerID, accountID) "
                           "VALUES (?,?,?,?,?,?,?,?)"),
            fields);
    });
}

std::shared_ptr<ZVRUpdateBook> ZVRDBAction::queryServerBookStartByBookID(qint64 bookId,
                                                                         const QString &accountId) {
    std::shared_ptr<ZVRUpdateBook> found;
    bool seen = false;
    db().queryEach(QStringLiteral("SELECT * FROM ZVRServerBookState WHERE accountID = ? AND "
                                  "bookServerID = (SELECT bookServerID FROM ZVRBook "
                                  "WHERE bookID = ? LIMIT 1)"),
                   {orEmpty(accountId), bookId}, [&](const Row &r) {
                       if (seen)
                           return;
                       seen = true;
                       if (!r.has("readSchedule") || r.text("readSchedule").isEmpty())
                           return;
                       found = ZVRUpdateBook::init();
                       found->readShedule = r.real("readSchedule");
                       found->chapterNo = int(r.integer("chapterID"));
                       found->paragraphNo = int(r.integer("paragraphID"));
                       found->timestamp = r.text("serverReadTime");
                       found->accountId = accountId;
                       found->bookId = bookId;
                   });
    return found;
}

bool ZVRDBAction::deleteServerBookStateByBookId(qint64 /*bookId*/) {
    return db().updateDB(
        QStringLiteral("DELETE FROM ZVRServerBookState WHERE NOT EXISTS (SELECT 1 FROM ZVRBook b "
                       "WHERE b.bookServerID = ZVRServerBookState.bookServerID)"));
}

// ---- Bookmarks ----

bool ZVRDBAction::saveBookmark(const ZVRBookMark &m) {
    return db().updateDB(
        QStringLiteral("INSERT INTO ZVRBookMark (bookMarkID, bookID, accountID, location, "
                       "createTime, paragraphID, edition, log, ChapterID, lineNumber, "
                       "paragraphOffset) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
        {m.markId, m.bookServerId, orEmpty(m.accountId), double(m.markPosition), now(),
         m.paragraphId, m.edition, orEmpty(m.log), m.chapterId, m.lineNumber,
         double(m.paragraphOffset)});
}

int ZVRDBAction::getMaxBookMark() {
    int maxId = 0;
    db().queryEach(QStringLiteral("SELECT bookMarkID FROM ZVRBookMark "
                                  "ORDER BY CAST(bookMarkID AS INTEGER) DESC LIMIT 1"),
                   {}, [&](const Row &r) { maxId = int(r.integer("bookMarkID")); });
    return maxId;
}

bool ZVRDBAction::deleteBookmarkByAccount(const QString &accountId, int paragraphId, qint64 bookId,
                                          int edition) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE accountID = ? AND "
                                        "paragraphID = ? AND bookID = ? AND edition = ?"),
                         {orEmpty(accountId), paragraphId, bookId, edition});
}

bool ZVRDBAction::deleteBookmarkById(int markId, qint64 bookId, const QString &accountId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE bookMarkID = ? AND "
                                        "bookID = ? AND accountID = ?"),
                         {markId, bookId, orEmpty(accountId)});
}

ZVRDBAction::BookMarkList ZVRDBAction::queryBookmarkBy(int paragraphId, qint64 bookId,
                                                       const QString &accountId, int edition) {
    return queryList(QStringLiteral("SELECT * FROM ZVRBookMark WHERE paragraphID = ? AND "
                                    "bookID = ? AND accountID = ? AND edition = ?"),
                     {paragraphId, bookId, orEmpty(accountId), edition}, readBookMark);
}

ZVRDBAction::BookMarkList ZVRDBAction::queryBookmark(qint64 bookId, const QString &accountId,
                                                     int edition) {
    return queryList(QStringLiteral("SELECT * FROM ZVRBookMark WHERE bookID = ? AND "
                                    "accountID = ? AND edition = ?"),
                     {bookId, orEmpty(accountId), edition}, readBookMark);
}

bool ZVRDBAction::deleteBookmarkByBookId(qint64 bookId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE bookID = ?"), {bookId});
}

// ---- Accounts ----

bool ZVRDBAction::saveAccount(const ZVRAccount &a) {
    return db().updateDB(QStringLiteral("INSERT OR REPLACE INTO ZVRAccount (accountID, fontSize, "
                                        "brightness, nightMode) VALUES (?,?,?,?)"),
                         {orEmpty(a.accountID), a.fontSize, double(a.brightness), a.nightMode});
}

std::shared_ptr<ZVRAccount> ZVRDBAction::queryAccountByAccountID(const QString &accountId) {
    // A row without a font size counts as no row.
    return queryFirst(QStringLiteral("SELECT * FROM ZVRAccount WHERE accountID = ? AND "
                                     "fontSize IS NOT NULL AND fontSize <> ''"),
                      {orEmpty(accountId)}, readAccount);
}

// ---- Pagination cache ----

bool ZVRDBAction::saveParseBook(const ZVRParseBook &h) {
    return db().updateDB(
        QStringLiteral("INSERT INTO ZVRParseBook (parseID, bookID, epubEdition, "
                       "fontSize, isSaveFinished) VALUES (?,?,?,?,?)"),
        {h.parseId, h.bookId, h.epubEdition, double(h.fontSize), h.isSaveFinished});
}

std::shared_ptr<ZVRParseBook> ZVRDBAction::getParseBook(qint64 bookId, float fontSize,
                                                        int edition) {
    return queryLast(QStringLiteral("SELECT * FROM ZVRParseBook WHERE bookID = ? AND "
                                    "fontSize = ? AND epubEdition = ?"),
                     {bookId, double(fontSize), edition}, readParseBook);
}

bool ZVRDBAction::updateParseBookFinished(const ZVRParseBook &h) {
    return db().updateDB(
        QStringLiteral("UPDATE ZVRParseBook SET isSaveFinished = 1 WHERE parseID = ?"),
        {h.parseId});
}

bool ZVRDBAction::savePageInfo(const ZVRPage &p, int parseId) {
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRParsePage WHERE parseID = ? AND pageID = ? "
                                  "AND chapterID = ? LIMIT 1"),
                   {parseId, p.pageId, p.chapterId})) {
            return db().updateDB(
                QStringLiteral("UPDATE ZVRParsePage SET pageOffsetX = ?, pageOffsetY = ?, "
                               "pageURL = ? WHERE parseID = ? AND pageID = ? AND chapterID = ?"),
                {double(p.pageOffset), double(p.pageOffsetH), orEmpty(p.pageUrl), parseId, p.pageId,
                 p.chapterId});
        }
        return db().updateDB(
            QStringLiteral("INSERT INTO ZVRParsePage (parseID, chapterID, pageID, pageOffsetX, "
                           "pageOffsetY, pageURL) VALUES (?,?,?,?,?,?)"),
            {parseId, p.chapterId, p.pageId, double(p.pageOffset), double(p.pageOffsetH),
             orEmpty(p.pageUrl)});
    });
}

bool ZVRDBAction::isParseBookExist(qint64 bookId, float fontSize, int edition) {
    return exists(QStringLiteral("SELECT 1 FROM ZVRParseBook WHERE bookID = ? AND fontSize = ? "
                                 "AND epubEdition = ? AND isSaveFinished = 1 LIMIT 1"),
                  {bookId, double(fontSize), edition});
}

QList<std::shared_ptr<ZVRPage>> ZVRDBAction::getParsePageWithParseId(int parseId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRParsePage WHERE parseID = ?"), {parseId},
                     [](const Row &r) {
                         auto p = std::make_shared<ZVRPage>();
                         p->pageId = int(r.integer("pageID"));
                         p->chapterId = int(r.integer("chapterID"));
                         p->pageOffset = float(r.real("pageOffsetX"));
                         p->pageOffsetH = float(r.real("pageOffsetY"));
                         p->pageUrl = r.text("pageURL");
                         return p;
                     });
}

// ---- Tags and the word list ----

bool ZVRDBAction::deleteAllTag() {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRTag"));
}

bool ZVRDBAction::saveTag(const ZVRTag &tag) {
    return db().updateDB(QStringLiteral("INSERT INTO ZVRTag (tagID, tagName) VALUES (?,?)"),
                         {tag.tagID.toString(), orEmpty(tag.tagName)});
}

QList<std::shared_ptr<ZVRTag>> ZVRDBAction::queryAllTag() {
    return queryList(QStringLiteral("SELECT * FROM ZVRTag"), {}, [](const Row &r) {
        auto t = std::make_shared<ZVRTag>();
        if (r.has("tagID"))
            t->tagID = r.integer("tagID");
        t->tagName = r.text("tagName");
        return t;
    });
}

QString ZVRDBAction::translateWords(const QString &word) {
    return queryFirst(QStringLiteral("SELECT chinese FROM englishDict WHERE word = ?"),
                      {orEmpty(word)}, [](const Row &r) { return r.text("chinese"); });
}

// ---- Notes ----
//
// Selection: a book id (not -1) filters by BookID, an account (not -1) by AccountID. Only when a
// book is given: the chapter condition (when the chapter is not -1) and, in the language forms,
// LanguageType equals the language (always, -1 included); in the status form, NoteStatus equals
// the status unless it is 3 or 4. Status 3 always adds "NoteStatus other than 1"; 4 adds nothing.

ZVRDBAction::NoteList ZVRDBAction::selectNotesByBookID(qint64 bookId, qint64 accountId,
                                                       int chapterIndex, int language) {
    NoteFilter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterIndex = ?"), chapterIndex);
        f.add(QStringLiteral("LanguageType = ?"), language);
    }
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [](const Row &r) { return readNote(r, false); });
}

ZVRDBAction::NoteList ZVRDBAction::selectWebNotesByBookID(qint64 bookId, qint64 accountId,
                                                          int chapterIndex, int language) {
    NoteFilter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterID = ?"),
                  chapterIndex + ZVRSharedValues::shared().noteFirstIndex);
        f.add(QStringLiteral("LanguageType = ?"), language);
    }
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [](const Row &r) { return readNote(r, false); });
}

ZVRDBAction::NoteList ZVRDBAction::selectNotesByBookIDNoteStatus(qint64 bookId, qint64 accountId,
                                                                 int chapterIndex, int noteStatus) {
    NoteFilter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterIndex = ?"), chapterIndex);
        if (noteStatus != 3 && noteStatus != 4)
            f.add(QStringLiteral("NoteStatus = ?"), noteStatus);
    }
    if (noteStatus == 3)
        f.add(QStringLiteral("IFNULL(NoteStatus, 0) <> 1"));
    const bool withServerId = noteStatus == 1 || noteStatus == 4;
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [withServerId](const Row &r) { return readNote(r, withServerId); });
}

ZVRDBAction::NotePtr ZVRDBAction::selectNoteById(int noteId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRNote WHERE NoteID = ?"), {noteId},
                      [](const Row &r) { return readNote(r, false); });
}

ZVRDBAction::NotePtr ZVRDBAction::selectHaveNoteServerIdNoteById(int noteId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRNote WHERE NoteID = ?"), {noteId},
                      [](const Row &r) { return readNote(r, true); });
}

ZVRDBAction::NoteList ZVRDBAction::selectHaveDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRDeleteNote WHERE BookID = ? AND "
                                    "AccountID = ?"),
                     {bookId, accountId}, [](const Row &r) { return readNote(r, true); });
}

bool ZVRDBAction::insertNote(const ZVRNote &note) {
    return insertNoteInto(QStringLiteral("ZVRNote"), note);
}

bool ZVRDBAction::insertDeleteNote(const ZVRNote &note) {
    return insertNoteInto(QStringLiteral("ZVRDeleteNote"), note);
}

bool ZVRDBAction::updateNote(const ZVRNote &n) {
    const QString match = QStringLiteral(
        " WHERE BookID = ? AND AccountID = ? AND ChapterID = ? AND StartParagraphID = ? AND "
        "StartOffset = ? AND EndOffset = ? AND LanguageType = ?");
    const QVariantList matchValues{n.bookID,      n.accountID, n.chapterID, n.startParagraphId,
                                   n.startOffset, n.endOffset, n.language};
    if (n.noteStatus == 2) {
        return db().updateDB(
            QStringLiteral("UPDATE ZVRNote SET NoteStatus = ?, NoteContent = ?, "
                           "ModifyTime = ?") +
                match,
            QVariantList{n.noteStatus, orEmpty(n.noteContent), orEmpty(n.modifyTime)} +
                matchValues);
    }
    return db().updateDB(
        QStringLiteral("UPDATE ZVRNote SET NoteStatus = ?, NoteServerId = ?, "
                       "NoteContent = ?, ModifyTime = ?") +
            match,
        QVariantList{n.noteStatus, n.noteID, orEmpty(n.noteContent), orEmpty(n.modifyTime)} +
            matchValues);
}

bool ZVRDBAction::deleteNoteById(int noteId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRNote WHERE NoteID = ?"), {noteId});
}

bool ZVRDBAction::deleteNoteByServerId(int noteServerId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRNote WHERE NoteServerId = ?"),
                         {noteServerId});
}

bool ZVRDBAction::deleteZVRDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return db().updateDB(
        QStringLiteral("DELETE FROM ZVRDeleteNote WHERE BookID = ? AND AccountID = ?"),
        {bookId, accountId});
}

bool ZVRDBAction::deleteNotesWithBookID(qint64 bookId, qint64 accountId) {
    const NoteFilter f = bookAndAccountFilter(bookId, accountId);
    return db().updateDB(QStringLiteral("DELETE FROM ZVRNote") + f.where(), f.values);
}

bool ZVRDBAction::deleteNote(const ZVRNote &note) {
    return deleteNoteById(note.noteID);
}

// ---- Pending purchases ----

bool ZVRDBAction::insertPurchaseData(const ZVRPurchaseData &p) {
    return db().runAsUnit([&] {
        const NoteFilter f = purchaseFilter(p);
        if (exists(QStringLiteral("SELECT 1 FROM ZVRPURCHASEDATA") + f.where(), f.values))
            return updatePurchaseData(p);
        return db().updateDB(QStringLiteral("INSERT INTO ZVRPURCHASEDATA (OrderId, Receipt, "
                                            "Status, AccountId, ProductId) VALUES (?,?,?,?,?)"),
                             {orEmpty(p.orderId), orEmpty(p.receiptData), p.status,
                              orEmpty(p.accountId), orEmpty(p.productId)});
    });
}

bool ZVRDBAction::updatePurchaseData(const ZVRPurchaseData &p) {
    NoteFilter f = purchaseFilter(p);
    // A paid row keeps its receipt: it only takes the same receipt again.
    f.add(QStringLiteral("NOT (IFNULL(Status, 0) = 1 AND IFNULL(Receipt, '') <> '' AND "
                         "Receipt <> ?)"),
          orEmpty(p.receiptData));
    return db().updateDB(
        QStringLiteral("UPDATE ZVRPURCHASEDATA SET Status = ?, Receipt = ?, ProductId = ?") +
            f.where(),
        QVariantList{p.status, orEmpty(p.receiptData), orEmpty(p.productId)} + f.values);
}

bool ZVRDBAction::deletePurchaseData(const ZVRPurchaseData &p) {
    const NoteFilter f = purchaseFilter(p);
    return db().updateDB(QStringLiteral("DELETE FROM ZVRPURCHASEDATA") + f.where(), f.values);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectAllPurchaseData(const QString &accountId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE AccountId = ?"),
                     {orEmpty(accountId)}, readPurchase);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithOrder(const QString &orderId,
                                                                   const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE OrderId = ? AND AccountId = ?"),
        {orEmpty(orderId), orEmpty(accountId)}, readPurchase);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithProduct(const QString &productId,
                                                                     const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE ProductId = ? AND AccountId = ?"),
        {orEmpty(productId), orEmpty(accountId)}, readPurchase);
}

ZVRDBAction::PurchaseList ZVRDBAction::selectPurchaseDataWithStatus(int status,
                                                                    const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE Status = ? AND AccountId = ?"),
        {status, orEmpty(accountId)}, readPurchase);
}
