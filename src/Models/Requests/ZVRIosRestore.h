#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRRestoreProduct.h"

#include <QList>

#include <memory>
#include <optional>

// Request and reply of the restore: the restored store purchases in, how many the server
// restored out.
class ZVRIosRestore : public ZVRRequest {
public:
    std::optional<QList<std::shared_ptr<ZVRRestoreProduct>>> list; // "list" when set
    qint64 count = 0; // the reply's "successCount"; 0 when missing

    void initWithJSONDictionary(const QJsonObject &json) override;
    QJsonObject getJSONDictionary() const override;
};
