#pragma once

#include "Services/ZVRService.h"

#include <QList>
#include <memory>

class ZVRUpdateBook;

// Upload of the account's reading positions ("/Congradient.svc/UplodadUserInfo").
// Replies: ZVRUpdateUserInfo; a failure: a plain ZVRRequest with code 10.
class ZVRSynchroService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void uploadToServer(const QString &accountId,
                        const QList<std::shared_ptr<ZVRUpdateBook>> &bookList);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};
