#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>
#include <memory>

class ZVRNote;

// Reply of the note query: the server's notes of the book.
class ZVRGetNoteResp : public ZVRRequest {
public:
    // One note per element of the reply's "minutes", in order, whatever the error code.
    QList<std::shared_ptr<ZVRNote>> minutes;
    // Whether the reply carried a "minutes" array (an empty one included) whose every element
    // is a note record.
    bool hasMinutes = false;

    void initWithJSONDictionary(const QJsonObject &json) override;
};
