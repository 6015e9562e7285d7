#pragma once

#include "Models/Requests/ZVRUpdateUserInfo.h"
#include "Services/ZVRService.h"

#include <QList>
#include <memory>

class ZVRUpdateBook;

// Upload of the account's reading positions ("/Congradient.svc/UplodadUserInfo").
// Replies and failures: ZVRUpdateUserInfo.
class ZVRSynchroService : public ZVRTypedService<ZVRUpdateUserInfo> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void uploadToServer(const QString &accountId,
                        const QList<std::shared_ptr<ZVRUpdateBook>> &bookList);

protected:
    // Its answer decides what the program keeps: read the one way (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return true; }
};
