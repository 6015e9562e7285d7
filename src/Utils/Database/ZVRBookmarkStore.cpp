/*
 * Stores and reads the rows of ZVRBookMark, one row per bookmark with its location, paragraph,
 * line, chapter, edition and free-text log. A page's bookmarks are looked up and deleted by book,
 * account, edition, paragraph and chapter. kOfChapter is appended at the end of those statements,
 * so the chapter id is always the last bound value. getMaxBookMark reports the highest id in use,
 * and saveBookmark writes the id it is given without choosing one itself.
 */
#include "Utils/Database/ZVRBookmarkStore.h"

#include "Models/ZVRBookMark.h"

using namespace zvrstore;

namespace {

// The rows of one chapter, and those stored without a chapter.
const QLatin1String kOfChapter("(ChapterID = ? OR ChapterID IS NULL OR ChapterID = '')");

// Maps one row to a bookmark. Integer columns are narrowed to int and real columns (location,
// paragraphOffset) to float.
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

} // namespace

// Plain insert with no check for an existing id. createTime is always now(), so m.markTime is not
// written. The float fields are widened to double for binding.
bool ZVRBookmarkStore::saveBookmark(const ZVRBookMark &m) {
    return db().updateDB(
        QStringLiteral("INSERT INTO ZVRBookMark (bookMarkID, bookID, accountID, location, "
                       "createTime, paragraphID, edition, log, ChapterID, lineNumber, "
                       "paragraphOffset) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
        {m.markId, m.bookServerId, orEmpty(m.accountId), double(m.markPosition), now(),
         m.paragraphId, m.edition, orEmpty(m.log), m.chapterId, m.lineNumber,
         double(m.paragraphOffset)});
}

// The CAST orders ids numerically even when they are stored as text: with "9" and "10" stored,
// text order would put "9" first, while the cast puts 10 first. On an empty table the callback
// never runs and 0 is returned.
int ZVRBookmarkStore::getMaxBookMark() {
    int maxId = 0;
    db().queryEach(QStringLiteral("SELECT bookMarkID FROM ZVRBookMark "
                                  "ORDER BY CAST(bookMarkID AS INTEGER) DESC LIMIT 1"),
                   {}, [&](const Row &r) { maxId = int(r.integer("bookMarkID")); });
    return maxId;
}

// Removes the chapter's matching bookmark together with any matching row that has no chapter. The
// chapterId is bound last because kOfChapter ends the statement.
bool ZVRBookmarkStore::deleteBookmarkByAccount(const QString &accountId, int paragraphId,
                                               qint64 bookId, int edition, int chapterId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE accountID = ? AND "
                                        "paragraphID = ? AND bookID = ? AND edition = ? AND ") +
                             kOfChapter,
                         {orEmpty(accountId), paragraphId, bookId, edition, chapterId});
}

bool ZVRBookmarkStore::deleteBookmarkById(int markId, qint64 bookId, const QString &accountId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE bookMarkID = ? AND "
                                        "bookID = ? AND accountID = ?"),
                         {markId, bookId, orEmpty(accountId)});
}

// A row stored without a chapter is returned whichever chapter is asked for.
BookMarkList ZVRBookmarkStore::queryBookmarkBy(int paragraphId, qint64 bookId,
                                               const QString &accountId, int edition,
                                               int chapterId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRBookMark WHERE paragraphID = ? AND "
                                    "bookID = ? AND accountID = ? AND edition = ? AND ") +
                         kOfChapter,
                     {paragraphId, bookId, orEmpty(accountId), edition, chapterId}, readBookMark);
}

// Every bookmark of the book, account and edition, across all chapters.
BookMarkList ZVRBookmarkStore::queryBookmark(qint64 bookId, const QString &accountId, int edition) {
    return queryList(QStringLiteral("SELECT * FROM ZVRBookMark WHERE bookID = ? AND "
                                    "accountID = ? AND edition = ?"),
                     {bookId, orEmpty(accountId), edition}, readBookMark);
}

// Removes the book's bookmarks for every account and edition.
bool ZVRBookmarkStore::deleteBookmarkByBookId(qint64 bookId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRBookMark WHERE bookID = ?"), {bookId});
}
