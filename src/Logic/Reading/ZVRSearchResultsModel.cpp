/*
 * Runs the in-book search as a chain of asynchronous steps. searchString resets the list and
 * starts at chapter 0. searchStringInChapterAtIndex skips chapters whose plain text lacks the
 * query and hands the first one that holds it to the off-screen engine. searchLoaded turns the
 * engine's report into rows, and continueAfter moves on. finish ends the chain once. The counter
 * m_run is bumped by abandon and finish, so a late report from an earlier run is dropped.
 * pageLabel, rowMarkup, jumpTarget and choose read the rows against the edition's current page
 * list.
 */
#include "Logic/Reading/ZVRSearchResultsModel.h"

#include "Logic/Reading/ZVRSearchText.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRSearchResult.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

ZVRSearchResultsModel::ZVRSearchResultsModel(QObject *parent) : QObject(parent) {}

ZVRSearchResultsModel::~ZVRSearchResultsModel() = default;

void ZVRSearchResultsModel::setEngineFactory(ZVRSearchEngine::Factory factory) {
    m_factory = std::move(factory);
}

void ZVRSearchResultsModel::setPageNumbering(PageNumbering numbering) {
    m_numbering = std::move(numbering);
}

void ZVRSearchResultsModel::setEdition(const std::shared_ptr<ZVRBookEdition> &edition) {
    m_edition = edition;
}

// Bumping m_run gives every callback already handed to the engine a stale run number, so
// searchLoaded drops it. No searchFinished comes from the abandoned run because finish() is not
// called.
void ZVRSearchResultsModel::abandon() {
    ++m_run;
    m_searching = false;
    m_engine.reset();
}

void ZVRSearchResultsModel::searchString(const QString &query) {
    // The old search is abandoned before the list is cleared, so none of its late hits lands in
    // the new list.
    abandon();
    m_results.clear();
    m_rendered.clear();
    Q_EMIT resultsChanged();
    m_currentQuery = query;
    m_currentChapterIndex = 0;
    // Set even for an empty query: finish() returns when not searching, and setting it first lets
    // finish() still emit searchFinished(0).
    m_searching = true;
    if (query.isEmpty()) {
        finish();
        return;
    }
    searchStringInChapterAtIndex(0);
}

void ZVRSearchResultsModel::searchStringInChapterAtIndex(int index) {
    // Chapters without the text are passed over here, one after another; a chapter that holds
    // it is rendered and the search goes on from its result.
    for (int c = index;; ++c) {
        // A call made after the search ended or was abandoned does nothing.
        if (!m_searching)
            return;
        // With no edition the count is 0, so the search finishes at once.
        const qsizetype count = m_edition ? m_edition->chapters.size() : 0;
        if (c < 0 || c >= count) {
            finish();
            return;
        }
        m_currentChapterIndex = c;
        const std::shared_ptr<ZVRChapter> chapter = m_edition->chapters.at(c);
        if (chapter && chapter->text().contains(m_currentQuery, Qt::CaseInsensitive)) {
            // One engine serves every chapter of a search. The retired engine of the last search
            // is released first, so two off-screen views are never alive together.
            if (!m_engine && m_factory) {
                m_retired.reset();
                m_engine =
                    m_factory(QSizeF(platform::Screen::width(), platform::Screen::pageHeight()));
            }
            if (!m_engine) {
                ZVRLOG(QStringLiteral("no search engine: the search ends at chapter %1").arg(c));
                finish();
                return;
            }
            ZVRSearchEngine::Request r;
            r.pagePath = chapter->spinePath();
            r.basePath = chapter->basePath().isEmpty()
                             ? QFileInfo(chapter->spinePath()).absolutePath()
                             : chapter->basePath();
            // The sample book's page files are Base64 text: they go over decoded.
            r.htmlIsFile = chapter->bookId() != 0;
            if (!r.htmlIsFile)
                r.html = chapter->readPage();
            // File loads stay inside the unpacked edition: the folder above the base folder.
            r.allowedRoot = QFileInfo(QDir::cleanPath(r.basePath)).absolutePath();
            r.query = m_currentQuery;
            // The chapter is recorded as rendered when its request is sent, before its outcome
            // arrives.
            m_rendered.append(c);
            // The callback carries the run and a guarded pointer. A report for a destroyed model
            // is dropped here, and one from an abandoned or ended run is dropped in searchLoaded.
            const quint64 run = m_run;
            QPointer<ZVRSearchResultsModel> self(this);
            m_engine->search(r, [self, run, c](const ZVRSearchEngine::Outcome &outcome) {
                if (self)
                    self->searchLoaded(run, c, outcome);
            });
            // The loop stops here; the chain resumes in searchLoaded when the engine reports.
            return;
        }
        // This chapter lacks the text. The search ends at the last chapter or at the hit limit;
        // otherwise the loop tries the next chapter.
        if (c + 1 >= count || m_results.size() >= kHitLimit) {
            finish();
            return;
        }
    }
}

