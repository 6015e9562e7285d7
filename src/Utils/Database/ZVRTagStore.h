#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QList>
#include <QString>

#include <memory>

class ZVRTag;

// Tags (ZVRTag) and the word list (englishDict); nothing in the program uses them yet.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRTagStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    bool deleteAllTag();
    bool saveTag(const ZVRTag &tag);
    QList<std::shared_ptr<ZVRTag>> queryAllTag();
    QString translateWords(const QString &word);
};
