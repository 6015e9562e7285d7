/*
 * Builds one entry of the account's book list from its JSON object, reading each key through a
 * range-checking reader and collecting the keys whose numbers do not fit.
 */
#include "Models/Requests/ZVRBookState.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"

std::shared_ptr<ZVRBookState> ZVRBookState::initWithJSONDictionary(const QJsonObject &json,
                                                                   QStringList *outOfRange) {
    zvrjson::Reader r(json);
    auto s = std::make_shared<ZVRBookState>();
    QStringList bookKeys;
    s->book =
        ZVRBook::initWithJSONDictionary(json.value(QStringLiteral("book")).toObject(), &bookKeys);
    // The book's own out-of-range keys get a "book." prefix, so the caller can tell them apart
    // from the entry's keys.
    for (const QString &key : bookKeys)
        r.noteOutOfRange({QStringLiteral("book.") + key});
    s->chapterNo = r.integer<int>(QStringLiteral("chapterNo"));
    s->paragraphNo = r.integer<int>(QStringLiteral("paragraphNo"));
    s->readSchedule = float(r.number(QStringLiteral("readSchedule")));
    const QString timestamp = r.text(QStringLiteral("timestamp"));
    // An empty timestamp text becomes "0", the never-read value.
    s->timestamp = timestamp.isEmpty() ? QStringLiteral("0") : timestamp;
    s->isBuy = r.boolean(QStringLiteral("isBuy"));
    s->appSupport = json.value(QStringLiteral("appSupport"));
    s->languageType = r.integer<int>(QStringLiteral("languagetype"));
    // Keys are appended, so one list can gather the keys of many entries.
    if (outOfRange)
        *outOfRange << r.outOfRange();
    return s;
}
