#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>
#include <memory>

class ZVRNote;

// Reply of a note save: the notes as the server now holds them.
class ZVRSaveNoteResp : public ZVRRequest {
public:
    // One note per element of the reply's "minutes", in order, whatever the error code.
    QList<std::shared_ptr<ZVRNote>> minuteList;

    void initWithJSONDictionary(const QJsonObject &json) override;
};
