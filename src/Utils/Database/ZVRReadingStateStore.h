#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ZVRBookState;
class ZVRCurrentBookState;
class ZVRUpdateBook;

// Reading positions: the device's own per book and account (ZVRBookState) and the one the server
// last reported (ZVRServerBookState).
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRReadingStateStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    bool saveCurrentState(const ZVRCurrentBookState &state);
    std::shared_ptr<ZVRCurrentBookState> queryBookState(qint64 bookId, const QString &accountId);
    // Adopts a server position (the record's bookId is the LOCAL id): page and edition switches
    // become -1, the page being unknown.
    bool updateLocalBookState(const ZVRUpdateBook &position);
    // The account's positions in books opened at least once, for upload (bookId = SERVER id).
    QList<std::shared_ptr<ZVRUpdateBook>> queryBookByAccountId(const QString &accountId);
    bool deleteBookStateByBookId(qint64 bookId);
    // The local id of the book read last (latest operation time) by any of the accounts among
    // the books still stored and opened at least once; none when no such book is there.
    std::optional<qint64> lastReadBookId(const QStringList &accountIds);
    // Records what the server reported for the signed-in account (user default "accountID").
    bool saveServerBookState(const ZVRBookState &state);
    // The server's position of a local book for the account (bookId = the LOCAL id), or none
    // when there is no row or it has no progress.
    std::shared_ptr<ZVRUpdateBook> queryServerBookStartByBookID(qint64 bookId,
                                                                const QString &accountId);
    // Deletes the rows of books no longer on the device. The argument is not used.
    bool deleteServerBookStateByBookId(qint64 bookId);
};
