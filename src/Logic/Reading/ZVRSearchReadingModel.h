#pragma once

#include "Logic/Reading/ZVRSearchResultsModel.h"

#include <QObject>
#include <QString>

#include <memory>

class ZVRBookEdition;
class ZVRSearchResult;

// The in-book search screen without widgets: what it shows while idle, searching and finished,
// and what its search bar does. It owns the results list's logic (results()).
//
// Idle: the hint shows; a search shows the dimming view with the waiting indicator and
// "努力搜寻中…" until the results list reports the end; then either the no-result view or the
// title "已找到%d条结果" with its line. Cancelling closes the screen and lets a running search go
// on (its results stay for the next showing); a new search abandons the running one.
class ZVRSearchReadingModel : public QObject {
    Q_OBJECT
public:
    explicit ZVRSearchReadingModel(QObject *parent = nullptr);

    ZVRSearchResultsModel *results() const { return m_results; }

    // The edition on screen and its language, set by the reading screen at each showing.
    void setCurrentBookEdition(const std::shared_ptr<ZVRBookEdition> &edition);
    const std::shared_ptr<ZVRBookEdition> &currentBookEdition() const { return m_edition; }
    void setCurrentLang(int lang) { m_currentLang = lang; }
    int currentLang() const { return m_currentLang; }
    void setBookTitle(const QString &title);
    QString bookTitle() const { return m_bookTitle; }

    // ---- Input ----
    // The text given by the reading screen: shown in the search bar; the empty text leaves the
    // hint and no table, any other text starts the search at once.
    void setSearchText(const QString &text);
    // The search button with the search bar's text.
    void searchBarSearchButtonClicked(const QString &text);
    // The cancel button: the screen goes, a running search goes on.
    void searchBarCancelButtonClicked();
    // A row chosen in the results list.
    void chooseRow(int row);

    // ---- What the screen shows ----
    QString searchText() const { return m_searchText; }
    bool hintVisible() const { return m_hintVisible; }
    bool tableVisible() const { return m_tableVisible; }
    bool resultTitleVisible() const { return m_resultTitleVisible; }
    QString resultTitle() const { return m_resultTitle; }
    bool noResultVisible() const { return m_noResultVisible; }
    // The dimming view, the spinning indicator and the waiting label.
    bool waiting() const { return m_waiting; }
    static QString waitingText() { return QStringLiteral("努力搜寻中…"); }

Q_SIGNALS:
    // Something shown changed: the screen redraws from the getters.
    void changed();
    // The keyboard goes away (a search starts, the screen closes).
    void keyboardDismissed();
    // The screen asks to be closed (cancel).
    void dismissRequested();
    // A result was chosen: the reading screen closes the search screen and shows the page.
    void loadSpine(int chapterIndex, int pageIndex, std::shared_ptr<ZVRSearchResult> result);

private:
    void searchFinished(int count);

    ZVRSearchResultsModel *m_results = nullptr;
    std::shared_ptr<ZVRBookEdition> m_edition;
    int m_currentLang = 1;
    QString m_bookTitle;
    QString m_searchText;
    bool m_hintVisible = true;
    bool m_tableVisible = false;
    bool m_resultTitleVisible = false;
    QString m_resultTitle;
    bool m_noResultVisible = false;
    bool m_waiting = false;
};
