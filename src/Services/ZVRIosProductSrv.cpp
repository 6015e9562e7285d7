/*
 * Asks the web service, with the session cookie, for a book's store product identifier.
 */
#include "Services/ZVRIosProductSrv.h"

#include "Models/Requests/ZVRIosProductReq.h"
#include "Utils/ZVRURLUtil.h"

void ZVRIosProductSrv::getIOSProductByBookId(qint64 bookId) {
    ZVRIosProductReq record;
    record.bookId = bookId;
    post(ZVRURLUtil::getIosProductUrl(), record, Cookie::Session);
}
