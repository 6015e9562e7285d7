#pragma once

#include <QString>

// The plain text of a chapter page, read by one forward scan: tags are dropped, the contents of
// head, title, script, style and template elements are left out, comments and declarations are
// skipped, character references are decoded, white space collapses to one space as a browser
// shows it (kept inside pre), and block elements (p, div, headings, list items, table cells, br,
// ...) end a line. No tree is built and nothing is nested, so the effort grows with the length of
// the page and nothing else: a page of 100,000 nested elements costs what any page of its size
// costs. The page is outside input.
class ZVRHtmlText {
public:
    // At most this many UTF-16 units of text are kept (a chapter holds a few tens of thousands).
    static constexpr qsizetype kMaxTextLength = 8 * 1024 * 1024;

    // The text of `html`, cut at `maxLength` units (never inside a surrogate pair).
    static QString plainText(const QString &html, qsizetype maxLength = kMaxTextLength);
    // The character a reference name stands for ("amp" gives '&'; the HTML 4 names and "apos");
    // a null character for an unknown name.
    static QChar namedCharacter(QStringView name);
};
