#include "Models/Requests/ZVRRequest.h"

#include "Models/ZVRJSONValue.h"
#include "Platform/Log.h"

#include <QJsonDocument>

ZVRRequest::~ZVRRequest() = default;

void ZVRRequest::initWithJSONDictionary(const QJsonObject &json) {
    zvrjson::Reader reader(json);
    const int code = reader.integer<int>(QStringLiteral("errorCode"));
    if (!reader.ok()) {
        rejectOutOfRange(reader.outOfRange());
        return;
    }
    setErrorCode(code);
}

void ZVRRequest::rejectOutOfRange(const QStringList &keys) {
    ZVRLOG(QStringLiteral("reply refused: numbers out of range in %1")
               .arg(keys.join(QStringLiteral(", "))));
    setErrorCode(kUnusableReplyCode);
}

QString ZVRRequest::messageForErrorCode(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("成功");
    case 1:
        return QStringLiteral("设备验证失败");
    case 2:
        return QStringLiteral("身份验证失败");
    case 3:
        return QStringLiteral("登录已过期，请重新登录");
    case 4:
        return QStringLiteral("请求验证失败");
    case 5:
        return QStringLiteral("未知服务器错误");
    case 6:
        return QStringLiteral("请求参数错误");
    case 7:
        return QStringLiteral("注册失败，昵称已用。");
    case 8:
        return QStringLiteral("注册失败，邮箱已用。");
    case 10:
        return QStringLiteral("请求服务器失败");
    case 11:
        return QStringLiteral("选定图书为已购图书，请同步即可下载阅读。");
    case 17:
        return QStringLiteral("根据相关法律法规和政策，该图书已经下架");
    case 18:
    case 19:
    case 20:
        return QStringLiteral("该图书已经下架，给您造成不便十分抱歉，请您继续浏览其它图书");
    default:
        return QString();
    }
}

void ZVRRequest::setErrorCode(int code) {
    errorCode = code;
    const QString message = messageForErrorCode(code);
    if (!message.isNull())
        errorMessage = message;
}

QJsonObject ZVRRequest::getJSONDictionary() const {
    return QJsonObject();
}

QString ZVRRequest::getJSONString() const {
    QJsonObject body = getJSONDictionary();
    if (deviceType)
        body.insert(QStringLiteral("deviceType"), *deviceType);
    if (!deviceToken.isNull())
        body.insert(QStringLiteral("deviceToken"), deviceToken);
    return toJSONText(body);
}

QString ZVRRequest::toJSONText(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
