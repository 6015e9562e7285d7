#include "Services/ZVRSynchroService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRSynchroService::uploadToServer(const QString &accountId,
                                       const QList<std::shared_ptr<ZVRUpdateBook>> &bookList) {
    ZVRUpdateUserInfo record;
    record.accountId = accountId;
    record.bookListArray = bookList;
    // Sent exactly as the JSON writer makes it ("/" is not escaped by it).
    post(ZVRURLUtil::getUploadadUserInfoUrl(), record, Cookie::Session);
}
