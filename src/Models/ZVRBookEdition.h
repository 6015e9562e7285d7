#pragma once

#include <QList>

#include <memory>

class ZVRChapter;
class ZVRPage;
class ZVRBookMark;

// One language edition of a book: its chapters in spine order and the pages of the whole edition.
class ZVRBookEdition {
public:
    explicit ZVRBookEdition(int languageType = 0);
    static std::shared_ptr<ZVRBookEdition> initWithLanguageType(int languageType);

    int languageType = 0; // 1 Chinese, 2 English
    QList<std::shared_ptr<ZVRChapter>> chapters;
    QList<std::shared_ptr<ZVRPage>> pageArray;
    std::shared_ptr<ZVRBookMark> bookMark;
    qint64 totalWordsInBook = 0;
    bool allFilesParsed = false;
    // The chapter laid out again with a spacer at its top (an edition switch that aligns a
    // paragraph) and the spacer's height in points; -1 when no chapter carries one.
    int spacedChapterIndex = -1;
    float chapterSpacer = 0;

    // Sets totalWordsInBook to the sum of the chapters' character counts and returns it.
    qint64 getTotalWordsInBook();

    // A new edition with copies of the pages (and of the chapters), the same language, bookmark
    // object and word total; allFilesParsed is false (the caller sets it).
    std::shared_ptr<ZVRBookEdition> copy() const;
};
