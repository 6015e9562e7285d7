/*
 * Reads and writes reading positions in two tables. ZVRBookState is keyed by local book id and
 * account; ZVRServerBookState is keyed by server book id and account. Each save checks for a row
 * and then updates or inserts it, both inside one db().runAsUnit call whose lambda returns the
 * write's result. Account texts pass through orEmpty before binding, so a null account and an
 * empty account reach the same rows. Reads map columns to records through the zvrstore query
 * helpers.
 */
#include "Utils/Database/ZVRReadingStateStore.h"

#include "Models/Requests/ZVRBookState.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRCurrentBookState.h"

using namespace zvrstore;

// Record fields land in columns whose names differ: languageType goes to lastReadEdition,
// paragraphNo to lastReadParagraphID and chapterNo to lastReadChapterID. Floats are widened to
// double before binding.
bool ZVRReadingStateStore::saveCurrentState(const ZVRCurrentBookState &s) {
    const QString account = orEmpty(s.accountId);
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRBookState WHERE accountID = ? AND bookID = ? "
                                  "LIMIT 1"),
                   {account, s.bookId})) {
            // There are thirteen bound values: the eleven SET values in list order, then the
            // account and book keys of the WHERE clause.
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
        // Twelve columns take twelve values in the same order. This branch binds no lastReadTime,
        // unlike the update branch.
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

// queryLast keeps the last matching row, and gives a null pointer when none matches. bookId and
// accountId are taken from the arguments rather than the row, so a null accountId stays null in
// the record although the query bound it as empty.
std::shared_ptr<ZVRCurrentBookState>
ZVRReadingStateStore::queryBookState(qint64 bookId, const QString &accountId) {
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

// The update also sets pageNumber and changeTimes to -1. The insert sets changeTimes to -1 and
// writes no page number.
bool ZVRReadingStateStore::updateLocalBookState(const ZVRUpdateBook &p) {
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

// Rows with lastReadEdition 0 or below are left out. The record's bookId is filled from
// serverBookId, and accountId is not set.
QList<std::shared_ptr<ZVRUpdateBook>>
ZVRReadingStateStore::queryBookByAccountId(const QString &accountId) {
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

// An empty list returns none before any query is built.
std::optional<qint64> ZVRReadingStateStore::lastReadBookId(const QStringList &accountIds) {
    if (accountIds.isEmpty())
        return std::nullopt;
    // The query gets one "?" per account. For example, two accounts give "IN (?,?)" with their two
    // ids bound in the same order.
    QStringList marks;
    QVariantList values;
    for (const QString &id : accountIds) {
        marks << QStringLiteral("?");
        values << orEmpty(id);
    }
    // Times are "yyyy-MM-dd HH:mm:ss": their text order is their time order.
    return queryFirst(
        QStringLiteral("SELECT s.bookID AS bookID FROM ZVRBookState s WHERE s.accountID IN (%1) "
                       "AND s.lastReadEdition > 0 AND EXISTS (SELECT 1 FROM ZVRBook b WHERE "
                       "b.bookID = s.bookID) ORDER BY s.lastOprationTime DESC, "
                       "s.lastReadTime DESC LIMIT 1")
            .arg(marks.join(u',')),
        values, [](const Row &r) { return std::optional<qint64>(r.integer("bookID")); });
}

// This removes the book's rows for every account.
bool ZVRReadingStateStore::deleteBookStateByBookId(qint64 bookId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookState WHERE bookID = ?"), {bookId});
}

// A missing book record gives server id 0. isBuy is stored as 1 or 0, and syncTime is stamped with
// now().
bool ZVRReadingStateStore::saveServerBookState(const ZVRBookState &state) {
    const QString account = orEmpty(signedInAccount());
    const qint64 serverId = state.book ? state.book->bookServerId : 0;
    // One list serves both statements. The six data values are followed by the server id and the
    // account, which match the update's WHERE order and the insert's last two columns.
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

// The subquery turns the local id into its server id through ZVRBook. If the book has no ZVRBook
// row, the comparison is against NULL and no row matches.
std::shared_ptr<ZVRUpdateBook>
ZVRReadingStateStore::queryServerBookStartByBookID(qint64 bookId, const QString &accountId) {
    std::shared_ptr<ZVRUpdateBook> found;
    bool seen = false;
    db().queryEach(QStringLiteral("SELECT * FROM ZVRServerBookState WHERE accountID = ? AND "
                                  "bookServerID = (SELECT bookServerID FROM ZVRBook "
                                  "WHERE bookID = ? LIMIT 1)"),
                   {orEmpty(accountId), bookId}, [&](const Row &r) {
                       // Only the first row is looked at. If that row lacks a readSchedule, or has
                       // an empty one, the result stays null even when later rows exist.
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

// Rows are removed for every account whose bookServerID is no longer in ZVRBook. This only removes
// the book's rows once its ZVRBook row is gone, which is why ZVRCommon::deleteBookData calls
// deleteBookByID first.
bool ZVRReadingStateStore::deleteServerBookStateByBookId(qint64 /*bookId*/) {
    return db().updateDB(
        QStringLiteral("DELETE FROM ZVRServerBookState WHERE NOT EXISTS (SELECT 1 FROM ZVRBook b "
                       "WHERE b.bookServerID = ZVRServerBookState.bookServerID)"));
}
