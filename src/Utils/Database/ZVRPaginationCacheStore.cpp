/*
 * Caches layout results: one ZVRParseBook header per book, font size and edition, and one
 * ZVRParsePage row per page, found by parseID, pageID and chapterID. The expected order is
 * saveParseBook, then savePageInfo for each page, then updateParseBookFinished. isParseBookExist
 * only counts headers marked finished, so a cache whose pages are still being written is not
 * reported as present.
 */
#include "Utils/Database/ZVRPaginationCacheStore.h"

#include "Models/ZVRPage.h"
#include "Models/ZVRParseBook.h"

using namespace zvrstore;

namespace {

// isSaveFinished is kept as an int as stored; 1 marks a header whose pages are complete.
std::shared_ptr<ZVRParseBook> readParseBook(const Row &r) {
    auto header = std::make_shared<ZVRParseBook>();
    header->parseId = int(r.integer("parseID"));
    header->bookId = r.integer("bookID");
    header->fontSize = float(r.real("fontSize"));
    header->epubEdition = int(r.integer("epubEdition"));
    header->isSaveFinished = int(r.integer("isSaveFinished"));
    return header;
}

} // namespace

// The caller supplies parseID. The pages refer to the header by that id, so it must be the one
// later passed to savePageInfo.
bool ZVRPaginationCacheStore::saveParseBook(const ZVRParseBook &h) {
    return db().updateDB(
        QStringLiteral("INSERT INTO ZVRParseBook (parseID, bookID, epubEdition, "
                       "fontSize, isSaveFinished) VALUES (?,?,?,?,?)"),
        {h.parseId, h.bookId, h.epubEdition, double(h.fontSize), h.isSaveFinished});
}

// Unlike isParseBookExist, this also returns unfinished headers. When several headers match,
// queryLast takes one from the end of the result. The font size is compared exactly after widening
// the float to double.
std::shared_ptr<ZVRParseBook> ZVRPaginationCacheStore::getParseBook(qint64 bookId, float fontSize,
                                                                    int edition) {
    return queryLast(QStringLiteral("SELECT * FROM ZVRParseBook WHERE bookID = ? AND "
                                    "fontSize = ? AND epubEdition = ?"),
                     {bookId, double(fontSize), edition}, readParseBook);
}

bool ZVRPaginationCacheStore::updateParseBookFinished(const ZVRParseBook &h) {
    return db().updateDB(
        QStringLiteral("UPDATE ZVRParseBook SET isSaveFinished = 1 WHERE parseID = ?"),
        {h.parseId});
}

// The existence check and the write run together inside runAsUnit. An existing page row is updated
// in place; otherwise a new one is inserted, so each page key holds one row.
bool ZVRPaginationCacheStore::savePageInfo(const ZVRPage &p, int parseId) {
    return db().runAsUnit([&] {
        if (exists(QStringLiteral("SELECT 1 FROM ZVRParsePage WHERE parseID = ? AND pageID = ? "
                                  "AND chapterID = ? LIMIT 1"),
                   {parseId, p.pageId, p.chapterId})) {
            // pageOffset is written to pageOffsetX and pageOffsetH to pageOffsetY, the same
            // mapping getParsePageWithParseId reads back.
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

// Requires isSaveFinished = 1. The exact font-size match succeeds when the header was saved from
// the same float value, for example 14.5f both times.
bool ZVRPaginationCacheStore::isParseBookExist(qint64 bookId, float fontSize, int edition) {
    return exists(QStringLiteral("SELECT 1 FROM ZVRParseBook WHERE bookID = ? AND fontSize = ? "
                                 "AND epubEdition = ? AND isSaveFinished = 1 LIMIT 1"),
                  {bookId, double(fontSize), edition});
}

// There is no ORDER BY, so pages come back in whatever order the table yields.
QList<std::shared_ptr<ZVRPage>> ZVRPaginationCacheStore::getParsePageWithParseId(int parseId) {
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
