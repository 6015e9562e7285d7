/*
 * Implements the shared base of the web service records. Reply parsing starts here by reading the
 * error code, and setErrorCode pairs each code with its message. getJSONString merges the subclass
 * body from getJSONDictionary with the device fields before writing compact text. Subclasses that
 * refuse a reply call rejectOutOfRange, which logs the offending keys and forces code 10.
 */
#include "Models/Requests/ZVRRequest.h"

#include "Models/ZVRJSONValue.h"
#include "Platform/Log.h"

#include <QJsonDocument>

ZVRRequest::~ZVRRequest() = default;

void ZVRRequest::initWithJSONDictionary(const QJsonObject &json) {
    zvrjson::Reader reader(json);
    const int code = reader.exactInteger<int>(QStringLiteral("errorCode"));
    if (!reader.ok()) {
        rejectOutOfRange(reader.outOfRange());
        // Returning before setErrorCode on the read code means a refused reply keeps code 10 and
        // its message.
        return;
    }
    setErrorCode(ZVRErrorCode(code));
}

void ZVRRequest::rejectOutOfRange(const QStringList &keys) {
    ZVRLOG(QStringLiteral("reply refused: numbers out of range in %1")
               .arg(keys.join(QStringLiteral(", "))));
    setErrorCode(kUnusableReplyCode);
}

QString ZVRRequest::messageForErrorCode(ZVRErrorCode code) {
    using C = ZVRErrorCode;
    switch (code) {
    case C::Success:
        return QStringLiteral("成功");
    case C::DeviceCheckFailed:
        return QStringLiteral("设备验证失败");
    case C::IdentityCheckFailed:
        return QStringLiteral("身份验证失败");
    case C::LoginExpired:
        return QStringLiteral("登录已过期，请重新登录");
    case C::RequestCheckFailed:
        return QStringLiteral("请求验证失败");
    case C::UnknownServerError:
        return QStringLiteral("未知服务器错误");
    case C::BadParameters:
        return QStringLiteral("请求参数错误");
    case C::NicknameTaken:
        return QStringLiteral("注册失败，昵称已用。");
    case C::EmailTaken:
        return QStringLiteral("注册失败，邮箱已用。");
    case C::RequestFailed:
        return QStringLiteral("请求服务器失败");
    case C::AlreadyBought:
        return QStringLiteral("选定图书为已购图书，请同步即可下载阅读。");
    case C::WithdrawnByRegulation:
        return QStringLiteral("根据相关法律法规和政策，该图书已经下架");
    case C::Withdrawn:
    case C::Withdrawn19:
    case C::Withdrawn20:
        return QStringLiteral("该图书已经下架，给您造成不便十分抱歉，请您继续浏览其它图书");
    // Codes without an entry return a null text, which setErrorCode reads as "keep the old
    // message".
    default:
        return QString();
    }
}

void ZVRRequest::setErrorCode(ZVRErrorCode code) {
    errorCode = code;
    const QString message = messageForErrorCode(code);
    // isNull is tested, not isEmpty. Every text in the table is non-empty, so only the default
    // branch skips the assignment. For example, code 9 set after code 5 keeps the code-5 message.
    if (!message.isNull())
        errorMessage = message;
}

QJsonObject ZVRRequest::getJSONDictionary() const {
    return QJsonObject();
}

QString ZVRRequest::getJSONString() const {
    QJsonObject body = getJSONDictionary();
    // Device fields are inserted after the subclass keys, so they replace a subclass key of the
    // same name.
    if (deviceType)
        body.insert(QStringLiteral("deviceType"), *deviceType);
    if (!deviceToken.isNull())
        body.insert(QStringLiteral("deviceToken"), deviceToken);
    return toJSONText(body);
}

QString ZVRRequest::toJSONText(const QJsonObject &object) {
    // Compact drops all whitespace between tokens.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
