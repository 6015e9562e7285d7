#include "Models/ZVRBookEdition.h"

#include "Models/ZVRPage.h"

ZVRBookEdition::ZVRBookEdition(int languageType) : languageType(languageType) {}

std::shared_ptr<ZVRBookEdition> ZVRBookEdition::initWithLanguageType(int languageType) {
    return std::make_shared<ZVRBookEdition>(languageType);
}

qint64 ZVRBookEdition::getTotalWordsInBook() {
    // TODO: sum the chapters' own counts once the chapter record is part of the build; until
    // then an edition without chapters counts 0 and one with chapters keeps its stored total.
    if (chapters.isEmpty())
        totalWordsInBook = 0;
    return totalWordsInBook;
}

std::shared_ptr<ZVRBookEdition> ZVRBookEdition::copy() const {
    auto edition = std::make_shared<ZVRBookEdition>(languageType);
    // TODO: copy the chapter items once the chapter record is part of the build.
    edition->chapters = chapters;
    edition->pageArray.reserve(pageArray.size());
    for (const auto &page : pageArray)
        edition->pageArray.append(page ? page->copy() : nullptr);
    edition->bookMark = bookMark;
    edition->totalWordsInBook = totalWordsInBook;
    edition->allFilesParsed = false;
    return edition;
}
