#pragma once

// Books for shelf tests, stored in the real local store with their files on disk.
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRFileManager.h"

#include <QFile>
#include <QImage>

namespace shelftest {

inline ZVRDBAction &db() {
    return ZVRDBAction::sharedDBAction();
}

struct ShelfBook {
    qint64 id = 1;
    QString title;
    QString englishTitle;
    int state = 4;
    double size = 1.0;         // MB
    double downloadSize = 1.0; // MB
    qint64 serverId = 0;       // 0: 1000 + id
};

// Stores the book; every book created "now" in insertion order.
inline bool addBook(const ShelfBook &entry) {
    ZVRBook book;
    book.bookId = entry.id;
    book.bookServerId = entry.serverId ? entry.serverId : 1000 + entry.id;
    book.bookType = 1;
    book.bookChineseTitle = entry.title;
    book.bookEnglishTitle = entry.englishTitle;
    return db().saveBook(book) && db().updateBookSize(entry.id, entry.size) &&
           db().updateBookDownloadSize(entry.id, entry.downloadSize) &&
           db().updateBookDownloadState(entry.id, entry.state);
}

inline bool addBook(qint64 id, const QString &title, const QString &englishTitle = QString(),
                    int state = 4, double size = 1.0, double downloadSize = 1.0) {
    ShelfBook s;
    s.id = id;
    s.title = title;
    s.englishTitle = englishTitle;
    s.state = state;
    s.size = size;
    s.downloadSize = downloadSize;
    return addBook(s);
}

// `count` downloaded books with ids from `firstId`.
inline bool addBooks(int count, qint64 firstId = 1) {
    for (int i = 0; i < count; ++i) {
        ShelfBook s;
        s.id = firstId + i;
        s.title = QStringLiteral("书%1").arg(s.id);
        if (!addBook(s))
            return false;
    }
    return true;
}

// The built-in sample book goes, for an empty shelf.
inline bool removeSampleBook() {
    return db().deleteBookByID(0);
}

inline QString partialPath(qint64 id) {
    return ZVRFileManager::getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(id);
}

inline bool writePartial(qint64 id, qint64 bytes) {
    QFile f(partialPath(id));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(QByteArray(bytes, 'z')) == bytes;
}

inline bool writeCover(qint64 id, const QColor &color = Qt::darkGreen) {
    ZVRFileManager::getBookSavePath(id);
    QImage img(30, 40, QImage::Format_ARGB32);
    img.fill(color);
    return img.save(ZVRFileManager::getBookCoverFilePath(id, QStringLiteral("%1Image").arg(id)),
                    "PNG");
}

// A reading position of the account for the book (progress 0..1).
inline bool addReadingState(qint64 id, const QString &account, float progress,
                            const QString &lastRead = QStringLiteral("2026-12-01 10:00:00")) {
    ZVRCurrentBookState s;
    s.bookId = id;
    s.serverBookId = 1000 + id;
    s.accountId = account;
    s.readSchedule = progress;
    s.languageType = 1;
    s.lastReadTime = lastRead;
    s.lastOprationTime = lastRead;
    return db().saveCurrentState(s);
}

inline bool addBookmark(qint64 id, const QString &account, int markId) {
    ZVRBookMark m;
    m.markId = markId;
    m.bookServerId = id; // the local id, as the bookmark table keeps it
    m.accountId = account;
    m.edition = 1;
    m.paragraphId = 3;
    m.log = QStringLiteral("excerpt");
    return db().saveBookmark(m);
}

} // namespace shelftest
