#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QList>
#include <QString>

#include <memory>

class ZVRPage;
class ZVRParseBook;

// The pagination cache (ZVRParseBook, ZVRParsePage). The running program lays every book out
// afresh; these belong to the store's interface for a later feature.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRPaginationCacheStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    bool saveParseBook(const ZVRParseBook &header);
    std::shared_ptr<ZVRParseBook> getParseBook(qint64 bookId, float fontSize, int edition);
    bool updateParseBookFinished(const ZVRParseBook &header);
    bool savePageInfo(const ZVRPage &page, int parseId);
    bool isParseBookExist(qint64 bookId, float fontSize, int edition);
    QList<std::shared_ptr<ZVRPage>> getParsePageWithParseId(int parseId);
};
