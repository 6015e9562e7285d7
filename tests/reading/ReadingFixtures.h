#pragma once

// Books and positions of the reading tests, stored as the program stores them: a scripted layout
// (page height H = 380) gives every offset as an exact number.

#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"

#include "support/EpubBuilder.h"
#include "support/ZipBuilder.h"

#include <QTest>

namespace readingtest {

inline QString para(int id, int height, const QString &text = QString()) {
    return QStringLiteral("<p id=\"%1\" data-h=\"%2\">%3</p>")
        .arg(id)
        .arg(height)
        .arg(text.isEmpty() ? QStringLiteral("text %1").arg(id) : text);
}

inline QString body(const QList<QPair<int, int>> &paras) {
    QString s;
    for (const auto &p : paras)
        s += para(p.first, p.second);
    return s;
}

// Chapter 1001: zh paragraphs of 200 points (pages 0..3); en paragraph 1 is 390 points, so
// paragraph 2 starts 10 points below the top of page 1. Chapter 1002: plain.
inline zvrtest::EpubBuilder switchBook(int enFirstHeight = 390) {
    zvrtest::EpubBuilder b;
    b.addChapter(1001, body({{1, 200}, {2, 200}, {3, 200}, {4, 200}, {5, 200}, {6, 200}}),
                 body({{1, enFirstHeight}, {2, 100}, {3, 300}, {4, 300}, {5, 300}, {6, 300}}));
    b.addChapter(1002, body({{1, 300}, {2, 300}}), body({{1, 300}, {2, 300}}));
    return b;
}

inline void storeBook(qint64 id, const zvrtest::EpubBuilder &b, int type = 1) {
    ZVRBook book;
    book.bookId = id;
    book.bookServerId = 700 + id;
    book.bookType = type;
    book.bookChineseTitle = QStringLiteral("书");
    book.bookEnglishTitle = QStringLiteral("Alice\\u0027s Book");
    QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
    const QString folder = ZVRFileManager::getBookSavePath(id);
    QVERIFY(b.writeBook(folder + QStringLiteral("/%1.zip").arg(id), QString::number(id)));
}

inline void storePosition(qint64 id, int lang, int chapterNo, int paragraphNo, int pageNumber,
                          const QString &time = QStringLiteral("2026-03-01 10:00:00")) {
    ZVRCurrentBookState s;
    s.bookId = id;
    s.serverBookId = 700 + id;
    s.accountId = QStringLiteral("0");
    s.languageType = lang;
    s.chapterNo = chapterNo;
    s.paragraphNo = paragraphNo;
    s.pageNumber = pageNumber;
    s.lastReadTime = time;
    s.lastOprationTime = time;
    QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
    QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
}

inline void storeServerPosition(qint64 id, int chapterNo, int paragraphNo,
                                const QString &timestamp) {
    // Server positions are kept for the account of the user default "accountID".
    platform::UserDefaults::standard().setObject(QStringLiteral("accountID"), QStringLiteral("0"));
    ZVRBookState st;
    st.book = ZVRBook::init();
    st.book->bookServerId = 700 + id;
    st.chapterNo = chapterNo;
    st.paragraphNo = paragraphNo;
    st.readSchedule = 0.5f;
    st.timestamp = timestamp;
    QVERIFY(ZVRDBAction::sharedDBAction().saveServerBookState(st));
}

} // namespace readingtest
