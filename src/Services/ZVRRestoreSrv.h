#pragma once

#include "Models/Requests/ZVRIosRestore.h"
#include "Services/ZVRService.h"

#include <QList>

#include <memory>

class ZVRRestoreProduct;

// The restore of store purchases into the signed-in account ("/PayService.svc/IosRestore").
// Replies and failures: ZVRIosRestore.
class ZVRRestoreSrv : public ZVRTypedService<ZVRIosRestore> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products);

protected:
    // Its answer decides what the program keeps: read the one way (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return true; }
};
