/*
 * Exercises the ZVRDBAction storage layer against a database that is rebuilt for every test. It
 * covers books and their separate price rows, the download queue, shelf ordering, local and server
 * reading positions, bookmarks, accounts, the pagination cache, tags and dictionary words, notes
 * and pending note deletions, and pending purchases. Each test calls the store through store() and
 * uses db() for raw SQL. The raw SQL arranges rows the public calls do not write (creation times,
 * NULL chapters) and checks table contents directly. init() and cleanup() bracket every test, and
 * several tests expect the starting database to hold a sample book with id 0 that is already
 * downloaded.
 */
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
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRSharedValues.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QTest>

namespace {
// Shorthand for the shared ZVRDBAction instance. Every test reaches the same object, so isolation
// between tests rests on init() and cleanup().
ZVRDBAction &store() {
    return ZVRDBAction::sharedDBAction();
}
// Raw access to the shared ZVRDataBase, used to arrange rows and to check tables with plain SQL,
// bypassing ZVRDBAction.
ZVRDataBase &db() {
    return ZVRDataBase::share();
}

ZVRBook makeBook(qint64 id, qint64 serverId, int type = 1) {
    ZVRBook b;
    b.bookId = id;
    b.bookServerId = serverId;
    b.bookType = type;
    b.bookChineseTitle = QString("书%1").arg(id);
    b.bookChineseAuthor = "作者";
    b.bookEnglishTitle = QString("Book %1").arg(id);
    b.bookEnglishAuthor = "Author";
    b.bookThumbnailURL = "http://covers/1.png";
    b.bookPriceRMB = 12;
    b.bookPriceUSD = 1.99;
    b.discountType = 1;
    b.discountPriceRMB = 6;
    b.discountPriceUSD = 0.99;
    return b;
}

// Overwrites downloadState and createTime with raw SQL, since saveBook stamps its own state and
// time. A failed QVERIFY here marks the test failed but returns only from this helper.
void setBookRow(qint64 id, int state, const QString &createTime) {
    QVERIFY(db().updateDB("UPDATE ZVRBook SET downloadState = ?, createTime = ? WHERE bookID = ?",
                          {state, createTime, id}));
}

// Stores a reading state for one book and account. The second save updates the row the first one
// inserted, so one row holds both times. Progress defaults to 0.5.
void addState(qint64 bookId, const QString &account, const QString &lastRead,
              const QString &lastOperation, float schedule = 0.5f) {
    ZVRCurrentBookState s;
    s.bookId = bookId;
    s.accountId = account;
    s.languageType = 1;
    s.readSchedule = schedule;
    s.lastReadTime = lastRead;
    s.lastOprationTime = lastOperation;
    QVERIFY(store().saveCurrentState(s));
    QVERIFY(store().saveCurrentState(s)); // the first save leaves lastReadTime empty
}

// Flattens a book list to local ids in the list's own order, so a comparison also checks ordering.
QList<qint64> ids(const ZVRDBAction::BookList &books) {
    QList<qint64> out;
    for (const auto &b : books)
        out << b->bookId;
    return out;
}

// Builds a note with chapterID = 1000 + chapter index and noteServerID = 500 + paragraph. With the
// default paragraph 10 the note spans paragraphs 10 to 11 and has server id 510. Tests identify
// notes by their start paragraph.
ZVRNote makeNote(qint64 book, qint64 account, int chapterIndex, int language, int status,
                 qint64 paragraph = 10) {
    ZVRNote n;
    n.bookID = book;
    n.accountID = account;
    n.chapterIndex = chapterIndex;
    n.chapterID = 1000 + chapterIndex;
    n.startParagraphId = paragraph;
    n.endParagraphId = paragraph + 1;
    n.startOffset = 2;
    n.endOffset = 8;
    n.selectString = "passage";
    n.noteContent = "comment";
    n.modifyTime = "2026-02-03 04:05:06";
    n.language = language;
    n.noteStatus = status;
    n.noteServerID = 500 + int(paragraph);
    return n;
}

// Reduces notes to their start paragraphs, sorted, so comparisons ignore the order in which the
// store returns them.
QList<int> noteParagraphs(const ZVRDBAction::NoteList &notes) {
    QList<int> out;
    for (const auto &n : notes)
        out << int(n->startParagraphId);
    std::sort(out.begin(), out.end());
    return out;
}

// Builds a purchase record without an id. The receipt defaults to a null QString.
ZVRPurchaseData purchase(const QString &order, const QString &account, const QString &product,
                         int status, const QString &receipt = QString()) {
    ZVRPurchaseData p;
    p.orderId = order;
    p.accountId = account;
    p.productId = product;
    p.status = status;
    p.receiptData = receipt;
    return p;
}
} // namespace

using IdList = QList<qint64>;
using IntList = QList<int>;

