#pragma once

#include <QString>

// The local reading position of one book for one account.
class ZVRCurrentBookState {
public:
    qint64 bookId = 0;              // local book id
    qint64 serverBookId = 0;        // the book's id on the web service
    QString accountId;              // "0" when nobody is signed in
    int chapterNo = 0;              // server chapter id of the chapter read
    int paragraphNo = 0;            // id of the paragraph at the top of the page
    int lineNo = 0;                 // line within that paragraph
    int pageNumber = 0;             // page index within the chapter
    float readSchedule = 0.0f;      // progress through the book, 0..1
    float paragraphSchedule = 0.0f; // fraction of the top paragraph above the page top
    int languageType = 0;           // edition read, 1 or 2; 0 while never opened
    int changeTimes = 0;            // number of edition switches
    QString lastReadTime;           // "yyyy-MM-dd HH:mm:ss"
    QString lastOprationTime;       // last operation on the book; the bookshelf sorts by it
};
