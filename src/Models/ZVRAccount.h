#pragma once

#include <QDateTime>
#include <QString>

// Reading settings of one account (font size, brightness, night mode) plus the progress and last
// reading time of the book the record is attached to (those two are not stored with the account).
class ZVRAccount {
public:
    QString accountID;
    int fontSize = 100; // a new account record starts at 100; readers map it to 16..20
    float brightness = 1.0f;
    int nightMode = 0;
    float readingProgress = 0.0f;
    QDateTime lastReadTime;
};
