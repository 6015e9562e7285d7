#include "Models/Requests/ZVRBookListRequest.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"

#include <QJsonArray>

namespace {
ZVRBookListRequest::BookList booksOf(const QJsonValue &list) {
    ZVRBookListRequest::BookList books;
    for (const QJsonValue &entry : list.toArray())
        books.append(ZVRBook::initWithJSONDictionary(entry.toObject()));
    return books;
}

std::optional<qint64> totalOf(const QJsonObject &json) {
    if (!json.contains(QStringLiteral("total")))
        return std::nullopt;
    return zvrjson::integerValue(json, QStringLiteral("total"));
}
} // namespace

void ZVRBookListRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    total = totalOf(json);
    keywordsArray = QStringList();
    for (const QJsonValue &v : json.value(QStringLiteral("keywords")).toArray())
        keywordsArray->append(v.isString() ? v.toString() : v.toVariant().toString());
    bookList = booksOf(json.value(QStringLiteral("bookList")));
}

void ZVRBookListRequest::initSpecialBookListWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    total = totalOf(json);
    bookList = booksOf(json.value(QStringLiteral("books")));
}

void ZVRBookListRequest::initWithNewRecommendJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    const QJsonArray content = json.value(QStringLiteral("content")).toArray();
    // A section the reply does not hold reads as an empty one.
    const auto section = [&content](int i) {
        return i < content.size() ? content.at(i).toObject() : QJsonObject();
    };
    const QJsonObject s0 = section(0), s1 = section(1), s2 = section(2);
    name0 = zvrjson::stringValue(s0, QStringLiteral("name"));
    name1 = zvrjson::stringValue(s2, QStringLiteral("name"));
    sid1 = zvrjson::integerValue(s0, QStringLiteral("id"));
    sid2 = zvrjson::integerValue(s2, QStringLiteral("id"));
    bookList = booksOf(s0.value(QStringLiteral("list")));
    bookList2 = booksOf(s2.value(QStringLiteral("list")));
    bookList1 = QVariantList();
    for (const QJsonValue &topic : s1.value(QStringLiteral("list")).toArray())
        bookList1->append(topic.toVariant());
}

QJsonObject ZVRBookListRequest::getJSONDictionary() const {
    QJsonObject o;
    if (!searchKey.isNull())
        o.insert(QStringLiteral("searchKey"), searchKey);
    if (catalogId)
        o.insert(QStringLiteral("catalogId"), double(*catalogId));
    if (type)
        o.insert(QStringLiteral("type"), *type);
    if (start)
        o.insert(QStringLiteral("start"), *start);
    if (maximumSize)
        o.insert(QStringLiteral("maximumSize"), *maximumSize);
    if (sid)
        o.insert(QStringLiteral("id"), double(*sid));
    if (rows)
        o.insert(QStringLiteral("rows"), *rows);
    return o;
}
