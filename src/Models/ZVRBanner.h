#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One banner of the store's carousel. A plain record: copies carry all five fields.
class ZVRBanner {
public:
    // What a tap opens.
    static constexpr int TargetBook = 1;    // a book of the store: targetSource is its server id
    static constexpr int TargetWebPage = 0; // a web page: targetSource is its address

    int bannerId = 0;     // "bannerId"
    QString title;        // "title" (not shown)
    QString bannerUrl;    // "bannerUrl": the picture
    int targetType = 0;   // "targetType": 1 a book, 0 a web page, anything else opens nothing
    QString targetSource; // "targetSource"

    // Keys whose numbers do not fit their fields (a targetType of 2^32 + 1) are added to
    // `outOfRange` (when given); the record that holds the banner refuses the reply then.
    static ZVRBanner initWithJSONDictionary(const QJsonObject &json,
                                            QStringList *outOfRange = nullptr);
};
