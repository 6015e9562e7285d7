#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The web service's error codes. Records carry the code as this type; the JSON carries the
// integer, and a code the table does not name (9, 12 to 16, above 20, negative) is kept as it is.
enum class ZVRErrorCode : int {
    Success = 0,
    DeviceCheckFailed = 1,
    IdentityCheckFailed = 2,
    LoginExpired = 3,
    RequestCheckFailed = 4,
    UnknownServerError = 5,
    BadParameters = 6,
    NicknameTaken = 7,
    EmailTaken = 8,
    RequestFailed = 10, // also every transport failure
    AlreadyBought = 11,
    WithdrawnByRegulation = 17,
    Withdrawn = 18,
    Withdrawn19 = 19,
    Withdrawn20 = 20,
};

// Base of every request and reply record of the web service: the error code with its
// message, and the device fields every request body carries.
class ZVRRequest {
public:
    ZVRRequest() = default;
    virtual ~ZVRRequest();

    ZVRErrorCode errorCode = ZVRErrorCode::Success;
    QString errorMessage;          // set together with the code (see setErrorCode)
    std::optional<int> deviceType; // "deviceType": number from the hardware model
    QString deviceToken;           // "deviceToken": the device identifier; null when unset

    // Reads the integer "errorCode" (0 when absent) and sets it with setErrorCode. Reply
    // records override it, call this first and then read their own keys. An error code that
    // is not exactly an integer of 32 bits (0.5, "0.5", 1e300) makes the reply unusable (see
    // rejectOutOfRange), never a success.
    virtual void initWithJSONDictionary(const QJsonObject &json);

    // A reply whose numbers do not fit their fields cannot be trusted: it becomes a failed
    // call (error code 10, as an answer that is not JSON) and the keys are logged.
    void rejectOutOfRange(const QStringList &keys);
    static constexpr ZVRErrorCode kUnusableReplyCode = ZVRErrorCode::RequestFailed;

    // Stores the code; for a code with a message (see messageForErrorCode) also sets the
    // message. Other codes leave the message as it was.
    void setErrorCode(ZVRErrorCode code);
    // The message of an error code, or a null text for codes without one.
    static QString messageForErrorCode(ZVRErrorCode code);
    // Whether the record reports success (code 0).
    bool succeeded() const { return errorCode == ZVRErrorCode::Success; }

    // The record's own body keys; the base has none. Each key is present only when set.
    virtual QJsonObject getJSONDictionary() const;
    // The JSON text of the body: the record's own keys plus "deviceType" and "deviceToken"
    // (each when set). Written compactly as UTF-8 JSON; "/" stays unescaped.
    virtual QString getJSONString() const;

    // Compact JSON text of an object.
    static QString toJSONText(const QJsonObject &object);
};
