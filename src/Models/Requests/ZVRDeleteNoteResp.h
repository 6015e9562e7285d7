#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>
#include <memory>

class ZVRNote;

// Reply of a note deletion.
class ZVRDeleteNoteResp : public ZVRRequest {
public:
    // One note per element of the reply's "minutes", in order, whatever the error code.
    QList<std::shared_ptr<ZVRNote>> minutes;

    void initWithJSONDictionary(const QJsonObject &json) override;
};
