/*
 * Holds the shared helpers of the per-concern stores: the time text, the signed-in account, the
 * ZVRBook row reader and the row-existence test.
 */
#include "Utils/Database/ZVRStoreSupport.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/UserDefaults.h"

#include <QDateTime>

namespace zvrstore {

// The fields are fixed-width and zero-padded from the year down, so sorting these texts sorts them
// by time.
QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString signedInAccount() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
}

// A plain row of ZVRBook.
BookPtr readFullBook(const Row &r) {
    // title and author fill the Chinese fields. A download sub-record is built from the same row,
    // with createTime taken as the download time.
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

// Every row of the query is visited even after the first, so callers add LIMIT 1 to their queries.
bool exists(const QString &sql, const QVariantList &values) {
    bool found = false;
    db().queryEach(sql, values, [&](const Row &) { found = true; });
    return found;
}

} // namespace zvrstore
