#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

class ZVRBook;

// One entry of the server's list of the account's books: the book, where the account stands
// in it and whether the account owns it.
class ZVRBookState {
public:
    std::shared_ptr<ZVRBook> book; // without editions
    int chapterNo = 0;
    int paragraphNo = 0;
    float readSchedule = 0;
    QString timestamp = QStringLiteral("0"); // "0": never read
    bool isBuy = false;
    QJsonValue appSupport; // as the server gives it
    int languageType = 0;

    // Keys whose numbers do not fit their fields are added to `outOfRange` (when given).
    static std::shared_ptr<ZVRBookState> initWithJSONDictionary(const QJsonObject &json,
                                                                QStringList *outOfRange = nullptr);
};
