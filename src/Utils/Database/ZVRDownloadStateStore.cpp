/*
 * Picks the next book for the download queue and writes download progress into the ZVRBook rows.
 * Books at downloadState 2 and 1 are taken one at a time, oldest first. updateBookDownloadFinish
 * sets state 4, and queryAllUnzipedBook lists all rows at that state.
 */
#include "Utils/Database/ZVRDownloadStateStore.h"

#include "Models/ZVRBook.h"

using namespace zvrstore;

// rowid breaks ties between equal times, giving insertion order. Because only the time of day
// counts, a book created at 23:00 yesterday comes after one created at 08:00 today.
BookPtr ZVRDownloadStateStore::queryTopDownloadingTask() {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 2 "
                                     "ORDER BY time(createTime) ASC, rowid ASC LIMIT 1"),
                      {}, readFullBook);
}

BookPtr ZVRDownloadStateStore::queryTopWaitingTask() {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 1 "
                                     "ORDER BY time(createTime) ASC, rowid ASC LIMIT 1"),
                      {}, readFullBook);
}

// All rows at state 4 in the same order as the queue lookups; none are skipped or limited.
BookList ZVRDownloadStateStore::queryAllUnzipedBook() {
    return queryList(QStringLiteral("SELECT * FROM ZVRBook WHERE downloadState = 4 "
                                    "ORDER BY time(createTime) ASC, rowid ASC"),
                     {}, readFullBook);
}

bool ZVRDownloadStateStore::updateBookDownloadState(qint64 bookId, int state) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadState = ? WHERE bookID = ?"),
                         {state, bookId});
}

bool ZVRDownloadStateStore::updateBookSize(qint64 bookId, double size) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET bookSize = ? WHERE bookID = ?"),
                         {size, bookId});
}

bool ZVRDownloadStateStore::updateBookDownloadSize(qint64 bookId, double size) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadSize = ? WHERE bookID = ?"),
                         {size, bookId});
}

// Size, state 4 and the finish time are written in one statement, so a row never shows the
// finished state without its final size.
bool ZVRDownloadStateStore::updateBookDownloadFinish(qint64 bookId, double downloadSize) {
    return db().updateDB(QStringLiteral("UPDATE ZVRBook SET downloadSize = ?, downloadState = 4, "
                                        "downloadTime = ? WHERE bookID = ?"),
                         {downloadSize, now(), bookId});
}
