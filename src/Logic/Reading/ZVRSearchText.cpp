#include "Logic/Reading/ZVRSearchText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ZVRSearchText {

QList<Hit> parseResults(const QString &results) {
    QList<Hit> hits;
    const QStringList entries = results.split(u';');
    for (const QString &entry : entries) {
        const QStringList fields = entry.split(u',');
        if (fields.size() != 3)
            continue;
        bool okOrder = false, okOffset = false;
        const int order = fields.at(0).trimmed().toInt(&okOrder);
        const int offset = fields.at(1).trimmed().toInt(&okOffset);
        if (!okOrder || !okOffset)
            continue;
        hits.append(Hit{order, std::max(offset, 0), fields.at(2)});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
    return hits;
}

int pageInChapter(int offset, double pageHeight) {
    if (pageHeight <= 0 || offset <= 0)
        return 0;
    return int(std::floor(double(offset) / pageHeight));
}

RowParts splitRow(const QString &text, const QString &query) {
    const qsizetype at = query.isEmpty() ? -1 : text.indexOf(query, 0, Qt::CaseSensitive);
    if (at < 0)
        return RowParts{QString(), QString(), text};
    return RowParts{text.left(at), text.mid(at, query.size()), text.mid(at + query.size())};
}

QString rowMarkup(const RowParts &p, const QString &textColor, const QString &hitColor) {
    // Sizes in points (a point is a pixel here); the faces fall back to the system font where
    // the desktop lacks them. The three parts follow each other as they stand in the book: a
    // space between them would split the word a hit lies in ("the re" for "there").
    return QStringLiteral(
               "<span style=\"font-family:'HelveticaNeue-CondensedBold';font-weight:bold;"
               "font-size:12px;color:%4\">%1</span>"
               "<span style=\"font-family:'AmericanTypewriter';font-size:12px;"
               "color:%5\">%2</span>"
               "<span style=\"font-family:'Futura';font-size:12px;color:%4\">"
               "%3</span>")
        .arg(p.before.toHtmlEscaped(), p.match.toHtmlEscaped(), p.after.toHtmlEscaped(),
             textColor.toHtmlEscaped(), hitColor.toHtmlEscaped());
}

QString pageLabel(int pageNumber) {
    return QStringLiteral("page %1").arg(pageNumber);
}

QString resultTitle(int count) {
    return QStringLiteral("已找到%1条结果").arg(count);
}

} // namespace ZVRSearchText
