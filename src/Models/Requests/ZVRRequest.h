#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Base of every request and reply record of the web service: the error code with its
// message, and the device fields every request body carries.
class ZVRRequest {
public:
    ZVRRequest() = default;
    virtual ~ZVRRequest();

    int errorCode = 0;             // 0: success
    QString errorMessage;          // set together with the code (see setErrorCode)
    std::optional<int> deviceType; // "deviceType": number from the hardware model
    QString deviceToken;           // "deviceToken": the device identifier; null when unset

    // Reads the integer "errorCode" (0 when absent) and sets it with setErrorCode. Reply
    // records override it, call this first and then read their own keys.
    virtual void initWithJSONDictionary(const QJsonObject &json);

    // Stores the code; for a code with a message (see messageForErrorCode) also sets the
    // message. Other codes leave the message as it was.
    void setErrorCode(int code);
    // The message of an error code, or a null text for codes without one.
    static QString messageForErrorCode(int code);

    // The record's own body keys; the base has none. Each key is present only when set.
    virtual QJsonObject getJSONDictionary() const;
    // The JSON text of the body: the record's own keys plus "deviceType" and "deviceToken"
    // (each when set). Written compactly as UTF-8 JSON; "/" stays unescaped.
    virtual QString getJSONString() const;

    // Compact JSON text of an object.
    static QString toJSONText(const QJsonObject &object);
};
