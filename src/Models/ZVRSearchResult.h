#pragma once

#include <QString>

#include <memory>

// One hit of the in-book search: where it is (chapter, page of the edition's page list) and the
// text around it.
class ZVRSearchResult {
public:
    int chapterIndex = 0;     // spine index of the chapter
    int pageIndex = 0;        // index in the edition's page list when the hit was found
    int hitIndex = 0;         // always 0
    QString neighboringText;  // the text around the hit, decoded
    QString originatingQuery; // the text searched for
    int pageInChapter = 0;    // the hit's page within its chapter

    // A hit whose neighbouring text arrives in the search script's escape() form ("%XX" for a
    // character below 256, "%uXXXX" for any other UTF-16 unit). The text is decoded once, here,
    // and never run as script; a "%" that starts no valid escape stays as it is.
    static std::shared_ptr<ZVRSearchResult>
    initWithChapterIndex(int chapterIndex, int pageIndex, int hitIndex,
                         const QString &escapedNeighboringText, const QString &originatingQuery);

    // Decodes the escape() form as the page's unescape() would, without a page.
    static QString unescape(const QString &escaped);
};
