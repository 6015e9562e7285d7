#pragma once

#include <QString>

// A bookmark. Note: `bookServerId` holds the book's LOCAL id, as the bookmark table does.
class ZVRBookMark {
public:
    int markId = 0;
    qint64 bookServerId = 0;
    QString accountId;
    int edition = 0;              // 1 or 2
    int chapterId = 0;            // chapter index
    int paragraphId = 0;          // paragraph at the top of the marked page
    int lineNumber = 0;           // line within that paragraph
    float paragraphOffset = 0.0f; // fraction of that paragraph above the page top
    float markPosition = 0.0f;    // progress through the book at the mark
    QString markTime;             // creation time, "yyyy-MM-dd HH:mm:ss"
    QString log;                  // excerpt shown in the bookmark list
    QString markContent;
};
