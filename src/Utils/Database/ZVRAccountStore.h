#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

#include <memory>

class ZVRAccount;

// Reading settings per account (ZVRAccount), replaced whole on save.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRAccountStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    bool saveAccount(const ZVRAccount &account);
    std::shared_ptr<ZVRAccount> queryAccountByAccountID(const QString &accountId);
};
