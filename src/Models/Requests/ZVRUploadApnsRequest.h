#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the push-token upload.
class ZVRUploadApnsRequest : public ZVRRequest {
public:
    QString apnsToken; // the push token as lower-case hexadecimal text

    // "apnsToken" (when set).
    QJsonObject getJSONDictionary() const override;
};
