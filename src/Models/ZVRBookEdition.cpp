/*
 * Holds one language edition of a book and its layout data. getTotalWordsInBook sums the chapters
 * and caches the sum. copy builds a new edition with each chapter and page copied through its own
 * copy().
 */
#include "Models/ZVRBookEdition.h"

#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRPage.h"

ZVRBookEdition::ZVRBookEdition(int languageType) : languageType(languageType) {}

std::shared_ptr<ZVRBookEdition> ZVRBookEdition::initWithLanguageType(int languageType) {
    return std::make_shared<ZVRBookEdition>(languageType);
}

// Null chapters count as zero. The sum is recomputed on every call and stored in totalWordsInBook,
// replacing any earlier value.
qint64 ZVRBookEdition::getTotalWordsInBook() {
    qint64 total = 0;
    for (const auto &chapter : chapters) {
        if (chapter)
            total += chapter->totalWordsInChapter();
    }
    totalWordsInBook = total;
    return totalWordsInBook;
}

std::shared_ptr<ZVRBookEdition> ZVRBookEdition::copy() const {
    auto edition = std::make_shared<ZVRBookEdition>(languageType);
    edition->chapters.reserve(chapters.size());
    for (const auto &chapter : chapters)
        edition->chapters.append(chapter ? chapter->copy() : nullptr);
    edition->pageArray.reserve(pageArray.size());
    for (const auto &page : pageArray)
        edition->pageArray.append(page ? page->copy() : nullptr);
    edition->bookMark = bookMark;
    edition->totalWordsInBook = totalWordsInBook;
    // allFilesParsed is reset to false, not copied, so the copy counts as not fully parsed even
    // when the source was.
    edition->allFilesParsed = false;
    edition->spacedChapterIndex = spacedChapterIndex;
    edition->chapterSpacer = chapterSpacer;
    return edition;
}
