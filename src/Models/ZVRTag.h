#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <memory>

// A tag (id and name).
class ZVRTag {
public:
    QVariant tagID;
    QString tagName;

    // Reads nothing: the server's tag records carry nothing the program keeps.
    static std::shared_ptr<ZVRTag> initWithJSONDictionary(const QJsonObject &) {
        return std::make_shared<ZVRTag>();
    }
};
