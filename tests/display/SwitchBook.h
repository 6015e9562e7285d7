#pragma once

// A two-chapter bilingual book whose layout is known to the point (pages 468 points high), for
// the suites that switch editions on the display.

#include "support/EpubBuilder.h"

#include <QList>
#include <QString>

namespace zvrdisplay {

// A paragraph of a fixed height (points), so that the layout is known to the point.
inline QString fixedBlock(int id, int height, const QString &text) {
    return QStringLiteral("<p id=\"%1\" style=\"height:%2px;margin:0;padding:0;overflow:hidden\">"
                          "%3</p>")
        .arg(id)
        .arg(height)
        .arg(text);
}

// Chapter 1: the Chinese paragraphs are 200 points high, so paragraph 3 is the first to end on
// the second page (468 points a page); in English paragraph 3 starts 122 points down the second
// page, and the chapter of 1852 points fills its fourth page but for 20 points. A switch on the
// second Chinese page aligns paragraph 3 with a spacer, which gives the English chapter a fifth
// page; chapter 2 follows, two pages in each edition.
inline zvrtest::EpubBuilder switchBook() {
    zvrtest::EpubBuilder b;
    QString zh, en;
    for (int id = 1; id <= 6; ++id)
        zh += fixedBlock(id, 200, QStringLiteral("第一章第%1段。").arg(id));
    const QList<int> heights{490, 100, 300, 300, 300, 362};
    for (int id = 1; id <= 6; ++id)
        en += fixedBlock(id, heights[id - 1], QStringLiteral("Chapter one, paragraph %1.").arg(id));
    b.addChapter(1001, zh, en, QStringLiteral("第1章"), QStringLiteral("Chapter 1"));
    b.addChapter(1002,
                 fixedBlock(1, 300, QStringLiteral("第二章第1段。")) +
                     fixedBlock(2, 300, QStringLiteral("第二章第2段。")),
                 fixedBlock(1, 300, QStringLiteral("Chapter two, paragraph 1.")) +
                     fixedBlock(2, 300, QStringLiteral("Chapter two, paragraph 2.")),
                 QStringLiteral("第2章"), QStringLiteral("Chapter 2"));
    return b;
}

} // namespace zvrdisplay
