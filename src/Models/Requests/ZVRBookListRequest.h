#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>
#include <QVariantList>

#include <memory>
#include <optional>

class ZVRBook;

// The request and the reply of the store's book-list calls: the general book list
// ("/SearchService.svc/GetBookList"), the books of a list node ("/Node/Books"), the home page
// ("/Page/Home") and the frequent search keywords ("/Search/FrequencyKeywords").
//
// As a request every field is optional and sent only when set. As a reply one of three readers
// fills it; each reads the error code first and, when it is not 0, stops there and leaves every
// reply field unset. Once the code is 0 a list whose key is missing or empty is an empty list.
// A number that does not fit its field (a total or a book id of 1e300, a list node beyond 64
// bits) makes the reply code 10 with every reply field unset, never 0.
class ZVRBookListRequest : public ZVRRequest {
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;

    // ---- Request ----
    QString searchKey;               // "searchKey": words to search for (null: unset)
    std::optional<qint64> catalogId; // "catalogId": category
    std::optional<int> type;         // "type": 0 search, 1 category search, 2 special price, 4 free
    std::optional<int> start;        // "start": 1-based first entry wanted
    std::optional<int> maximumSize;  // "maximumSize": page size of the general list
    std::optional<qint64> sid;       // "id": list node (a home-page section or a topic)
    std::optional<int> rows;         // "rows": page size of a list node

    // ---- Reply ----
    std::optional<qint64> total;              // "total": entries of the whole list
    std::optional<BookList> bookList;         // the books (section 0 of the home page)
    std::optional<QStringList> keywordsArray; // "keywords" (list reader)
    std::optional<QVariantList> bookList1;    // home section 1: the topics as they stand
    std::optional<BookList> bookList2;        // home section 2: the new books
    // Home reader: the titles and list-node ids of sections 0 and 2 (empty and 0 when the
    // section is missing). The service leaves them for the other store screens.
    QString name0;
    qint64 sid1 = 0;
    QString name1;
    qint64 sid2 = 0;

    // List reader (general list, keywords): "total", "bookList", "keywords".
    void initWithJSONDictionary(const QJsonObject &json) override;
    // Node reader: "total" and "books".
    void initSpecialBookListWithJSONDictionary(const QJsonObject &json);
    // Home reader: {"content": [section 0, section 1, section 2]}. Sections that are missing
    // leave their lists empty; a reply without "content" leaves all three empty.
    void initWithNewRecommendJSONDictionary(const QJsonObject &json);

    QJsonObject getJSONDictionary() const override;

private:
    // Refuses the reply when keys were out of range: code 10, every reply field unset.
    bool refuseOutOfRange(const QStringList &outOfRange);
};
