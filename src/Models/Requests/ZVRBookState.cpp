#include "Models/Requests/ZVRBookState.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"

std::shared_ptr<ZVRBookState> ZVRBookState::initWithJSONDictionary(const QJsonObject &json) {
    auto s = std::make_shared<ZVRBookState>();
    s->book = ZVRBook::initWithJSONDictionary(json.value(QStringLiteral("book")).toObject());
    s->chapterNo = int(zvrjson::integerValue(json, QStringLiteral("chapterNo")));
    s->paragraphNo = int(zvrjson::integerValue(json, QStringLiteral("paragraphNo")));
    s->readSchedule = float(zvrjson::doubleValue(json, QStringLiteral("readSchedule")));
    const QString timestamp = zvrjson::stringValue(json, QStringLiteral("timestamp"));
    s->timestamp = timestamp.isEmpty() ? QStringLiteral("0") : timestamp;
    s->isBuy = zvrjson::boolValue(json, QStringLiteral("isBuy"));
    s->appSupport = json.value(QStringLiteral("appSupport"));
    s->languageType = int(zvrjson::integerValue(json, QStringLiteral("languagetype")));
    return s;
}
