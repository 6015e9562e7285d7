#pragma once

#include <QList>
#include <QString>

// The texts of the in-book search: the hit list the search script leaves, and the result row.
namespace ZVRSearchText {

// One entry of the script's `results` text.
struct Hit {
    int order = 0;       // field 0: orders hits on one line
    int offset = 0;      // field 1: vertical offset in the chapter's flow, in points
    QString escapedText; // field 2: the neighbouring text in escape() form
};

// Splits `results` by ";" and each part by ","; keeps the parts of exactly three fields whose
// first two are integers, sorted by field 1, then field 0 (a stable sort: equal hits keep
// their order).
QList<Hit> parseResults(const QString &results);

// The hit's page within its chapter: offset / page height, truncated (0 for a height <= 0).
int pageInChapter(int offset, double pageHeight);

// The result row's rich text: the neighbouring text before the first occurrence of the query
// (exact case), the occurrence, and the text after it. When the query does not occur exactly,
// the first two are empty and the third is the whole text.
struct RowParts {
    QString before;
    QString match;
    QString after;
};
RowParts splitRow(const QString &neighboringText, const QString &query);
// The row's mark-up, with every part HTML-escaped (no text of the book or the query ever
// becomes mark-up) and nothing put between the parts: it reads as the book's text. The text
// around the hit is in `textColor` (a CSS colour), the hit in red.
QString rowMarkup(const RowParts &parts, const QString &textColor = QStringLiteral("#000000"),
                  const QString &hitColor = QStringLiteral("red"));
// "page %d" with the number the reader shows under the page.
QString pageLabel(int pageNumber);
// "已找到%d条结果".
QString resultTitle(int count);

} // namespace ZVRSearchText
