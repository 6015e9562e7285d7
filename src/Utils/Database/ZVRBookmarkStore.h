#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

class ZVRBookMark;

// Bookmarks (ZVRBookMark); a bookmark's bookID is the local book id. A bookmark of a page is
// found and removed by book, account, edition, chapter (ChapterID, the chapter index: paragraph
// ids start again in every chapter) and paragraph; a row stored without a chapter (NULL or
// empty) counts for every chapter, as it did before chapters were asked.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRBookmarkStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    bool saveBookmark(const ZVRBookMark &mark);
    int getMaxBookMark();
    bool deleteBookmarkByAccount(const QString &accountId, int paragraphId, qint64 bookId,
                                 int edition, int chapterId);
    // Deletes one bookmark of the book and account by its id.
    bool deleteBookmarkById(int markId, qint64 bookId, const QString &accountId);
    BookMarkList queryBookmarkBy(int paragraphId, qint64 bookId, const QString &accountId,
                                 int edition, int chapterId);
    BookMarkList queryBookmark(qint64 bookId, const QString &accountId, int edition);
    bool deleteBookmarkByBookId(qint64 bookId);
};
