/*
 * Writes a reading position in two JSON forms. The list-entry form always sends every position
 * key, and the single-entry form leaves out zero values. Both send progress as text with four
 * decimals.
 */
#include "Models/Requests/ZVRUpdateBook.h"

namespace {
QString fourDecimals(double value) {
    // Progress is formatted as text, not a number: 0.5 gives "0.5000" and 1.0/3 gives "0.3333".
    return QString::asprintf("%.4f", value);
}
} // namespace

QJsonObject ZVRUpdateBook::getJSONDictinary() const {
    QJsonObject o;
    o.insert(QStringLiteral("bookId"), double(bookId));
    o.insert(QStringLiteral("chapterNo"), chapterNo);
    o.insert(QStringLiteral("paragraphNo"), paragraphNo);
    // This form's key is "readSchedule" while the single-entry form sends "readShedule"; the
    // language key is "languagetype" with a lower-case t.
    o.insert(QStringLiteral("readSchedule"), fourDecimals(readShedule));
    if (!timestamp.isEmpty())
        o.insert(QStringLiteral("timestamp"), timestamp);
    o.insert(QStringLiteral("languagetype"), languageType);
    return o;
}

QJsonObject ZVRUpdateBook::getJSONDictionary() const {
    QJsonObject o;
    // A zero id, chapter, paragraph or progress counts as unset and is omitted, so a chapter 0
    // cannot be sent in this form.
    if (bookId != 0)
        o.insert(QStringLiteral("bookId"), double(bookId));
    if (chapterNo != 0)
        o.insert(QStringLiteral("chapterNo"), chapterNo);
    if (paragraphNo != 0)
        o.insert(QStringLiteral("paragraphNo"), paragraphNo);
    if (readShedule != 0)
        o.insert(QStringLiteral("readShedule"), fourDecimals(readShedule));
    if (!timestamp.isEmpty())
        o.insert(QStringLiteral("timestamp"), timestamp);
    return o;
}