// QtTest fixture in which each private slot is one test. A slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class TestOperations : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // Runs before every test. It builds a fresh environment first and only then calls
    // startMergeData(), so each test starts from the same contents.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        store().startMergeData();
    }
    // Drops the environment after each test, pairing with init().
    void cleanup() { m_env.reset(); }

    // ---- Books ----

    void bookRoundTrip() {
        ZVRBook b = makeBook(1, 101, 2);
        b.bookEnglishTitle = "Alice's Adventures";
        b.bookEnglishAuthor = "O'Neil";
        // Taken before saving, at second resolution and in the same text format as the stored
        // time. This format sorts as text in time order, so the >= check below works on strings.
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        QVERIFY(store().saveBook(b));
        const auto r = store().queryBookByID(1);
        QVERIFY(r);
        QCOMPARE(r->bookId, 1);
        QCOMPARE(r->bookServerId, 101);
        QCOMPARE(r->bookType, 2);
        QCOMPARE(r->bookChineseTitle, QString("书1"));
        QCOMPARE(r->bookChineseAuthor, QString("作者"));
        QCOMPARE(r->bookEnglishTitle, QString("Alice\\u0027s Adventures"));
        QCOMPARE(r->bookEnglishAuthor, QString("O\\u0027Neil"));
        QCOMPARE(r->bookThumbnailURL, QString("http://covers/1.png"));
        // saveBook also fills the download part with state 1 and a current download time. It
        // leaves no account part, because no reading state exists.
        QVERIFY(r->bookDownload);
        QCOMPARE(r->bookDownload->downloadState, 1);
        QVERIFY(r->bookDownload->downloadTime >= before);
        QVERIFY(!r->bookAccount);
        QVERIFY(r->chineseBookEdition && r->englishBookEdition);
        QCOMPARE(r->bookPriceUSD, 0.0); // prices live in their own table

        // Without a type, the server id alone finds the book. Type 2 matches and type 1 does not,
        // so a given type narrows the match.
        QCOMPARE(store().queryBookByServerID(101)->bookId, 1);
        QCOMPARE(store().queryBookByServerID(101, 2)->bookId, 1);
        QVERIFY(!store().queryBookByServerID(101, 1));
        // An unknown local id yields null rather than an empty book.
        QVERIFY(!store().queryBookByID(77));
    }

    // Saving with a local id already present overwrites that row instead of adding one. Server id,
    // type and title follow the new save, and the download state that was set to 4 goes back to 1.
    void savingAUsedLocalIdUpdatesThatRow() {
        QVERIFY(store().saveBook(makeBook(3, 30, 2)));
        store().updateBookDownloadState(3, 4);
        ZVRBook again = makeBook(3, 31, 1);
        again.bookChineseTitle = "新书名";
        QVERIFY(store().saveBook(again));
        // Exactly one row shows the second save was an update, not another insert.
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBook WHERE bookID = 3").size(), 1);
        const auto r = store().queryBookByID(3);
        QCOMPARE(r->bookServerId, 31);
        QCOMPARE(r->bookType, 1);
        QCOMPARE(r->bookChineseTitle, QString("新书名"));
        QCOMPARE(r->bookDownload->downloadState, 1);
    }

    void maxBookIdIsNumeric() {
        QCOMPARE(store().getMaxBookID(), 0); // the sample book
        QVERIFY(store().saveBook(makeBook(9, 90)));
        QVERIFY(store().saveBook(makeBook(10, 100)));
        // The maximum is taken as a number. Compared as text, "9" would sort after "10" and the
        // result would be 9.
        QCOMPARE(store().getMaxBookID(), 10);
        // With the table empty, sample book included, the maximum falls back to 0.
        QVERIFY(db().updateDB("DELETE FROM ZVRBook"));
        QCOMPARE(store().getMaxBookID(), 0);
    }

    void deletingABookRemovesItsSharedPriceRow() {
        // A full copy and a trial share server id 50 and so share one price row keyed by that id.
        // Saving the trial second leaves USD 5.5 in the row.
        ZVRBook full = makeBook(1, 50, 1);
        ZVRBook trial = makeBook(2, 50, 2);
        trial.bookPriceUSD = 5.5; // the later save writes the shared row
        QVERIFY(store().saveBook(full));
        QVERIFY(store().saveBook(trial));
        // The full copy's price lookup reads the shared row, so it sees the trial's 5.5 instead of
        // its own 1.99.
        QCOMPARE(store().getBookPrice(full)->bookPriceUSD, 5.5);
        // Deleting the trial deletes the price row for server id 50 as well, even though the full
        // copy has the same server id.
        QVERIFY(store().deleteBookByID(2));
        QVERIFY(!store().queryBookByID(2));
        QVERIFY(db().queryDB("SELECT * FROM ZVRBookPrice WHERE BookId = '50'").isEmpty());
        // With no price row left, getBookPrice returns a separate object filled from the book
        // passed in. Its own 1.99 shows, and the object is not the argument itself.
        const auto own = store().getBookPrice(full);
        QCOMPARE(own->bookPriceUSD, 1.99);
        QCOMPARE(own->bookServerId, 50);
        QVERIFY(own.get() != &full);
    }

    void pricesRoundTrip() {
        ZVRBook b = makeBook(1, 60);
        // saveBookPrice writes only the price row, keyed by server id 60. The large RMB value
        // checks that two decimals survive storage.
        b.bookPriceRMB = 123456.78;
        QVERIFY(store().saveBookPrice(b));
        // A copy with every price zeroed shows that the values read back come from the table, not
        // from the argument.
        ZVRBook bare = makeBook(1, 60);
        bare.bookPriceRMB = bare.bookPriceUSD = bare.discountPriceRMB = bare.discountPriceUSD = 0;
        bare.discountType = 0;
        const auto p = store().getBookPrice(bare);
        QCOMPARE(p->bookPriceRMB, 123456.78);
        QCOMPARE(p->bookPriceUSD, 1.99);
        QCOMPARE(p->discountType, 1);
        QCOMPARE(p->discountPriceRMB, 6.0);
        QCOMPARE(p->discountPriceUSD, 0.99);
        b.bookPriceUSD = 2.99;
        // updateBookPrice changes the existing row in place, so there is still one row, now with
        // USD 2.99.
        QVERIFY(store().updateBookPrice(b));
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBookPrice").size(), 1);
        QCOMPARE(store().getBookPrice(bare)->bookPriceUSD, 2.99);
        // Once the row is deleted, the lookup falls back to the argument's own prices, here all
        // zero.
        QVERIFY(store().deleteBookPriceInfo(60));
        QCOMPARE(store().getBookPrice(bare)->bookPriceUSD, 0.0);
    }

    void coverBookkeeping() {
        QVERIFY(store().saveBook(makeBook(1, 10)));
        ZVRBook b2 = makeBook(2, 20);
        b2.bookThumbnailURL = "";
        QVERIFY(store().saveBook(b2));
        ZVRBook b3 = makeBook(3, 30);
        b3.bookThumbnailURL = "https://covers/3.png";
        QVERIFY(store().saveBook(b3));
        // Only books with a non-empty thumbnail URL are listed, so book 2 with an empty URL is
        // left out.
        QCOMPARE(ids(store().queryBooksSetCover()), IdList({1, 3}));
        // Clearing book 1's URL drops it from the cover list and leaves an empty string in its
        // row.
        QVERIFY(store().updateBookThumbnailURL(1));
        QCOMPARE(ids(store().queryBooksSetCover()), IdList({3}));
        QCOMPARE(store().queryBookByID(1)->bookThumbnailURL, QString(""));
    }

    void downloadStateUpdates() {
        QVERIFY(store().saveBook(makeBook(1, 10)));
        QVERIFY(store().updateBookDownloadState(1, 3));
        QVERIFY(store().updateBookSize(1, 12.5));
        QVERIFY(store().updateBookDownloadSize(1, 4.25));
        auto r = store().queryBookByID(1);
        QCOMPARE(r->bookDownload->downloadState, 3);
        QCOMPARE(r->bookSize, 12.5);
        QCOMPARE(r->bookDownload->downloadSize, 4.25);
        // The finish call sets state 4 and the downloaded size in one step. State 4 is the state
        // that the unzipped-book and shelf queries treat as downloaded.
        QVERIFY(store().updateBookDownloadFinish(1, 12.5));
        r = store().queryBookByID(1);
        QCOMPARE(r->bookDownload->downloadState, 4);
        QCOMPARE(r->bookDownload->downloadSize, 12.5);
        // The finish also leaves a non-empty download time in the raw row.
        QVERIFY(!db().queryDB("SELECT downloadTime FROM ZVRBook WHERE bookID = 1")[0]
                     .value("downloadTime")
                     .isEmpty());
    }

    // The queue orders by the time of day of the creation time; the date does not count.
    void downloadQueueOrder_data() {
        // Each row gives creation times and download states for books 1 onwards, and the ids
        // expected as top downloading and top waiting task, with -1 for none. The rows show that
        // state 2 is downloading and state 1 is waiting.
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<IntList>("states");
        QTest::addColumn<qint64>("downloading");
        QTest::addColumn<qint64>("waiting");
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
        // Book 1 at 09:00 yesterday and book 2 at 07:00 today are both waiting. Book 2 has the
        // earlier time of day, so it comes first.
        QTest::newRow("07:00 today before 09:00 yesterday")
            << QStringList{yesterday + " 09:00:00", today + " 07:00:00"} << IntList{1, 1}
            << qint64(-1) << qint64(2);
        // Both books are downloading, and book 2 at 08:00 wins over book 1 at 23:00 of the day
        // before.
        QTest::newRow("23:00 yesterday after 08:00 today")
            << QStringList{yesterday + " 23:00:00", today + " 08:00:00"} << IntList{2, 2}
            << qint64(2) << qint64(-1);
        // The times differ only in seconds while the dates lie months apart. Among waiting books 1
        // and 2, 10:00:01 beats 10:00:02, and book 3 is the only one downloading.
        QTest::newRow("seconds count")
            << QStringList{"2026-03-01 10:00:02", "2026-03-09 10:00:01", "2026-01-01 10:00:03"}
            << IntList{1, 1, 2} << qint64(3) << qint64(2);
        // States 3, 7 and 4 are neither waiting nor downloading, so both queries return nothing.
        QTest::newRow("other states ignored")
            << QStringList{"2026-03-01 01:00:00", "2026-03-01 02:00:00", "2026-03-01 03:00:00"}
            << IntList{3, 7, 4} << qint64(-1) << qint64(-1);
    }
    void downloadQueueOrder() {
        QFETCH(QStringList, times);
        QFETCH(IntList, states);
        QFETCH(qint64, downloading);
        QFETCH(qint64, waiting);
        // Book ids start at 1, so the sample book 0 keeps its own row. times[i] and states[i]
        // belong to book i+1.
        for (int i = 0; i < times.size(); ++i) {
            QVERIFY(store().saveBook(makeBook(i + 1, 100 + i)));
            setBookRow(i + 1, states[i], times[i]);
        }
        const auto d = store().queryTopDownloadingTask();
        const auto w = store().queryTopWaitingTask();
        // A null task compares as -1, matching the -1 used in the rows for "none".
        QCOMPARE(d ? d->bookId : -1, downloading);
        QCOMPARE(w ? w->bookId : -1, waiting);
    }

    // queryAllUnzipedBook returns state-4 books by creation time of day: book 2 at 06:00, the
    // sample book at 09:00, then book 1 at 12:00. Book 3 is in state 1 and left out.
    void downloadedBooksByTimeOfDay() {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(store().saveBook(makeBook(i, 100 + i)));
        setBookRow(1, 4, "2026-01-05 12:00:00");
        setBookRow(2, 4, "2026-01-09 06:00:00");
        setBookRow(3, 1, "2026-01-01 01:00:00");
        // Book 0 is the sample book, given a time here so that its place in the order is fixed.
        setBookRow(0, 4, "2026-01-01 09:00:00");
        QCOMPARE(ids(store().queryAllUnzipedBook()), IdList({2, 0, 1}));
    }

    // ---- The bookshelf ----

    void shelfOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<IdList>("expected");
        // Books 1..4 downloaded, 5 waiting. Account 42 read 2 last; its operations: 5 newest,
        // then 3, 2, 1; the sample book and book 4 have no state (table order).
        QTest::newRow("all") << 10 << IdList{2, 5, 3, 1, 0, 4};
        QTest::newRow("one: the most recently read downloaded book") << 1 << IdList{2};
        QTest::newRow("three") << 3 << IdList{2, 5, 3};
        // A count of 0 returns an empty list rather than every book.
        QTest::newRow("none asked") << 0 << IdList{};
    }
    void shelfOrder() {
        QFETCH(int, count);
        QFETCH(IdList, expected);
        // The shelf takes the current account from user defaults, so only account 42's states
        // order it.
        platform::UserDefaults::standard().setObject("accountID", "42");
        for (int i = 1; i <= 5; ++i)
            QVERIFY(store().saveBook(makeBook(i, 100 + i)));
        // Only books 1 to 4 become downloaded. Book 5 keeps the waiting state 1 that saveBook gave
        // it, yet it still appears on the shelf.
        for (int i = 1; i <= 4; ++i)
            setBookRow(i, 4, "2026-01-01 10:00:00");
        addState(1, "42", "2026-01-01 08:00:00", "2026-01-01 08:00:00");
        addState(2, "42", "2026-01-03 08:00:00", "2026-01-03 08:00:00", 0.75f);
        addState(3, "42", "2026-01-02 08:00:00", "2026-01-04 08:00:00");
        addState(5, "42", "2026-01-09 08:00:00", "2026-01-09 08:00:00"); // not downloaded
        addState(4, "77", "2026-02-01 08:00:00", "2026-02-01 08:00:00"); // another account
        // Starts at offset 0 and takes the row's count. The overload without arguments returns the
        // number of shelf books: 6, sample book and waiting book 5 included.
        const auto books = store().queryBooks(0, count);
        QCOMPARE(ids(books), expected);
        QCOMPARE(store().queryBooks(), 6);
        if (!books.isEmpty()) {
            // The first book carries its progress from the state, 0.75, along with its download
            // part and its titles.
            QCOMPARE(books[0]->bookAccount->readingProgress, 0.75f);
            QCOMPARE(books[0]->bookDownload->downloadState, 4);
            QCOMPARE(books[0]->bookChineseTitle, QString("书2"));
            QCOMPARE(books[0]->bookEnglishTitle, QString("Book 2"));
            // What a tap on the shelf goes by: the payment kept for the server book's full copy.
            QCOMPARE(books[0]->bookServerId, 102);
            QCOMPARE(books[0]->bookType, 1);
        }
    }

    // A state whose last read time is empty does not count as read, so no book is pulled to the
    // front. Only membership is checked, not order, and the first book must show zero progress.
    void shelfWithoutReadingFallsBackToTableOrder() {
        platform::UserDefaults::standard().setObject("accountID", "42");
        QVERIFY(store().saveBook(makeBook(1, 101)));
        addState(1, "42", "", "2026-01-01 08:00:00");
        const auto books = store().queryBooks(0, 7);
        QCOMPARE(books.size(), 2);
        QVERIFY(ids(books).contains(0));
        QVERIFY(ids(books).contains(1));
        QCOMPARE(books[0]->bookAccount->readingProgress, 0.0f);
    }

    // With every book row deleted, sample book included, the list is empty and the count is 0.
    void emptyShelf() {
        QVERIFY(db().updateDB("DELETE FROM ZVRBook"));
        QVERIFY(store().queryBooks(0, 7).isEmpty());
        QCOMPARE(store().queryBooks(), 0);
    }

    void sampleBookProgressOfAnyAccount() {
        // For the sample book, the lookup takes a state saved under any account, here 99, and
        // reports the book as downloaded.
        addState(0, "99", "2026-01-01 08:00:00", "2026-01-01 08:00:00", 0.25f);
        const auto b = store().queryBookStateByBookID(0);
        QVERIFY(b);
        QCOMPARE(b->bookAccount->readingProgress, 0.25f);
        QCOMPARE(b->bookDownload->downloadState, 4);
        // A book id with no book row gives null.
        QVERIFY(!store().queryBookStateByBookID(12));
    }

    // ---- Reading positions ----

    void readingPositionRoundTrip() {
        ZVRCurrentBookState s;
        s.bookId = 4;
        s.serverBookId = 44;
        s.accountId = "42";
        s.chapterNo = 1003;
        s.paragraphNo = 17;
        s.lineNo = 2;
        s.pageNumber = 5;
        s.readSchedule = 0.375f;
        s.paragraphSchedule = 0.5f;
        s.languageType = 2;
        s.changeTimes = 3;
        s.lastReadTime = "2026-01-01 10:00:00";
        s.lastOprationTime = "2026-01-01 10:00:00";
        QVERIFY(store().saveCurrentState(s));
        // Inserting leaves lastReadTime empty.
        auto r = store().queryBookState(4, "42");
        QVERIFY(r);
        QVERIFY(r->lastReadTime.isEmpty());
        // Saving again with the same book and account updates that row, and this time it writes
        // lastReadTime.
        s.paragraphNo = 18;
        s.lastReadTime = "2026-01-02 11:00:00";
        s.lastOprationTime = "2026-01-02 11:00:01";
        QVERIFY(store().saveCurrentState(s));
        // Still one row, because states are keyed by book and account.
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBookState").size(), 1);
        r = store().queryBookState(4, "42");
        QCOMPARE(r->bookId, 4);
        QCOMPARE(r->accountId, QString("42"));
        QCOMPARE(r->chapterNo, 1003);
        QCOMPARE(r->paragraphNo, 18);
        QCOMPARE(r->lineNo, 2);
        QCOMPARE(r->pageNumber, 5);
        QCOMPARE(r->readSchedule, 0.375f);
        QCOMPARE(r->paragraphSchedule, 0.5f);
        QCOMPARE(r->languageType, 2);
        QCOMPARE(r->changeTimes, 3);
        QCOMPARE(r->lastReadTime, QString("2026-01-02 11:00:00"));
        QCOMPARE(r->lastOprationTime, QString("2026-01-02 11:00:01"));
        QCOMPARE(r->serverBookId, 0); // not read back
        // Another account has no state for this book.
        QVERIFY(!store().queryBookState(4, "43"));
        QVERIFY(store().deleteBookStateByBookId(4));
        QVERIFY(!store().queryBookState(4, "42"));
    }

    void adoptingAServerPosition() {
        ZVRCurrentBookState s;
        s.bookId = 4;
        s.accountId = "42";
        s.languageType = 2;
        s.pageNumber = 5;
        s.changeTimes = 3;
        s.lastOprationTime = "2026-01-01 10:00:00";
        QVERIFY(store().saveCurrentState(s));
        // ZVRUpdateBook carries a position from the server. updateLocalBookState copies its
        // schedule, chapter and paragraph into the local state of the same book and account.
        ZVRUpdateBook p;
        p.bookId = 4;
        p.accountId = "42";
        p.readShedule = 0.625;
        p.chapterNo = 1004;
        p.paragraphNo = 33;
        QVERIFY(store().updateLocalBookState(p));
        auto r = store().queryBookState(4, "42");
        // Adopting resets pageNumber and changeTimes to -1 and keeps the edition and the last
        // operation time as they were.
        QCOMPARE(r->pageNumber, -1);
        QCOMPARE(r->changeTimes, -1);
        QCOMPARE(r->languageType, 2);
        QCOMPARE(r->readSchedule, 0.625f);
        QCOMPARE(r->chapterNo, 1004);
        QCOMPARE(r->paragraphNo, 33);
        QCOMPARE(r->lastOprationTime, QString("2026-01-01 10:00:00"));
        // A book without a local position gets one that is not yet uploadable.
        p.bookId = 5;
        QVERIFY(store().updateLocalBookState(p));
        r = store().queryBookState(5, "42");
        // The inserted row gets changeTimes -1 and edition 0. queryBookByAccountId leaves
        // edition-0 rows out, as positionsForUpload checks.
        QCOMPARE(r->changeTimes, -1);
        QCOMPARE(r->languageType, 0);
        // Two rows result: book 4 updated in place and book 5 inserted.
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBookState").size(), 2);
    }

    void positionsForUpload() {
        // Each state gets chapter 1000 + book and paragraph 10 + book, and an operation time
        // derived from the book id, so each upload record can be traced back to its state.
        const auto add = [](qint64 book, qint64 server, int edition, const QString &account) {
            ZVRCurrentBookState s;
            s.bookId = book;
            s.serverBookId = server;
            s.accountId = account;
            s.languageType = edition;
            s.chapterNo = 1000 + int(book);
            s.paragraphNo = 10 + int(book);
            s.readSchedule = 0.25f;
            s.lastOprationTime = QString("2026-01-0%1 10:00:00").arg(book);
            QVERIFY(store().saveCurrentState(s));
        };
        add(1, 11, 1, "42");
        add(2, 22, 0, "42"); // taken from the store, never opened
        add(3, 33, 2, "42");
        add(4, 44, 1, "43");
        // Returns account 42's states as upload records, skipping edition 0 and other accounts'
        // rows. Each record's bookId holds the server id and its timestamp holds the last
        // operation time.
        const auto list = store().queryBookByAccountId("42");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0]->bookId, 11); // the server id
        QCOMPARE(list[0]->chapterNo, 1001);
        QCOMPARE(list[0]->paragraphNo, 11);
        QCOMPARE(list[0]->languageType, 1);
        QCOMPARE(list[0]->readShedule, 0.25);
        QCOMPARE(list[0]->timestamp, QString("2026-01-01 10:00:00"));
        QCOMPARE(list[1]->bookId, 33);
        QCOMPARE(list[1]->languageType, 2);
    }

    void serverPositionRoundTrip() {
        platform::UserDefaults::standard().setObject("accountID", "42");
        QVERIFY(store().saveBook(makeBook(1, 11)));
        ZVRBookState st;
        // The state names its book only by server id 11, given through JSON. The stored row is
        // later found by local book 1.
        st.book = ZVRBook::initWithJSONDictionary(QJsonObject{{"bookId", 11}});
        st.chapterNo = 1002;
        st.paragraphNo = 7;
        st.readSchedule = 0.5f;
        st.timestamp = "2026-01-02 03:04:05";
        st.isBuy = true;
        QVERIFY(store().saveServerBookState(st));
        st.paragraphNo = 8;
        // A second save for the same book and account updates the existing row instead of adding
        // one.
        QVERIFY(store().saveServerBookState(st));
        const auto rows = db().queryDB("SELECT * FROM ZVRServerBookState");
        QCOMPARE(rows.size(), 1);
        // With isBuy set, the row's state reads 1. The account comes from user defaults, and a
        // sync time is stamped.
        QCOMPARE(rows[0].value("state"), QString("1"));
        QCOMPARE(rows[0].value("accountID"), QString("42"));
        QVERIFY(!rows[0].value("syncTime").isEmpty());
        // Queried by local id and account. The result reports the local id again, not the server
        // id.
        const auto p = store().queryServerBookStartByBookID(1, "42");
        QVERIFY(p);
        QCOMPARE(p->bookId, 1); // the local id
        QCOMPARE(p->accountId, QString("42"));
        QCOMPARE(p->chapterNo, 1002);
        QCOMPARE(p->paragraphNo, 8);
        QCOMPARE(p->readShedule, 0.5);
        QCOMPARE(p->timestamp, QString("2026-01-02 03:04:05"));
        QVERIFY(!store().queryServerBookStartByBookID(1, "43"));
        // Local book 2 does not exist, so there is no position.
        QVERIFY(!store().queryServerBookStartByBookID(2, "42"));
        // A NULL schedule makes the row count as no position, and the query returns null.
        QVERIFY(db().updateDB("UPDATE ZVRServerBookState SET readSchedule = NULL"));
        QVERIFY(!store().queryServerBookStartByBookID(1, "42"));
    }

    void serverStatesOfGoneBooksAreDeleted() {
        QVERIFY(store().saveBook(makeBook(1, 11)));
        // Three raw server states: one for server id 11, which book 1 has, one for 12, which no
        // book has, and one with no server id.
        QVERIFY(db().updateDB("INSERT INTO ZVRServerBookState (bookServerID, accountID) VALUES "
                              "(11, '1'), (12, '1'), (NULL, '1')"));
        // Called with 0, the delete removes the server states whose server id matches no book row.
        // Only 11 survives.
        QVERIFY(store().deleteServerBookStateByBookId(0));
        const auto rows = db().queryDB("SELECT bookServerID FROM ZVRServerBookState");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("bookServerID"), QString("11"));
    }

    // ---- Bookmarks ----

    void bookmarkRoundTripAndMaxId() {
        // With no bookmarks yet, the maximum id is 0.
        QCOMPARE(store().getMaxBookMark(), 0);
        ZVRBookMark m;
        m.markId = 9;
        m.bookServerId = 3;
        m.accountId = "42";
        m.edition = 2;
        m.chapterId = 4;
        m.paragraphId = 21;
        m.lineNumber = 3;
        m.paragraphOffset = 0.25f;
        m.markPosition = 0.5f;
        m.markTime = "1999-01-01 00:00:00";
        m.log = "excerpt";
        QVERIFY(store().saveBookmark(m));
        m.markId = 10;
        m.paragraphId = 22;
        QVERIFY(store().saveBookmark(m));
        QCOMPARE(store().getMaxBookMark(), 10);
        // Selected by server book, account and edition. Both marks come back, and the first entry
        // is expected to be mark 9.
        const auto marks = store().queryBookmark(3, "42", 2);
        QCOMPARE(marks.size(), 2);
        const auto &r = marks[0];
        QCOMPARE(r->markId, 9);
        QCOMPARE(r->accountId, QString("42"));
        QCOMPARE(r->edition, 2);
        QCOMPARE(r->chapterId, 4);
        QCOMPARE(r->paragraphId, 21);
        QCOMPARE(r->lineNumber, 3);
        QCOMPARE(r->paragraphOffset, 0.25f);
        QCOMPARE(r->markPosition, 0.5f);
        QCOMPARE(r->log, QString("excerpt"));
        QVERIFY(r->markTime != "1999-01-01 00:00:00"); // stamped when saved
        QCOMPARE(r->bookServerId, 0);                  // the row's book is not read back
        // Adding paragraph and chapter narrows the query. Paragraph 22 in chapter 4 finds the
        // second mark, while edition 1 finds nothing.
        QCOMPARE(store().queryBookmarkBy(22, 3, "42", 2, 4).size(), 1);
        QCOMPARE(store().queryBookmarkBy(22, 3, "42", 1, 4).size(), 0);
    }

    void deletingAParagraphsBookmarkTouchesOnlyThatBookAndEdition() {
        ZVRBookMark m;
        m.accountId = "42";
        m.paragraphId = 5;
        // Each added mark differs from the first in exactly one key, so the survivors show which
        // keys the delete matches.
        const auto add = [&](int id, qint64 book, int edition, const QString &account) {
            m.markId = id;
            m.bookServerId = book;
            m.edition = edition;
            m.accountId = account;
            QVERIFY(store().saveBookmark(m));
        };
        add(1, 1, 1, "42");
        add(2, 2, 1, "42"); // another book
        add(3, 1, 2, "42"); // the other edition
        add(4, 1, 1, "43"); // another account
        // The arguments are account 42, paragraph 5, book 1, edition 1 and chapter 0, so only mark
        // 1 matches and is removed.
        QVERIFY(store().deleteBookmarkByAccount("42", 5, 1, 1, 0));
        QStringList left;
        for (const auto &row : db().queryDB("SELECT bookMarkID FROM ZVRBookMark"))
            left << row.value("bookMarkID");
        QCOMPARE(left, QStringList({"2", "3", "4"}));
        // Removes the remaining marks of book 1 in every edition and account, leaving only mark 2
        // of book 2.
        QVERIFY(store().deleteBookmarkByBookId(1));
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBookMark").size(), 1);
    }

    // Paragraph ids start again in every chapter: the bookmarks of a paragraph are those of its
    // chapter, for finding and removing alike. A row stored without a chapter (NULL or empty)
    // counts for every chapter, as before.
    void bookmarksOfAParagraphAreThoseOfItsChapter_data() {
        QTest::addColumn<QString>("stored"); // the row's ChapterID, as SQL
        QTest::addColumn<int>("chapter");    // the chapter asked for
        QTest::addColumn<bool>("found");
        QTest::newRow("chapter 0 asked in chapter 0") << "0" << 0 << true;
        QTest::newRow("chapter 0 asked in chapter 1") << "0" << 1 << false;
        QTest::newRow("chapter 1 asked in chapter 1") << "1" << 1 << true;
        QTest::newRow("chapter 1 asked in chapter 0") << "1" << 0 << false;
        QTest::newRow("no chapter asked in chapter 0") << "NULL" << 0 << true;
        QTest::newRow("no chapter asked in chapter 3") << "NULL" << 3 << true;
        QTest::newRow("an empty chapter asked in chapter 2") << "''" << 2 << true;
    }
    void bookmarksOfAParagraphAreThoseOfItsChapter() {
        QFETCH(QString, stored);
        QFETCH(int, chapter);
        QFETCH(bool, found);
        // The row is written with raw SQL so that ChapterID can hold NULL or empty text. %1 is
        // pasted in as SQL, not bound.
        QVERIFY(db().updateDB(QStringLiteral("INSERT INTO ZVRBookMark (bookMarkID, bookID, "
                                             "accountID, paragraphID, edition, ChapterID, "
                                             "paragraphOffset) VALUES (1, 3, '42', 5, 1, %1, 0)")
                                  .arg(stored)));
        // Finding and deleting must agree: a row that is found is deleted, and a row that is not
        // found survives.
        QCOMPARE(store().queryBookmarkBy(5, 3, "42", 1, chapter).size(), found ? 1 : 0);
        QVERIFY(store().deleteBookmarkByAccount("42", 5, 3, 1, chapter));
        QCOMPARE(db().queryDB("SELECT * FROM ZVRBookMark").size(), found ? 0 : 1);
    }

    // ---- Accounts ----

    void accountRoundTrip() {
        QVERIFY(!store().queryAccountByAccountID("42"));
        ZVRAccount a;
        a.accountID = "42";
        QVERIFY(store().saveAccount(a)); // a new record: 100, 1.0, 0
        auto r = store().queryAccountByAccountID("42");
        QCOMPARE(r->fontSize, 100);
        QCOMPARE(r->brightness, 1.0f);
        QCOMPARE(r->nightMode, 0);
        a.fontSize = 18;
        a.brightness = 0.5f;
        a.nightMode = 1;
        // Saving the same account id again updates the row, and one row remains.
        QVERIFY(store().saveAccount(a));
        QCOMPARE(db().queryDB("SELECT * FROM ZVRAccount").size(), 1);
        r = store().queryAccountByAccountID("42");
        QCOMPARE(r->accountID, QString("42"));
        QCOMPARE(r->fontSize, 18);
        QCOMPARE(r->brightness, 0.5f);
        QCOMPARE(r->nightMode, 1);
        QVERIFY(db().updateDB("INSERT INTO ZVRAccount (accountID) VALUES ('7')"));
        QVERIFY(!store().queryAccountByAccountID("7")); // no font size: no account
    }

    // ---- Pagination cache, tags, words ----

    void paginationCacheRoundTrip() {
        ZVRParseBook h;
        h.parseId = 1;
        h.bookId = 3;
        h.epubEdition = 2;
        h.fontSize = 18;
        // Cache entries are keyed by book, font size and edition. Saving a second header with the
        // same key makes getParseBook return parse id 2.
        QVERIFY(store().saveParseBook(h));
        h.parseId = 2;
        QVERIFY(store().saveParseBook(h));
        auto r = store().getParseBook(3, 18, 2);
        QCOMPARE(r->parseId, 2); // the last one
        QCOMPARE(r->bookId, 3);
        QCOMPARE(r->epubEdition, 2);
        QCOMPARE(r->fontSize, 18.0f);
        QCOMPARE(r->isSaveFinished, 0);
        // Another font size is a different cache entry.
        QVERIFY(!store().getParseBook(3, 16, 2));
        // An entry counts as existing only once its saving is finished, so the new entry does not
        // exist yet.
        QVERIFY(!store().isParseBookExist(3, 18, 2));
        // Marking the entry finished sets isSaveFinished to 1 and makes it exist.
        QVERIFY(store().updateParseBookFinished(*r));
        QCOMPARE(store().getParseBook(3, 18, 2)->isSaveFinished, 1);
        QVERIFY(store().isParseBookExist(3, 18, 2));

        ZVRPage p;
        p.pageId = 1;
        p.chapterId = 4;
        p.pageOffset = 320;
        p.pageOffsetH = 468;
        p.pageUrl = "a.html";
        // Pages belong to parse id 2. Saving page 1 again replaces its offsets and URL, so two
        // pages remain and page 1 shows the second values.
        QVERIFY(store().savePageInfo(p, 2));
        p.pageOffsetH = 500;
        p.pageUrl = "b.html";
        QVERIFY(store().savePageInfo(p, 2));
        p.pageId = 2;
        QVERIFY(store().savePageInfo(p, 2));
        const auto pages = store().getParsePageWithParseId(2);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0]->pageId, 1);
        QCOMPARE(pages[0]->chapterId, 4);
        QCOMPARE(pages[0]->pageOffset, 320.0f);
        QCOMPARE(pages[0]->pageOffsetH, 500.0f);
        QCOMPARE(pages[0]->pageUrl, QString("b.html"));
    }

    void tagsAndWords() {
        ZVRTag t;
        t.tagID = 3;
        t.tagName = "小说";
        QVERIFY(store().saveTag(t));
        auto tags = store().queryAllTag();
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->tagID.toInt(), 3);
        QCOMPARE(tags[0]->tagName, QString("小说"));
        // Deleting all tags leaves the tag list empty.
        QVERIFY(store().deleteAllTag());
        QVERIFY(store().queryAllTag().isEmpty());
        // The dictionary row is inserted directly. translateWords returns the translation for an
        // English word and empty text for a word with no row.
        QVERIFY(db().updateDB("INSERT INTO englishDict VALUES ('book', '书')"));
        QCOMPARE(store().translateWords("book"), QString("书"));
        QVERIFY(store().translateWords("pen").isEmpty());
    }

    // ---- Notes ----

    void noteInsertNeedsItsIds_data() {
        // field picks the id that noteInsertNeedsItsIds sets to -1: 0 book, 1 account, 2 chapter
        // id, 3 start paragraph. A value of -1 leaves the note complete.
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("stored");
        QTest::newRow("complete") << -1 << true;
        QTest::newRow("no book") << 0 << false;
        QTest::newRow("no account") << 1 << false;
        QTest::newRow("no chapter id") << 2 << false;
        QTest::newRow("no start paragraph") << 3 << false;
    }
    void noteInsertNeedsItsIds() {
        QFETCH(int, field);
        QFETCH(bool, stored);
        ZVRNote n = makeNote(5, 42, 1, 1, 0);
        // Pointers into the note let one data row clear exactly one of its ids.
        qint64 *fields[] = {&n.bookID, &n.accountID, &n.chapterID, &n.startParagraphId};
        if (field >= 0)
            *fields[field] = -1;
        // Both inserts refuse a note with any of these ids at -1. They return false and write no
        // row.
        QCOMPARE(store().insertNote(n), stored);
        QCOMPARE(store().insertDeleteNote(n), stored);
        QCOMPARE(db().queryDB("SELECT * FROM ZVRNote").size(), stored ? 1 : 0);
        QCOMPARE(db().queryDB("SELECT * FROM ZVRDeleteNote").size(), stored ? 1 : 0);
    }

    void noteRoundTripAndReaders() {
        const ZVRNote n = makeNote(5, 42, 3, 2, 1);
        QVERIFY(store().insertNote(n));
        // Inserting the same note twice gives two rows with different NoteIDs, since the id comes
        // from the table and not from the note.
        QVERIFY(store().insertNote(n));
        const auto rows = db().queryDB("SELECT NoteID FROM ZVRNote");
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].value("NoteID") != rows[1].value("NoteID"));
        const int id = rows[0].value("NoteID").toInt();
        const auto r = store().selectNoteById(id);
        QVERIFY(r);
        QCOMPARE(r->noteID, id);
        QCOMPARE(r->bookID, 5);
        QCOMPARE(r->accountID, 42);
        QCOMPARE(r->chapterIndex, 3);
        QCOMPARE(r->chapterID, 1003);
        QCOMPARE(r->startParagraphId, 10);
        QCOMPARE(r->endParagraphId, 11);
        QCOMPARE(r->startOffset, 2);
        QCOMPARE(r->endOffset, 8);
        QCOMPARE(r->selectString, QString("passage"));
        QCOMPARE(r->noteContent, QString("comment"));
        QCOMPARE(r->modifyTime, QString("2026-02-03 04:05:06"));
        QCOMPARE(r->language, 2);
        QCOMPARE(r->noteStatus, 1);
        QCOMPARE(r->noteServerID, 0); // the plain reader: only for status 2
        // This reader always fills the server id, here 500 + 10.
        QCOMPARE(store().selectHaveNoteServerIdNoteById(id)->noteServerID, 510);
        // After the status is raised to 2, the plain reader fills the server id too.
        QVERIFY(db().updateDB("UPDATE ZVRNote SET NoteStatus = 2"));
        QCOMPARE(store().selectNoteById(id)->noteServerID, 510);
        QVERIFY(!store().selectNoteById(9999));
    }

    void noteSelection_data() {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<qint64>("account");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("language");
        QTest::addColumn<IntList>("paragraphs");
        // Fixture (paragraph = note): 1: book 5, account 42, chapter 0, Chinese;
        // 2: book 5, 42, chapter 1, Chinese; 3: book 5, 42, chapter 0, English;
        // 4: book 6, 42, chapter 0, Chinese; 5: book 5, account 43, chapter 0, Chinese.
        QTest::newRow("book, account, chapter, language")
            << qint64(5) << qint64(42) << 0 << 1 << IntList{1};
        // Chapter -1 drops the chapter condition, giving notes 1 and 2.
        QTest::newRow("any chapter") << qint64(5) << qint64(42) << -1 << 1 << IntList{1, 2};
        // Account -1 drops the account condition, giving book 5's notes in chapter 0 in Chinese:
        // notes 1 and 5.
        QTest::newRow("book only") << qint64(5) << qint64(-1) << 0 << 1 << IntList{1, 5};
        // Without a book, chapter and language are ignored too, so all four notes of account 42
        // come back.
        QTest::newRow("account only: no chapter or language")
            << qint64(-1) << qint64(42) << 0 << 1 << IntList{1, 2, 3, 4};
        // Language -1 is not a wildcard: no note has language -1, so nothing matches.
        QTest::newRow("language -1 still filters")
            << qint64(5) << qint64(42) << -1 << -1 << IntList{};
        // With neither book nor account, every note is returned.
        QTest::newRow("neither") << qint64(-1) << qint64(-1) << 0 << 1 << IntList{1, 2, 3, 4, 5};
    }
    void noteSelection() {
        QFETCH(qint64, book);
        QFETCH(qint64, account);
        QFETCH(int, chapter);
        QFETCH(int, language);
        QFETCH(IntList, paragraphs);
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 1, 0, 1)));
        QVERIFY(store().insertNote(makeNote(5, 42, 1, 1, 0, 2)));
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 2, 0, 3)));
        QVERIFY(store().insertNote(makeNote(6, 42, 0, 1, 0, 4)));
        QVERIFY(store().insertNote(makeNote(5, 43, 0, 1, 0, 5)));
        QCOMPARE(noteParagraphs(store().selectNotesByBookID(book, account, chapter, language)),
                 paragraphs);
    }

    void notesOfAChapterByServerChapterId() {
        // noteFirstIndex is the chapterID of chapter index 0, and this query matches chapterID =
        // noteFirstIndex + index. Note 1 is stored with index 0 but id 2001, so it belongs to
        // chapter 1.
        ZVRSharedValues::shared().noteFirstIndex = 2000;
        ZVRNote a = makeNote(5, 42, 0, 1, 0, 1);
        a.chapterID = 2001; // chapter index 1 of the open edition
        ZVRNote b = makeNote(5, 42, 1, 1, 0, 2);
        b.chapterID = 2000;
        QVERIFY(store().insertNote(a));
        QVERIFY(store().insertNote(b));
        QCOMPARE(noteParagraphs(store().selectWebNotesByBookID(5, 42, 1, 1)), IntList({1}));
        QCOMPARE(noteParagraphs(store().selectWebNotesByBookID(5, 42, 0, 1)), IntList({2}));
        // Chapter -1 drops the chapter condition, so both notes come back.
        QCOMPARE(noteParagraphs(store().selectWebNotesByBookID(5, 42, -1, 1)), IntList({1, 2}));
    }

    void noteSelectionByStatus_data() {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("status");
        QTest::addColumn<IntList>("paragraphs");
        QTest::addColumn<bool>("serverIds");
        // Fixture, all account 42: 1: book 5, chapter 0, status 0; 2: book 5, chapter 0,
        // status 1; 3: book 5, chapter 1, status 2; 4: book 6, chapter 0, status 0.
        QTest::newRow("3: not in step") << qint64(5) << -1 << 3 << IntList{1, 3} << false;
        // Status 4 selects every note of the book and fills every server id.
        QTest::newRow("4: all of the book") << qint64(5) << -1 << 4 << IntList{1, 2, 3} << true;
        // Status 1 selects the notes in step with the server, with their server ids.
        QTest::newRow("1: in step") << qint64(5) << -1 << 1 << IntList{2} << true;
        // Any other status combined with a chapter selects that status within that chapter.
        QTest::newRow("2 in chapter 1") << qint64(5) << 1 << 2 << IntList{3} << false;
        // Without a book, status 3 still applies, across books 5 and 6.
        QTest::newRow("3 without a book") << qint64(-1) << -1 << 3 << IntList{1, 3, 4} << false;
        QTest::newRow("0 without a book: no status condition")
            << qint64(-1) << -1 << 0 << IntList{1, 2, 3, 4} << false;
    }
    void noteSelectionByStatus() {
        QFETCH(qint64, book);
        QFETCH(int, chapter);
        QFETCH(int, status);
        QFETCH(IntList, paragraphs);
        QFETCH(bool, serverIds);
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 1, 0, 1)));
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 2, 1, 2)));
        QVERIFY(store().insertNote(makeNote(5, 42, 1, 1, 2, 3)));
        QVERIFY(store().insertNote(makeNote(6, 42, 0, 1, 0, 4)));
        const auto notes = store().selectNotesByBookIDNoteStatus(book, 42, chapter, status);
        QCOMPARE(noteParagraphs(notes), paragraphs);
        for (const auto &n : notes) {
            // A non-zero server id counts as read. makeNote gives every note 500 + paragraph, so
            // none is 0 when stored.
            const bool filled = n->noteServerID != 0;
            QCOMPARE(filled, serverIds || n->noteStatus == 2);
        }
    }

    void noteUpdates() {
        ZVRNote n = makeNote(5, 42, 0, 1, 0);
        // Server id 0 at insert, so any server id seen later was written by updateNote.
        n.noteServerID = 0;
        QVERIFY(store().insertNote(n));
        const int id = db().queryDB("SELECT NoteID FROM ZVRNote")[0].value("NoteID").toInt();
        // In step with the server: the server's id (carried in noteID) is kept.
        n.noteStatus = 1;
        n.noteID = 777;
        n.noteContent = "synced";
        n.modifyTime = "2026-05-05 05:05:05";
        // The row is found by the passage it covers, not by noteID, which holds 777 here. The
        // startOffset change below shows that offsets are part of the match.
        QVERIFY(store().updateNote(n));
        auto r = store().selectHaveNoteServerIdNoteById(id);
        QCOMPARE(r->noteStatus, 1);
        QCOMPARE(r->noteServerID, 777);
        QCOMPARE(r->noteContent, QString("synced"));
        QCOMPARE(r->modifyTime, QString("2026-05-05 05:05:05"));
        // Changed: the server id stays.
        n.noteStatus = 2;
        // With status 2, the noteID value 1 is not written, and the stored server id 777 is kept.
        n.noteID = 1;
        n.noteContent = "edited";
        QVERIFY(store().updateNote(n));
        r = store().selectHaveNoteServerIdNoteById(id);
        QCOMPARE(r->noteStatus, 2);
        QCOMPARE(r->noteServerID, 777);
        QCOMPARE(r->noteContent, QString("edited"));
        // Another passage is not touched.
        n.startOffset = 3;
        n.noteContent = "other";
        QVERIFY(store().updateNote(n));
        // The change with another start offset matched no row, so the content stays "edited".
        QCOMPARE(store().selectNoteById(id)->noteContent, QString("edited"));
    }

    void noteDeletes() {
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 1, 1, 1)));
        QVERIFY(store().insertNote(makeNote(5, 42, 0, 1, 1, 2)));
        QVERIFY(store().insertNote(makeNote(6, 42, 0, 1, 1, 3)));
        QVERIFY(store().insertNote(makeNote(5, 43, 0, 1, 1, 4)));
        // The first row read is taken as note 1's id.
        const int first = db().queryDB("SELECT NoteID FROM ZVRNote")[0].value("NoteID").toInt();
        QVERIFY(store().deleteNoteById(first));
        QCOMPARE(noteParagraphs(store().selectNotesByBookID(-1, -1, 0, 1)), IntList({2, 3, 4}));
        // 502 is note 2's server id, from makeNote's 500 + paragraph.
        QVERIFY(store().deleteNoteByServerId(502));
        QCOMPARE(noteParagraphs(store().selectNotesByBookID(-1, -1, 0, 1)), IntList({3, 4}));
        // Removes account 42's notes of book 6, which is note 3.
        QVERIFY(store().deleteNotesWithBookID(6, 42));
        QCOMPARE(noteParagraphs(store().selectNotesByBookID(-1, -1, 0, 1)), IntList({4}));
        // deleteNote needs only noteID, and the other fields stay at their defaults.
        ZVRNote last;
        last.noteID = store().selectNotesByBookID(-1, -1, 0, 1)[0]->noteID;
        QVERIFY(store().deleteNote(last));
        QVERIFY(store().selectNotesByBookID(-1, -1, 0, 1).isEmpty());

        // Pending deletions live in ZVRDeleteNote and are selected by book and account.
        QVERIFY(store().insertDeleteNote(makeNote(5, 42, 0, 1, 2, 7)));
        QVERIFY(store().insertDeleteNote(makeNote(5, 43, 0, 1, 2, 8)));
        const auto pending = store().selectHaveDeleteNoteWithBookId(5, 42);
        QCOMPARE(noteParagraphs(pending), IntList({7}));
        // Pending deletions read back their server id, here 500 + 7.
        QCOMPARE(pending[0]->noteServerID, 507);
        QVERIFY(store().deleteZVRDeleteNoteWithBookId(5, 42));
        QVERIFY(store().selectHaveDeleteNoteWithBookId(5, 42).isEmpty());
        QCOMPARE(store().selectHaveDeleteNoteWithBookId(5, 43).size(), 1);
    }

    // ---- Pending purchases ----

    void purchasesAreStoredAndRead() {
        QVERIFY(store().insertPurchaseData(purchase("o1", "42", "a.b.7", 2)));
        QVERIFY(store().insertPurchaseData(purchase("o2", "42", "a.b.8", 2)));
        auto all = store().selectAllPurchaseData("42");
        QCOMPARE(all.size(), 2);
        // purchaseDataId is assigned by the table, so the two rows differ.
        QVERIFY(all[0]->purchaseDataId != all[1]->purchaseDataId);
        QCOMPARE(all[0]->orderId, QString("o1"));
        QCOMPARE(all[0]->productId, QString("a.b.7"));
        QCOMPARE(all[0]->status, 2);
        QVERIFY(all[0]->receiptData.isEmpty());
        QVERIFY(all[0]->accountId.isEmpty()); // not read back
        // The same order of the same account again: that row is updated.
        QVERIFY(store().insertPurchaseData(purchase("o1", "42", "a.b.7", 1, "R1")));
        all = store().selectAllPurchaseData("42");
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0]->status, 1);
        QCOMPARE(all[0]->receiptData, QString("R1"));
        QCOMPARE(store().selectPurchaseDataWithOrder("o2", "42").size(), 1);
        QCOMPARE(store().selectPurchaseDataWithOrder("o2", "43").size(), 0);
        QCOMPARE(store().selectPurchaseDataWithProduct("a.b.7", "42").size(), 1);
        // Only o2 is still at status 2, because o1 moved to status 1.
        QCOMPARE(store().selectPurchaseDataWithStatus(2, "42").size(), 1);
        // Without an account or order: empty texts, which selections by absent values find.
        QVERIFY(store().insertPurchaseData(purchase(QString(), QString(), "a.b.9", 2)));
        // The empty order and account were stored as empty text, so a lookup with null strings
        // finds the row.
        QCOMPARE(store().selectPurchaseDataWithOrder(QString(), QString()).size(), 1);
    }

    void purchaseWritesMatchOrderAndAccount_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("changed"); // "order/account/product" rows changed
        // Order and account match only account 42's row. Account 43's row with the same order id
        // is untouched.
        QTest::newRow("order and account") << "o1"
                                           << "42"
                                           << "p1" << QStringList{"o1/42/p1"};
        // The order alone is not enough: with account 99 nothing changes.
        QTest::newRow("same order, other account") << "o1"
                                                   << "99"
                                                   << "p1" << QStringList{};
        // Without an order and account, the product picks the row: p3 but not p4. The expected
        // entry reads "//p3", split across two literals.
        QTest::newRow("no order: product decides") << ""
                                                   << ""
                                                   << "p3"
                                                   << QStringList{"/"
                                                                  "/p3"};
        // A product with no row changes nothing, yet the calls still report success.
        QTest::newRow("no order, other product") << ""
                                                 << ""
                                                 << "p9" << QStringList{};
    }
    void purchaseWritesMatchOrderAndAccount() {
        QFETCH(QString, order);
        QFETCH(QString, account);
        QFETCH(QString, product);
        QFETCH(QStringList, changed);
        // Rows: o1/42/p1, o1/43/p1 (the same order id under another account), and two purchases
        // without account or order, for products p3 and p4.
        for (const auto &p : {purchase("o1", "42", "p1", 2), purchase("o1", "43", "p1", 2),
                              purchase("", "", "p3", 2), purchase("", "", "p4", 2)})
            QVERIFY(db().updateDB("INSERT INTO ZVRPURCHASEDATA (OrderId, Receipt, Status, "
                                  "AccountId, ProductId) VALUES (?, '', ?, ?, ?)",
                                  {p.orderId, p.status, p.accountId, p.productId}));
        // Renders matching rows as order/account/product, ordered by the first column so the lists
        // compare in a stable order.
        const auto rowsWith = [](const QString &where) {
            QStringList out;
            for (const auto &r :
                 db().queryDB("SELECT * FROM ZVRPURCHASEDATA WHERE " + where + " ORDER BY 1"))
                out << r.value("OrderId") + "/" + r.value("AccountId") + "/" + r.value("ProductId");
            return out;
        };
        QVERIFY(store().updatePurchaseData(purchase(order, account, product, 1, "RECEIPT")));
        QCOMPARE(rowsWith("Receipt = 'RECEIPT'"), changed);
        // Snapshot of every row before the delete, so the delete can be checked against the same
        // selection.
        QStringList all = rowsWith("1");
        // The delete matches rows the way the update does, so the rows it removes are exactly
        // those the update changed.
        QVERIFY(store().deletePurchaseData(purchase(order, account, product, 0)));
        for (const auto &c : changed)
            all.removeOne(c);
        QCOMPARE(rowsWith("1"), all);
    }

    void aPaidReceiptIsNeverReplaced() {
        QVERIFY(store().insertPurchaseData(purchase("o1", "42", "p1", 2)));
        // Status 1 with receipt FIRST marks the row as paid.
        QVERIFY(store().updatePurchaseData(purchase("o1", "42", "p1", 1, "FIRST")));
        // A different receipt, or a restart of the payment, leaves the paid row whole.
        store().updatePurchaseData(purchase("o1", "42", "p2", 1, "SECOND"));
        store().insertPurchaseData(purchase("o1", "42", "p1", 2));
        // Still one row, with status, receipt and product unchanged. The two calls above are
        // judged only by this effect, not by their return values.
        auto rows = store().selectPurchaseDataWithOrder("o1", "42");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->status, 1);
        QCOMPARE(rows[0]->receiptData, QString("FIRST"));
        QCOMPARE(rows[0]->productId, QString("p1"));
        // The same receipt again is fine.
        QVERIFY(store().updatePurchaseData(purchase("o1", "42", "p1", 1, "FIRST")));
        QCOMPARE(store().selectPurchaseDataWithOrder("o1", "42")[0]->receiptData, QString("FIRST"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object. The moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
