/*
 * Parses the three reply shapes of the book-list calls: a plain list with keywords, a list under
 * "books", and a three-section recommendation page. It also builds the query body. Each parser
 * reads only after a zero error code and gathers every key whose number does not fit into one
 * list. It then calls refuseOutOfRange, which clears all reply fields and rejects the reply if any
 * key overflowed.
 */
#include "Models/Requests/ZVRBookListRequest.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"

#include <QJsonArray>

namespace {
// The books of a list; keys whose numbers do not fit go to `outOfRange`.
ZVRBookListRequest::BookList booksOf(const QJsonValue &list, QStringList &outOfRange) {
    ZVRBookListRequest::BookList books;
    for (const QJsonValue &entry : list.toArray())
        books.append(ZVRBook::initWithJSONDictionary(entry.toObject(), &outOfRange));
    return books;
}

// An absent "total" stays unset, which is distinct from a present 0.
std::optional<qint64> totalOf(const QJsonObject &json, QStringList &outOfRange) {
    if (!json.contains(QStringLiteral("total")))
        return std::nullopt;
    zvrjson::Reader reader(json);
    const qint64 total = reader.integer<qint64>(QStringLiteral("total"));
    outOfRange << reader.outOfRange();
    return total;
}
} // namespace

// Returns whether the reply was refused. It also clears the fields that only the recommendation
// parser sets, so no parser leaves partial records behind.
bool ZVRBookListRequest::refuseOutOfRange(const QStringList &outOfRange) {
    if (outOfRange.isEmpty())
        return false;
    // A reply that cannot be trusted carries none of its records.
    total.reset();
    bookList.reset();
    keywordsArray.reset();
    bookList1.reset();
    bookList2.reset();
    name0.clear();
    name1.clear();
    sid1 = 0;
    sid2 = 0;
    rejectOutOfRange(outOfRange);
    return true;
}

void ZVRBookListRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    QStringList outOfRange;
    total = totalOf(json, outOfRange);
    keywordsArray = QStringList();
    for (const QJsonValue &v : json.value(QStringLiteral("keywords")).toArray())
        keywordsArray->append(v.isString() ? v.toString() : v.toVariant().toString());
    bookList = booksOf(json.value(QStringLiteral("bookList")), outOfRange);
    refuseOutOfRange(outOfRange);
}

void ZVRBookListRequest::initSpecialBookListWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    QStringList outOfRange;
    total = totalOf(json, outOfRange);
    bookList = booksOf(json.value(QStringLiteral("books")), outOfRange);
    refuseOutOfRange(outOfRange);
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
    // The sections are positional. Section 0 fills name0, sid1 and bookList; section 1 holds raw
    // topics; section 2 fills name1, sid2 and bookList2. A two-section reply leaves the last three
    // empty or 0.
    const QJsonObject s0 = section(0), s1 = section(1), s2 = section(2);
    QStringList outOfRange;
    zvrjson::Reader first(s0), third(s2);
    name0 = zvrjson::stringValue(s0, QStringLiteral("name"));
    name1 = zvrjson::stringValue(s2, QStringLiteral("name"));
    sid1 = first.integer<qint64>(QStringLiteral("id"));
    sid2 = third.integer<qint64>(QStringLiteral("id"));
    outOfRange << first.outOfRange() << third.outOfRange();
    bookList = booksOf(s0.value(QStringLiteral("list")), outOfRange);
    bookList2 = booksOf(s2.value(QStringLiteral("list")), outOfRange);
    bookList1 = QVariantList();
    for (const QJsonValue &topic : s1.value(QStringLiteral("list")).toArray()) {
        // A topic's list node is read by the screens later: it must fit now.
        zvrjson::Reader reader(topic.toObject());
        // The value is discarded. The read only records an overflowing "id", which refuses the
        // whole reply.
        reader.integer<qint64>(QStringLiteral("id"));
        outOfRange << reader.outOfRange();
        bookList1->append(topic.toVariant());
    }
    refuseOutOfRange(outOfRange);
}

QJsonObject ZVRBookListRequest::getJSONDictionary() const {
    QJsonObject o;
    // The test is isNull, not isEmpty, so a search key that is set but empty is still sent.
    if (!searchKey.isNull())
        o.insert(QStringLiteral("searchKey"), searchKey);
    // 64-bit ids are sent as JSON doubles, which are exact only up to 2^53.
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
