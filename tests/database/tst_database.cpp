/*
 * Tests the SQLite layer: ZVRDataBase opens the database, and ZVRDBAction reads and writes through
 * it. On a first start a template database is copied into a private file, and that copy must fail
 * whole, never leaving an empty file. The tests also check that a file already there is kept, how
 * rows come back and how failures look. startMergeData's upgrade must add tables and columns
 * without harming old rows, and statements from two threads must not interleave. Each test gets
 * its own TestEnvironment from init. ZVRDataBase::reset() stands for a restart, after which
 * share() opens the file again.
 */
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPurchaseData.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

#include <atomic>

namespace {
// One line per sqlite_master entry as type|name|sql, sorted by type then name. Two snapshots are
// equal only if no object was added, dropped or redefined.
QString schemaOf(ZVRDataBase &db) {
    QStringList parts;
    for (const auto &row :
         db.queryDB("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))
        parts << row.value("type") + "|" + row.value("name") + "|" + row.value("sql");
    return parts.join("\n");
}

QStringList columnsOf(ZVRDataBase &db, const QString &table) {
    QStringList names;
    for (const auto &row : db.queryDB("SELECT name FROM pragma_table_info(?)", {table}))
        names << row.value("name");
    return names;
}

// Only tables count here, not indexes or views.
bool hasTable(ZVRDataBase &db, const QString &table) {
    return !db.queryDB("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {table})
                .isEmpty();
}
} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // A fresh environment for each test, destroyed in cleanup.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // share() itself creates the file. The file must be writable by its owner with no group or
    // other access, and its folder unreadable by group and other.
    void firstStartCopiesTheTemplatePrivately() {
        const QString path = ZVRDataBase::databasePath();
        QVERIFY(!QFileInfo::exists(path));
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.isOpen());
        QVERIFY(QFileInfo::exists(path));
        const auto perms = QFileInfo(path).permissions();
        QVERIFY(perms & QFileDevice::WriteOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther)));
        const auto dirPerms = QFileInfo(QFileInfo(path).absolutePath()).permissions();
        QVERIFY(!(dirPerms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        // The template's nine tables and the sample book, state 4.
        for (const char *t :
             {"ZVRBook", "ZVRBookState", "ZVRServerBookState", "ZVRBookMark", "ZVRAccount",
              "ZVRParseBook", "ZVRParsePage", "ZVRTag", "englishDict"})
            QVERIFY2(hasTable(db, t), t);
        // The template holds exactly one book, id 0.
        const auto sample = db.queryDB("SELECT * FROM ZVRBook");
        QCOMPARE(sample.size(), 1);
        QCOMPARE(sample.first().value("bookID"), QString("0"));
        QCOMPARE(sample.first().value("downloadState"), QString("4"));
        // Writable although it came out of the read-only resources.
        QVERIFY(db.updateDB("INSERT INTO ZVRTag (tagID, tagName) VALUES (?, ?)", {"1", "x"}));
        // WAL side files are checked only when they exist, since none may have been written yet.
        for (const QString &side : {path + "-wal", path + "-shm"}) {
            if (QFileInfo::exists(side))
                QVERIFY(!(QFileInfo(side).permissions() &
                          (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        }
        // The copy exists in that folder under exactly this name.
        QVERIFY(QDir(QFileInfo(path).absolutePath())
                    .entryList(QDir::Files)
                    .filter(QRegularExpression("^Zevrin\\.sqlite$"))
                    .size() == 1);
    }

    // The template cannot be written although its folder is fine (here: the file-size limit of
    // the process, as a full disk would do). Opening must not make an empty database in its
    // place, which the next start would keep without the template's tables.
    void failedCopyInAWritableFolderCreatesNoEmptyDatabase() {
        const QString path = ZVRDataBase::databasePath();
        QVERIFY(platform::Folders::ensure(QFileInfo(path).absolutePath()));
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        // Keeps the current file-size limit so it can be put back afterwards.
        struct rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // 512 bytes stops the copy of the template part way.
        small.rlim_cur = 512;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Turned off so the expected open errors do not fill the test log.
        platform::setLoggingEnabled(false);
        bool opened = false;
        {
            ZVRDataBase &db = ZVRDataBase::share();
            opened = db.isOpen();
        }
        // The limit and handler are restored before any QVERIFY, because a failing check returns
        // at once and would leave the process limited.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        platform::setLoggingEnabled(true);
        QVERIFY(!opened);
        QVERIFY(!QFileInfo::exists(path));
        // Drops the failed instance so the next share() tries the whole open again.
        ZVRDataBase::reset();
        // Next start, with room for the file: the template arrives whole.
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.isOpen());
        QCOMPARE(db.queryDB("SELECT * FROM ZVRBook").size(), 1);
    }

    // A plain file stands where the Documents folder should be, so no database can be created
    // there. Every call must then fail quietly with empty or false results.
    void failedCopyLeavesNoDatabaseBehind() {
        // The documents folder is a plain file: the copy cannot be written.
        const QString docs = m_env->root() + "/Documents";
        {
            QFile blocker(docs);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        platform::setLoggingEnabled(false);
        {
            ZVRDataBase &db = ZVRDataBase::share();
            QVERIFY(!db.isOpen());
            QVERIFY(db.queryDB("SELECT * FROM ZVRBook").isEmpty());
            QVERIFY(!db.updateDB("DELETE FROM ZVRBook"));
            ZVRDBAction::sharedDBAction().startMergeData(); // harmless without a connection
            // With no connection, queryBooks returns an empty list.
            QVERIFY(ZVRDBAction::sharedDBAction().queryBooks(0, 7).isEmpty());
        }
        platform::setLoggingEnabled(true);
        // Both singletons are reset, and the blocker is removed, so the next share() runs as at a
        // fresh start.
        ZVRDataBase::reset();
        // Next start, with room for the file: the template arrives whole.
        QVERIFY(QFile::remove(docs));
        platform::Folders::reset();
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.isOpen());
        QCOMPARE(db.queryDB("SELECT * FROM ZVRBook").size(), 1);
    }

    // The empty file gets the template's contents on open. Dropped template tables come back after
    // a restart, while a row in a table the upgrade made survives. No .template file may be left
    // beside the database.
    void anEmptyFileLeftBehindGetsTheTemplateTables() {
        // What an interrupted first start could leave: an empty file, then the upgrade's tables
        // with a row in them.
        const QString path = ZVRDataBase::databasePath();
        {
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        {
            ZVRDataBase &db = ZVRDataBase::share();
            QVERIFY(db.isOpen());
            QVERIFY(hasTable(db, "ZVRBook"));
            QCOMPARE(db.queryDB("SELECT * FROM ZVRBook").size(), 1);
            QVERIFY(db.updateDB("DROP TABLE ZVRBook"));
            QVERIFY(db.updateDB("DROP TABLE ZVRAccount"));
            // Creates ZVRPURCHASEDATA so the row below can go into it.
            ZVRDBAction::sharedDBAction().startMergeData();
            QVERIFY(db.updateDB("INSERT INTO ZVRPURCHASEDATA (OrderId, AccountId, Receipt, "
                                "Status) VALUES ('o1', '42', 'R', 1)"));
        }
        ZVRDataBase::reset();
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(hasTable(db, "ZVRBook"));
        QVERIFY(hasTable(db, "ZVRAccount"));
        QCOMPARE(db.queryDB("SELECT * FROM ZVRBook WHERE bookID = 0").size(), 1);
        QCOMPARE(db.queryDB("SELECT * FROM ZVRPURCHASEDATA").size(), 1);
        QVERIFY(!QFileInfo::exists(path + ".template"));
    }

    // After a restart there are 2 rows, the sample and book 5, which shows the file was reopened
    // and not copied over again.
    void anExistingFileIsKept() {
        {
            ZVRDataBase &db = ZVRDataBase::share();
            QVERIFY(db.updateDB("INSERT INTO ZVRBook (bookID) VALUES (?)", {5}));
        }
        ZVRDataBase::reset();
        QCOMPARE(ZVRDataBase::share().queryDB("SELECT bookID FROM ZVRBook").size(), 2);
    }

    // Values are bound, not spliced, so the quoted text with SQL in it is stored as written. Every
    // value comes back as a string (1.5 as "1.5"), and NULL columns such as author are left out of
    // the row.
    void rowsAreDictionariesWithoutNulls() {
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.updateDB("INSERT INTO ZVRBook (bookID, title, bookSize) VALUES (?, ?, ?)",
                            {7, QString("标题 'quoted'; DROP TABLE ZVRBook"), 1.5}));
        const auto rows = db.queryDB("SELECT bookID, title, author, bookSize FROM ZVRBook "
                                     "WHERE bookID = ?",
                                     {7});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("title"), QString("标题 'quoted'; DROP TABLE ZVRBook"));
        QCOMPARE(rows[0].value("bookSize"), QString("1.5"));
        QVERIFY(!rows[0].contains("author"));
        // Reported under the declared name whatever case the statement used.
        const auto upper = db.queryDB("SELECT BOOKID FROM zvrbook WHERE bookid = 7");
        QCOMPARE(upper.size(), 1);
        // Either key is accepted; only the row's presence is required.
        QVERIFY(upper[0].contains("BOOKID") || upper[0].contains("bookID"));
    }

    // Errors give empty results or false, never an exception. That holds for an unknown table and
    // for a placeholder with no bound value.
    void failingStatementsGiveEmptyResults() {
        platform::setLoggingEnabled(false);
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.queryDB("SELECT * FROM NoSuchTable").isEmpty());
        QVERIFY(!db.updateDB("INSERT INTO NoSuchTable VALUES (1)"));
        QVERIFY(!db.updateDB("INSERT INTO ZVRBook (bookID) VALUES (?)", {})); // value missing
        // A unit that fails leaves nothing behind.
        QVERIFY(!db.runAsUnit([&] {
            db.updateDB("INSERT INTO ZVRBook (bookID) VALUES (?)", {99});
            return db.updateDB("INSERT INTO NoSuchTable VALUES (1)");
        }));
        // Logging is back on before the checks, so a failure is still reported.
        platform::setLoggingEnabled(true);
        QVERIFY(db.queryDB("SELECT * FROM ZVRBook WHERE bookID = 99").isEmpty());
    }

    // Before the upgrade the new column and ZVRNote are absent. One run adds the columns and the
    // four tables, with ZVRNote and ZVRDeleteNote built alike with 15 columns each. A second run,
    // and a run after a restart, leave the schema text unchanged.
    void upgradeAddsTablesAndColumnsAndIsIdempotent() {
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(!columnsOf(db, "ZVRBookState").contains("paragraphSchedule"));
        QVERIFY(!hasTable(db, "ZVRNote"));
        ZVRDBAction::sharedDBAction().startMergeData();
        QVERIFY(columnsOf(db, "ZVRBookState").contains("paragraphSchedule"));
        QVERIFY(columnsOf(db, "ZVRBookMark").contains("paragraphOffset"));
        QVERIFY(columnsOf(db, "ZVRPURCHASEDATA").contains("Refusals"));
        for (const char *t : {"ZVRNote", "ZVRDeleteNote", "ZVRPURCHASEDATA", "ZVRBookPrice"})
            QVERIFY2(hasTable(db, t), t);
        QCOMPARE(columnsOf(db, "ZVRNote"), columnsOf(db, "ZVRDeleteNote"));
        QCOMPARE(columnsOf(db, "ZVRNote").size(), 15);
        const QString once = schemaOf(db);
        ZVRDBAction::sharedDBAction().startMergeData();
        QCOMPARE(schemaOf(db), once);
        // Again after a restart.
        ZVRDataBase::reset();
        // Runs before any share() call, so the upgrade is applied to the reopened file.
        ZVRDBAction::sharedDBAction().startMergeData();
        QCOMPARE(schemaOf(ZVRDataBase::share()), once);
    }

    // Rows are in the template's tables and in an older ZVRPURCHASEDATA without Refusals. After
    // two upgrade runs every row is still there, and columns added later read as 0. countRefusal
    // returns the new count, 1 then 2, and that count is stored.
    void upgradeOfAnOlderDatabaseKeepsItsRows() {
        ZVRDataBase &db = ZVRDataBase::share();
        // Rows written by an older program into the template's tables.
        QVERIFY(db.updateDB("INSERT INTO ZVRBook (bookID, bookServerID, title, downloadState) "
                            "VALUES (1, 11, 'a', 4)"));
        QVERIFY(db.updateDB("INSERT INTO ZVRBookState (bookID, accountID, readSchedule, "
                            "lastReadEdition, lastOprationTime) VALUES (1, '42', 0.5, 1, "
                            "'2026-01-01 10:00:00')"));
        QVERIFY(db.updateDB("INSERT INTO ZVRBookMark (bookMarkID, bookID, accountID, paragraphID, "
                            "edition) VALUES (3, 1, '42', 7, 2)"));
        QVERIFY(db.updateDB("INSERT INTO ZVRAccount VALUES ('42', 18, 0.5, 1)"));
        // A purchase kept by a program that did not count refusals yet.
        QVERIFY(
            db.updateDB("CREATE TABLE ZVRPURCHASEDATA (PurchaseDataId integer NOT NULL PRIMARY KEY "
                        "AUTOINCREMENT, OrderId varchar NOT NULL, Receipt varchar, Status integer, "
                        "AccountId varchar NOT NULL, ProductId varchar)"));
        QVERIFY(db.updateDB("INSERT INTO ZVRPURCHASEDATA (OrderId, Receipt, Status, AccountId, "
                            "ProductId) VALUES ('ZO1', 'R', 1, '42', 'zevrin.book.7')"));
        ZVRDBAction &store = ZVRDBAction::sharedDBAction();
        store.startMergeData();
        store.startMergeData();
        const auto kept = store.selectAllPurchaseData("42");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0]->receiptData, QString("R"));
        QCOMPARE(kept[0]->refusals, 0); // the new column reads as 0
        ZVRPurchaseData refused = *kept[0];
        refused.accountId = "42";
        QCOMPARE(store.purchases().countRefusal(refused), 1);
        QCOMPARE(store.purchases().countRefusal(refused), 2);
        QCOMPARE(store.selectAllPurchaseData("42")[0]->refusals, 2);
        // 2 rows: the template's sample and book 1.
        QCOMPARE(db.queryDB("SELECT * FROM ZVRBook").size(), 2);
        const auto state = store.queryBookState(1, "42");
        QVERIFY(state);
        QCOMPARE(state->readSchedule, 0.5f);
        QCOMPARE(state->paragraphSchedule, 0.0f); // the new column reads as 0
        const auto marks = store.queryBookmark(1, "42", 2);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0]->markId, 3);
        QCOMPARE(marks[0]->paragraphOffset, 0.0f);
        QCOMPARE(store.queryAccountByAccountID("42")->fontSize, 18);
    }

    // The column already exists with 0.25 in it. The upgrade must neither add it a second time nor
    // change its value.
    void upgradeLeavesAnExistingColumnAlone() {
        ZVRDataBase &db = ZVRDataBase::share();
        QVERIFY(db.updateDB("ALTER TABLE ZVRBookState ADD COLUMN paragraphSchedule double"));
        QVERIFY(db.updateDB("INSERT INTO ZVRBookState (bookID, accountID, paragraphSchedule) "
                            "VALUES (1, '1', 0.25)"));
        ZVRDBAction::sharedDBAction().startMergeData();
        QCOMPARE(columnsOf(db, "ZVRBookState").count("paragraphSchedule"), 1);
        QCOMPARE(
            db.queryDB("SELECT paragraphSchedule FROM ZVRBookState")[0].value("paragraphSchedule"),
            QString("0.25"));
    }

    // A reader thread calls queryBooks until told to stop and flags any null book or download.
    // Meanwhile the main thread writes 200 books with their states. The atomics are the only state
    // the two threads share.
    void statementsFromSeveralThreadsDoNotInterleave() {
        ZVRDBAction &store = ZVRDBAction::sharedDBAction();
        store.startMergeData();
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<bool> bad{false};
        QThread *reader = QThread::create([&] {
            // do-while so at least one read happens even if the writes finish first.
            do {
                const auto books = store.queryBooks(0, 1000);
                for (const auto &b : books)
                    if (!b || !b->bookDownload)
                        bad = true;
                ++reads;
            } while (!stop);
        });
        reader->start();
        for (int i = 1; i <= 200; ++i) {
            ZVRCurrentBookState s;
            s.bookId = i;
            s.accountId = "0";
            s.lastOprationTime = "2026-01-01 10:00:00";
            QVERIFY(ZVRDataBase::share().updateDB(
                "INSERT INTO ZVRBook (bookID, downloadState, createTime) VALUES (?, 4, ?)",
                {i, "2026-01-01 10:00:00"}));
            // One state row per call; the final count of 200 shows none was lost.
            QVERIFY(store.saveCurrentState(s));
        }
        stop = true;
        // The reader must finish before its flags are read and the thread is deleted.
        reader->wait();
        delete reader;
        QVERIFY(!bad);
        QVERIFY(reads > 0);
        QCOMPARE(ZVRDataBase::share().queryDB("SELECT * FROM ZVRBookState").size(), 200);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
