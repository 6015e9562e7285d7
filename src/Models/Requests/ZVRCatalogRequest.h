#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRCatalog.h"

#include <QList>

#include <memory>
#include <optional>

// The request and the reply of the category tree ("/SearchService.svc/GetCatalog"). The request
// carries only the device fields. The reply's `catalogs` are the entries of "catalogTree" in
// reply order (empty when the key is missing); unset when the error code is not 0 or when a
// category id does not fit its field (the reply then counts as failed, code 10).
class ZVRCatalogRequest : public ZVRRequest {
public:
    std::optional<QList<std::shared_ptr<ZVRCatalog>>> catalogs;

    void initWithJSONDictionary(const QJsonObject &json) override;
};