void ZVRSearchResultsModel::searchLoaded(quint64 run, int chapter,
                                         const ZVRSearchEngine::Outcome &outcome) {
    // finish() also bumps m_run, so a report arriving after the search ended is dropped too.
    if (run != m_run || !m_searching)
        return; // an abandoned search
    if (!outcome.ok) {
        // The search ends with what it found so far; the screen must not wait for ever.
        ZVRLOG(QStringLiteral("search: chapter %1 could not be searched (%2)")
                   .arg(chapter)
                   .arg(outcome.error));
        finish();
        return;
    }
    const double height = m_engine ? m_engine->viewSize().height() : platform::Screen::pageHeight();
    const int pages = m_edition ? pagesBefore(*m_edition, chapter) : 0;
    const QList<ZVRSearchText::Hit> hits = ZVRSearchText::parseResults(outcome.results);
    // The chapter is searched as the book lays it out; a chapter the reader laid out again
    // with a spacer at its top (an edition switch) has every line that much further down.
    const double spacer = m_edition && m_edition->spacedChapterIndex == chapter
                              ? double(m_edition->chapterSpacer)
                              : 0.0;
    for (const ZVRSearchText::Hit &hit : hits) {
        const double offset = double(hit.offset) + spacer;
        // For example, with 12 pages before the chapter, height 600, offset 1450 and no spacer:
        // pageIndex = int(12 + 2.42) = 14 and pageInChapter = floor(1450 / 600) = 2.
        const int pageIndex = height > 0 ? int(pages + offset / height) : pages;
        auto result = ZVRSearchResult::initWithChapterIndex(chapter, pageIndex, 0, hit.escapedText,
                                                            m_currentQuery);
        result->pageInChapter = ZVRSearchText::pageInChapter(int(offset), height);
        m_results.append(result);
    }
    // One resultsChanged per chapter, after all its hits are appended.
    Q_EMIT resultsChanged();
    continueAfter(chapter);
}

void ZVRSearchResultsModel::continueAfter(int chapter) {
    if (!m_searching)
        return;
    const qsizetype count = m_edition ? m_edition->chapters.size() : 0;
    // All of a chapter's hits are kept even past the limit; only the next chapter is refused. For
    // example, 190 hits plus a chapter with 15 gives 205 rows, and the search ends.
    if (chapter + 1 < count && m_results.size() < kHitLimit)
        searchStringInChapterAtIndex(chapter + 1);
    else
        finish();
}

void ZVRSearchResultsModel::finish() {
    // Only the first call in a search does anything, so searchFinished is emitted once per search.
    if (!m_searching)
        return;
    m_searching = false;
    ++m_run;
    // Usually reached from inside the engine's own report: it goes once that is over.
    m_retired = std::move(m_engine);
    // If a new search makes its engine before this timer fires, m_retired was already reset there,
    // and this reset then has nothing to release.
    platform::Timer::singleShot(0, this, [this] { m_retired.reset(); });
    Q_EMIT searchFinished(int(m_results.size()));
}

QString ZVRSearchResultsModel::pageLabel(int row) const {
    // value() gives a null pointer for a row out of range, so a bad row yields an empty label.
    const auto r = m_results.value(row);
    if (!r)
        return QString();
    const int target = m_edition ? jumpTarget(*m_edition, *r) : -1;
    const int index = target >= 0 ? target : r->pageIndex;
    // Without a numbering the label shows index + 1; for example, index 14 gives "page 15".
    return ZVRSearchText::pageLabel(m_numbering ? m_numbering(index) : index + 1);
}

QString ZVRSearchResultsModel::rowMarkup(int row, const QString &textColor,
                                         const QString &hitColor) const {
    const auto r = m_results.value(row);
    // The chapter test ignored case, but the row is split at the query's first exact-case
    // occurrence in the neighbouring text.
    return r ? ZVRSearchText::rowMarkup(
                   ZVRSearchText::splitRow(r->neighboringText, r->originatingQuery), textColor,
                   hitColor)
             : QString();
}

int ZVRSearchResultsModel::pagesBefore(const ZVRBookEdition &edition, int chapter) {
    int pages = 0;
    // Null chapters add no pages; a chapter index past the list counts only the chapters that
    // exist.
    for (int i = 0; i < chapter && i < edition.chapters.size(); ++i)
        if (edition.chapters.at(i))
            pages += edition.chapters.at(i)->pageCount();
    return pages;
}

int ZVRSearchResultsModel::jumpTarget(const ZVRBookEdition &edition,
                                      const ZVRSearchResult &result) {
    int best = -1;
    // Walks the chapter's pages in list order. The first one is taken, then each whose pageId is
    // <= pageInChapter, stopping at the first pageId >= it. For example, pages with ids 0, 1, 2 at
    // indices 10, 11, 12 give 11 for pageInChapter 1 and 12 for 5.
    for (qsizetype i = 0; i < edition.pageArray.size(); ++i) {
        const auto &p = edition.pageArray.at(i);
        if (!p || p->chapterId != result.chapterIndex)
            continue;
        if (best < 0 || p->pageId <= result.pageInChapter)
            best = int(i);
        if (p->pageId >= result.pageInChapter)
            break;
    }
    return best;
}

void ZVRSearchResultsModel::choose(int row) {
    const auto r = m_results.value(row);
    // Nothing is emitted for a row out of range or when no edition is set.
    if (!r || !m_edition)
        return;
    // The page sent may be -1 when the result's chapter has no pages in the list.
    Q_EMIT chosen(r->chapterIndex, jumpTarget(*m_edition, *r), r);
}
