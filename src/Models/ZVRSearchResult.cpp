/*
 * Decodes the search script's escape() form of neighbouring text and builds search hits from it.
 * unescape walks the text once. It uses hexAt to read a fixed run of hex digits, and hexAt uses
 * hexValue for each digit. Any character that starts no valid escape is copied unchanged.
 */
#include "Models/ZVRSearchResult.h"

namespace {

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value of `count` hex digits at `at`, or -1 when they are not all there.
int hexAt(const QString &s, qsizetype at, int count) {
    // A run cut off by the end of the text gives -1, so a trailing "%4" is copied as it is.
    if (at + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexValue(s.at(at + i));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace

QString ZVRSearchResult::unescape(const QString &escaped) {
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c == u'%') {
            // When "%u" has bad or too few digits, nothing is decoded. The "%" is copied and the
            // "u" follows as plain text.
            if (i + 1 < escaped.size() && escaped.at(i + 1) == u'u') {
                const int v = hexAt(escaped, i + 2, 4);
                if (v >= 0) {
                    out += QChar(char16_t(v));
                    // Together with the loop's own increment, this moves past all six characters
                    // of "%uXXXX".
                    i += 5;
                    continue;
                }
            } else {
                const int v = hexAt(escaped, i + 1, 2);
                if (v >= 0) {
                    out += QChar(char16_t(v));
                    // This likewise moves past "%XX"; for example, "%41" becomes "A".
                    i += 2;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

std::shared_ptr<ZVRSearchResult>
ZVRSearchResult::initWithChapterIndex(int chapterIndex, int pageIndex, int hitIndex,
                                      const QString &escapedNeighboringText,
                                      const QString &originatingQuery) {
    auto r = std::make_shared<ZVRSearchResult>();
    r->chapterIndex = chapterIndex;
    r->pageIndex = pageIndex;
    r->hitIndex = hitIndex;
    r->neighboringText = unescape(escapedNeighboringText);
    r->originatingQuery = originatingQuery;
    return r;
}
