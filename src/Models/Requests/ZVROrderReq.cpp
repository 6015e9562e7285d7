/*
 * Builds the order call's JSON body. Single-precision prices are turned into doubles through their
 * shortest decimal text, so the JSON carries 1.99 and not the float widened to double.
 */
#include "Models/Requests/ZVROrderReq.h"

#include <QJsonArray>

#include <charconv>
#include <cstdlib>

double ZVROrderReq::priceNumber(float price) {
    char text[32];
    // to_chars without a precision writes the shortest text that reads back as the same float. One
    // byte is held back for the terminator written next.
    const auto result = std::to_chars(text, text + sizeof(text) - 1, price);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

QJsonObject ZVROrderReq::getJSONDictionary() const {
    QJsonObject o;
    o.insert(QStringLiteral("pay_type"), int(pay_type));
    o.insert(QStringLiteral("status"), int(status));
    o.insert(QStringLiteral("total_payments"), priceNumber(total_payments));
    o.insert(QStringLiteral("book_num"), int(book_num));
    QJsonArray list;
    for (const Item &item : items)
        list.append(QJsonObject{{QStringLiteral("book_id"), double(item.book_id)},
                                {QStringLiteral("payments"), priceNumber(item.payments)}});
    o.insert(QStringLiteral("items"), list);
    if (!pay_oid.isNull())
        o.insert(QStringLiteral("pay_oid"), pay_oid);
    return o;
}
