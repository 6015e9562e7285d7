#pragma once

// What the per-concern stores share: the connection, the row-reading helpers, the row readers
// of records that more than one store returns, and the text forms the tables keep.

#include "Utils/ZVRDataBase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class ZVRAccount;
class ZVRBook;
class ZVRBookMark;
class ZVRNote;
class ZVRPurchaseData;

namespace zvrstore {

using BookPtr = std::shared_ptr<ZVRBook>;
using BookList = QList<BookPtr>;
using NotePtr = std::shared_ptr<ZVRNote>;
using NoteList = QList<NotePtr>;
using PurchaseList = QList<std::shared_ptr<ZVRPurchaseData>>;
using BookMarkList = QList<std::shared_ptr<ZVRBookMark>>;
using Row = ZVRDataBase::RowView;

inline ZVRDataBase &db() {
    return ZVRDataBase::share();
}

// Now as "yyyy-MM-dd HH:mm:ss" in local time.
QString now();
// The user default "accountID".
QString signedInAccount();
// A null text is written as the empty text.
inline QString orEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// A plain row of ZVRBook.
BookPtr readFullBook(const Row &r);

template <typename Reader>
auto queryList(const QString &sql, const QVariantList &values, Reader reader) {
    QList<decltype(reader(std::declval<const Row &>()))> list;
    db().queryEach(sql, values, [&](const Row &r) { list.append(reader(r)); });
    return list;
}

template <typename Reader>
auto queryFirst(const QString &sql, const QVariantList &values, Reader reader) {
    decltype(reader(std::declval<const Row &>())) first;
    bool seen = false;
    db().queryEach(sql, values, [&](const Row &r) {
        if (!seen)
            first = reader(r);
        seen = true;
    });
    return first;
}

template <typename Reader>
auto queryLast(const QString &sql, const QVariantList &values, Reader reader) {
    decltype(reader(std::declval<const Row &>())) last;
    db().queryEach(sql, values, [&](const Row &r) { last = reader(r); });
    return last;
}

// Whether the query gives a row.
bool exists(const QString &sql, const QVariantList &values);

// A WHERE clause built from conditions, with their bound values in order.
struct Filter {
    QStringList conditions;
    QVariantList values;
    void add(const QString &condition, const QVariant &value = QVariant()) {
        conditions << condition;
        if (value.isValid())
            values << value;
    }
    QString where() const {
        return conditions.isEmpty()
                   ? QString()
                   : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
};

} // namespace zvrstore
