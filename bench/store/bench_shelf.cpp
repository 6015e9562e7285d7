// The bookshelf query (all books, as the bookshelf lists them) with 1,000 and 10,000 stored
// books, against the same statements run through SQLite's C API with the same columns read, in
// the same run. Prints the median of several runs of each and their ratio (target: <= 1.2).
//
//   bench_store_shelf                  the allocator as the program sets it at start (freed
//                                      memory kept for reuse, platform::Memory)
//   bench_store_shelf --libc-defaults  the C library's defaults, which hand freed memory back
//                                      after each run, so every run pays page faults for fresh
//                                      memory on top of building the records
#include "Models/ZVRBook.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {
const char *const kAccount = "42";

void fill(int count) {
    ZVRDataBase &db = ZVRDataBase::share();
    db.runAsUnit([&] {
        db.updateDB("DELETE FROM ZVRBook");
        db.updateDB("DELETE FROM ZVRBookState");
        for (int i = 1; i <= count; ++i) {
            const QString created = QStringLiteral("2026-01-%1 %2:%3:00")
                                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                        .arg(i % 24, 2, 10, QLatin1Char('0'))
                                        .arg(i % 60, 2, 10, QLatin1Char('0'));
            db.updateDB("INSERT INTO ZVRBook (bookID, bookServerID, bookType, downloadState, "
                        "createTime, title, author, englishTitle, englishAuthor, "
                        "bookThumbnailURL, bookSize, downloadSize, downloadTime) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        {i, 1000 + i, 1 + i % 2, i % 3 == 0 ? 1 : 4, created,
                         QStringLiteral("书名第%1本").arg(i), QStringLiteral("作者%1").arg(i),
                         QStringLiteral("Book Number %1").arg(i),
                         QStringLiteral("Author %1").arg(i), QString(), 2.5, 2.5, created});
            if (i % 2 == 0) // half of the books have been opened by the account
                db.updateDB("INSERT INTO ZVRBookState (bookID, accountID, readSchedule, "
                            "lastReadEdition, lastOprationTime, lastReadTime) "
                            "VALUES (?,?,?,?,?,?)",
                            {i, QString::fromLatin1(kAccount), 0.5, 1, created, created});
        }
        return true;
    });
}

// The same two statements the store runs for the bookshelf, read column by column.
qint64 plainShelf(sqlite3 *db, int count, qint64 *checksum) {
    static const char *top =
        "SELECT b.*, s.accountID AS accountID, s.lastReadTime AS lastReadTime, "
        "s.readSchedule AS readSchedule FROM ZVRBook b LEFT JOIN ZVRBookState s "
        "ON s.bookID = b.bookID AND s.accountID = ? AND b.downloadState = 4 "
        "ORDER BY s.lastReadTime DESC, s.lastOprationTime DESC LIMIT 1";
    static const char *rest =
        "SELECT b.*, s.accountID AS accountID, s.lastReadTime AS lastReadTime, "
        "s.readSchedule AS readSchedule FROM ZVRBook b LEFT JOIN ZVRBookState s "
        "ON s.bookID = b.bookID AND s.accountID = ? WHERE b.bookID <> ? "
        "ORDER BY s.lastOprationTime DESC, b.rowid LIMIT ?";
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    qint64 topId = 0;
    int rows = 0;
    const auto readRows = [&](sqlite3_stmt *st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            // bookID, title, author, englishTitle, bookSize, downloadState, createTime,
            // downloadSize, readSchedule: the columns the bookshelf shows.
            sum += sqlite3_column_int64(st, 0);
            sum += sqlite3_column_bytes(st, 5) + (sqlite3_column_text(st, 5) ? 1 : 0);
            sum += sqlite3_column_bytes(st, 6) + (sqlite3_column_text(st, 6) ? 1 : 0);
            sum += sqlite3_column_bytes(st, 7) + (sqlite3_column_text(st, 7) ? 1 : 0);
            sum += qint64(sqlite3_column_double(st, 10));
            sum += sqlite3_column_int64(st, 3);
            sum += sqlite3_column_bytes(st, 4) + (sqlite3_column_text(st, 4) ? 1 : 0);
            sum += qint64(sqlite3_column_double(st, 11));
            sum += qint64(sqlite3_column_double(st, 15) * 4);
            ++rows;
        }
    };
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, top, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kAccount, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) {
        topId = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        readRows(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, rest, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kAccount, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, topId);
    sqlite3_bind_int64(st, 3, count - 1);
    readRows(st);
    sqlite3_finalize(st);
    const qint64 ns = timer.nsecsElapsed();
    *checksum = sum + rows;
    return ns;
}

qint64 storeShelf(int count, int *rows) {
    QElapsedTimer timer;
    timer.start();
    const auto books = ZVRDBAction::sharedDBAction().queryBooks(0, count);
    const qint64 ns = timer.nsecsElapsed();
    *rows = int(books.size());
    return ns;
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bool libcDefaults = argc > 1 && std::strcmp(argv[1], "--libc-defaults") == 0;
    if (!libcDefaults)
        platform::Memory::keepFreedMemoryForReuse();
    std::printf("shelf query, %s\n",
                libcDefaults ? "C library allocator defaults" : "the program's allocator settings");
    QTemporaryDir root;
    qputenv("ZEVRIN_HOME", root.path().toLocal8Bit());
    platform::Folders::reset();
    platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                 QString::fromLatin1(kAccount));
    ZVRDBAction::sharedDBAction().startMergeData();

    std::printf("%-8s %14s %14s %8s\n", "books", "store (ms)", "sqlite3 (ms)", "ratio");
    bool ok = true;
    for (const int count : {1000, 10000}) {
        fill(count);
        const int runs = count >= 10000 ? 21 : 51;
        sqlite3 *plain = nullptr;
        const QByteArray path = QFile::encodeName(ZVRDataBase::databasePath());
        sqlite3_open_v2(path.constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
        std::vector<qint64> ours, theirs;
        int rows = 0;
        qint64 checksum = 0;
        // Warm both paths, then alternate so neither gets the warmer cache.
        storeShelf(count + 1, &rows);
        plainShelf(plain, count + 1, &checksum);
        for (int i = 0; i < runs; ++i) {
            ours.push_back(storeShelf(count + 1, &rows));
            theirs.push_back(plainShelf(plain, count + 1, &checksum));
        }
        sqlite3_close(plain);
        if (rows != count) {
            std::printf("store returned %d rows for %d books\n", rows, count);
            ok = false;
        }
        const double a = median(ours) / 1e6;
        const double b = median(theirs) / 1e6;
        std::printf("%-8d %14.3f %14.3f %8.2f\n", count, a, b, a / b);
    }
    ZVRDataBase::reset();
    return ok ? 0 : 1;
}
