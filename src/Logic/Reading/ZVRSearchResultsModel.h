#pragma once

#include "Logic/Reading/ZVRSearchEngine.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ZVRBookEdition;
class ZVRChapter;
class ZVRSearchResult;

// The results list of the in-book search, without widgets: searches an edition chapter by
// chapter for a text and keeps the hits as rows.
//
// A chapter is rendered only when its plain text holds the query (ignoring case); such chapters
// are loaded one after another in one off-screen search engine made for the search (never one
// per chapter) and released when the search ends; a search never makes its engine while the last
// one is alive. The search stops after the first chapter that
// brings the hit count to 200 or more. It ends with searchFinished(count), also when a chapter
// fails to load (with the hits found so far). Starting a search abandons the one still running:
// its late hits never reach the new list. A row names the page it opens by the number the reader
// shows under that page, which the reader gives as a numbering (page index to number). Main
// thread only.
class ZVRSearchResultsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kHitLimit = 200;
    // The number (from 1) the reader shows under page `index` of the edition on screen.
    using PageNumbering = std::function<int(int index)>;

    explicit ZVRSearchResultsModel(QObject *parent = nullptr);
    ~ZVRSearchResultsModel() override;

    // Makes the off-screen engine of a search (view size: page width x page height). Without
    // one, chapters that hold the text cannot be rendered and the search ends there.
    void setEngineFactory(ZVRSearchEngine::Factory factory);
    // The edition searched (`epubViewController`).
    void setEdition(const std::shared_ptr<ZVRBookEdition> &edition);
    const std::shared_ptr<ZVRBookEdition> &edition() const { return m_edition; }
    // How the reader numbers the pages of the edition searched (the one on screen while the
    // search screen covers it). Without one a page's number is its index + 1.
    void setPageNumbering(PageNumbering numbering);

    // Starts a search: an empty result list, then chapter 0. An empty query finds nothing.
    void searchString(const QString &query);
    // Searches chapter `index` (and on, as the rules say).
    void searchStringInChapterAtIndex(int index);
    // Gives up the running search, if any: no further hit and no searchFinished() from it.
    void abandon();

    bool isSearching() const { return m_searching; }
    const QList<std::shared_ptr<ZVRSearchResult>> &results() const { return m_results; }
    QString currentQuery() const { return m_currentQuery; }
    int currentChapterIndex() const { return m_currentChapterIndex; }
    // Chapters rendered by the current or last search, in order.
    const QList<int> &renderedChapters() const { return m_rendered; }

    // ---- Rows ----
    int rowCount() const { return int(m_results.size()); }
    // "page %d" of the row: the number of the page a choice of the row shows (jumpTarget; the
    // page the hit was found on when its chapter has no pages in the list).
    QString pageLabel(int row) const;
    // The row's rich text (every part HTML-escaped), its words in `textColor` (CSS).
    QString rowMarkup(int row, const QString &textColor = QStringLiteral("#000000"),
                      const QString &hitColor = QStringLiteral("red")) const;

    // The page of the edition's page list that shows the result: the hit's page of its chapter
    // among the pages the edition holds now (clamped to the chapter's last page), -1 when the
    // chapter has no pages in the list.
    static int jumpTarget(const ZVRBookEdition &edition, const ZVRSearchResult &result);
    // Choosing a row: chosen() with the chapter, the page to show and the result.
    void choose(int row);

    // Sum of the page counts of the edition's chapters before `chapter`.
    static int pagesBefore(const ZVRBookEdition &edition, int chapter);

Q_SIGNALS:
    // The list changed (a new search, hits of a chapter).
    void resultsChanged();
    // The search ended with `count` results.
    void searchFinished(int count);
    // A row was chosen: show page `pageIndex` of the edition (see jumpTarget).
    void chosen(int chapterIndex, int pageIndex, std::shared_ptr<ZVRSearchResult> result);

private:
    void searchLoaded(quint64 run, int chapter, const ZVRSearchEngine::Outcome &outcome);
    void continueAfter(int chapter);
    void finish();

    ZVRSearchEngine::Factory m_factory;
    PageNumbering m_numbering;
    std::shared_ptr<ZVRBookEdition> m_edition;
    std::shared_ptr<ZVRSearchEngine> m_engine;
    // The engine of a search that ended inside its report: let go on the next turn of the event
    // loop, or before the next engine is made, so that one off-screen view is alive at most.
    std::shared_ptr<ZVRSearchEngine> m_retired;
    QList<std::shared_ptr<ZVRSearchResult>> m_results;
    QString m_currentQuery;
    int m_currentChapterIndex = 0;
    QList<int> m_rendered;
    quint64 m_run = 0;
    bool m_searching = false;
};
