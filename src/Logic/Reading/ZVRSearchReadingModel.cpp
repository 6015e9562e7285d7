/*
 * Holds the search screen's visibility flags and hands each search to the results model. That
 * model's `searchFinished` sets the flags that show the outcome, and its `chosen` is forwarded to
 * `loadSpine`. Each change to the flags emits `changed` so the view redraws.
 */
#include "Logic/Reading/ZVRSearchReadingModel.h"

#include "Logic/Reading/ZVRSearchText.h"
#include "Models/ZVRSearchResult.h"

ZVRSearchReadingModel::ZVRSearchReadingModel(QObject *parent)
    : QObject(parent), m_results(new ZVRSearchResultsModel(this)) {
    connect(m_results, &ZVRSearchResultsModel::searchFinished, this,
            &ZVRSearchReadingModel::searchFinished);
    connect(m_results, &ZVRSearchResultsModel::chosen, this, &ZVRSearchReadingModel::loadSpine);
}

void ZVRSearchReadingModel::setCurrentBookEdition(const std::shared_ptr<ZVRBookEdition> &edition) {
    m_edition = edition;
}

void ZVRSearchReadingModel::setBookTitle(const QString &title) {
    m_bookTitle = title;
    Q_EMIT changed();
}

void ZVRSearchReadingModel::setSearchText(const QString &text) {
    m_searchText = text;
    m_resultTitleVisible = false;
    m_hintVisible = true;
    m_noResultVisible = false;
    // Empty text shows the hint, hides the table and starts no search.
    if (text.isEmpty()) {
        m_tableVisible = false;
        Q_EMIT changed();
        return;
    }
    m_tableVisible = true;
    Q_EMIT changed();
    searchBarSearchButtonClicked(text);
}

void ZVRSearchReadingModel::searchBarSearchButtonClicked(const QString &text) {
    m_searchText = text;
    m_resultTitleVisible = false;
    m_noResultVisible = false;
    m_tableVisible = true;
    m_waiting = true;
    m_hintVisible = false;
    Q_EMIT changed();
    Q_EMIT keyboardDismissed();
    // The edition is handed over at each search, so the one set most recently is searched.
    m_results->setEdition(m_edition);
    m_results->searchString(text);
}

void ZVRSearchReadingModel::searchBarCancelButtonClicked() {
    Q_EMIT dismissRequested();
    Q_EMIT keyboardDismissed();
}

void ZVRSearchReadingModel::chooseRow(int row) {
    m_results->choose(row);
}

void ZVRSearchReadingModel::searchFinished(int count) {
    // A count of zero or less shows the no-result label. Otherwise ZVRSearchText builds the title,
    // for example from a count of 5.
    if (count < 1) {
        m_noResultVisible = true;
    } else {
        m_resultTitle = ZVRSearchText::resultTitle(count);
        m_resultTitleVisible = true;
    }
    m_hintVisible = false;
    m_waiting = false;
    Q_EMIT changed();
}
