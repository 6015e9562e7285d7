/*
 * Builds the ownership query from the stored account and the given book, then posts it with the
 * session cookie.
 */
#include "Services/ZVRGetBookBuySrv.h"

#include "Models/Requests/ZVRGetBookBuy.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRURLUtil.h"

void ZVRGetBookBuySrv::authenticatBookById(qint64 bookId) {
    ZVRGetBookBuy record;
    // Missing or non-numeric text yields 0.
    record.acountId = platform::UserDefaults::standard()
                          .stringForKey(QStringLiteral("accountID"))
                          .trimmed()
                          .toLongLong();
    record.bookId = bookId;
    post(ZVRURLUtil::getBookBuyUrl(), record, Cookie::Session);
}
