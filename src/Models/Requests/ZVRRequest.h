#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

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
    // records override it, call this first and then read their own keys. An error code that
    // does not fit 32 bits makes the reply unusable (see rejectOutOfRange), never a success.
    virtual void initWithJSONDictionary(const QJsonObject &json);

    // A reply whose numbers do not fit their fields cannot be trusted: it becomes a failed
    // call (error code 10, as an answer that is not JSON) and the keys are logged.
    void rejectOutOfRange(const QStringList &keys);
    static constexpr int kUnusableReplyCode = 10;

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
