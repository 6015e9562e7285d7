#pragma once

#include "Models/Layout/ZVRChapterDelegate.h"
#include "Utils/ZVRDataDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class ZVRBook;
class ZVRBookEdition;
class ZVRBookOnScreen;
class ZVRChapter;
class ZVRData;
class ZVRPage;
class ZVRParagraph;

// What the editions ask of the book on screen; the reading session does it.
class ZVREditionsHost {
public:
    // A message over the page ("本书已加载完毕", "本书文件无效", "抱歉,本书没有对应译文版本").
    virtual void showMessage(const QString &message) = 0;
    // The top bar's language picture shows `language` (1 or 2) as chosen.
    virtual void setSegmentLanguage(int language) = 0;
    // A switch is asked for: the reading-time span read so far ends and the next one starts, and
    // the bars go.
    virtual void switchAsked() = 0;
    // The switch cannot start: the page's language flag follows the language on screen again.
    virtual void keepPageLanguage() = 0;
    // A switch to `language` begins: the wait overlay, the language and the bottom bar's.
    virtual void beginEditionSwitch(int language) = 0;
    // It lands on page `index` of `edition` (a copy whose chapter `spacedChapter` carries a
    // spacer of `spacer` points, or -1), written to disk at once.
    virtual void landInEdition(const std::shared_ptr<ZVRBookEdition> &edition, int language,
                               int index, int spacedChapter, float spacer) = 0;
    // It stays in the edition on screen (nothing of the other could be laid out).
    virtual void stayInEdition() = 0;
    // Chapters laid out before the page on screen moved it down the edition's list: its index
    // and number follow.
    virtual void followPageInList() = 0;

protected:
    ~ZVREditionsHost() = default;
};

// The two editions of the open book, for its reading session: laying the other edition out
// behind the first (its own pagination driver, the count of chapters laid out, when both
// editions are whole), the top bar's language buttons and the switch itself, which finds the
// first paragraph ending on the page and lands where it starts in the other edition: directly,
// or after laying that chapter out again in a copy of the book with a spacer at its top, so that
// the paragraph starts at a page top. It also numbers the pages of such a copy as the book's own
// layout numbers them, so that a page keeps its number after the spacer goes (a jump, the next
// opening).
//
// The session keeps the book on screen; this part reads it (`shown`) and asks the session to do
// what a switch needs (`host`: begin, land, stay). It is the delegate of the opener's driver of
// the first edition, of the drivers it makes and of the chapter it lays out again, and lets its
// own go (detach) before the session does. Main thread only.
class ZVRReadingEditions : public QObject, public ZVRDataDelegate, public ZVRChapterDelegate {
    Q_OBJECT
public:
    // The edition files of the book: `canChange` when it has both editions.
    struct Files {
        bool canChange = false;
        QString chinese;
        QString english;
    };
    ZVRReadingEditions(const ZVRBookOnScreen &shown, ZVREditionsHost &host, Files files,
                       QObject *parent = nullptr);
    // Nothing is reported to the session any more: the drivers and the chapter laid out again
    // are detached first.
    ~ZVRReadingEditions() override;

    // ---- Laying the other edition out ----
    // Starts laying out edition `language` (1 Chinese, 2 English) when it has no chapters yet,
    // from the chapter of the page on screen.
    void analyzeAnotherEdition(int language);
    // Both editions (the one edition of a book with one) are laid out whole: switching is open.
    bool allParsed() const { return m_allParsed; }
    ZVRData *dataChinese() const { return m_dataChinese.get(); }
    ZVRData *dataEnglish() const { return m_dataEnglish.get(); }
    // The drivers report nothing more (the book is left or replaced).
    void detach();

    // ---- The switch ----
    // The top bar's language buttons (tag 1 Chinese, 2 English).
    void segmentAction(int tag);
    // Switches to edition `language` at the paragraph on screen (also a drag down on the page).
    void changeLanguageEdition(int language);
    // A chapter is being laid out again for a switch (the wait overlay covers the screen).
    bool relayingOut() const { return bool(m_relayoutChapter); }
    // A jump gives up a switch waiting for its chapter; true when one was given up.
    bool cancelRelayout();
    // The book's own edition is on screen again (a jump to the contents): the next switch starts
    // from it.
    void backToOwnEdition() { m_changeEditionTimes = 0; }
    // The language the top bar's buttons show as chosen (1 or 2).
    int segmentTag() const { return m_oldSegmentTag; }

    int changeEditionTimes() const { return m_changeEditionTimes; }
    int changeChapterIndex() const { return m_changeChapterIndex; }
    float changeChapterOffset() const { return m_changeChapterOffset; }
    int jumpToPageID() const { return m_jumpToPageID; }
    const std::shared_ptr<ZVRBook> &readingChangeBook() const { return m_readingChangeBook; }

    // ---- Page numbers ----
    // The number (from 1) of `page`, at `index` of the edition `shown`, as the book's own
    // edition of that language (`own`) numbers it. A page of an edition with a spacer takes the
    // number of the page of the same chapter and page id in `own` (the page that ends where it
    // ends); one that the spacer pushed past the chapter's last page shares the last page's. Any
    // other page is index + 1.
    static int pageNumber(const ZVRBookEdition &shown, const ZVRBookEdition *own,
                          const ZVRPage &page, int index);
    // The page id of `page` in `own`, the same rule: what a stored position names.
    static int ownPageId(const ZVRBookEdition &shown, const ZVRBookEdition *own,
                         const ZVRPage &page);
    // The pages `own` numbers (the count under a page).
    static int pageCount(const ZVRBookEdition &shown, const ZVRBookEdition *own);
    // The same rules for the edition and book on screen: the number under page `index`, the
    // bottom bar's "第n页/共m页" for it, and the page id a stored position names for `page`.
    int pageNumberAt(int index) const;
    QString pageOfPagesAt(int index) const;
    int ownPageId(const ZVRPage &page) const;

    // The book's edition of `language` (1 Chinese, else English).
    static std::shared_ptr<ZVRBookEdition> editionOf(const std::shared_ptr<ZVRBook> &book,
                                                     int language);
    // Sum of the page counts of the edition's chapters before `chapter`.
    static int pagesBeforeChapter(const std::shared_ptr<ZVRBookEdition> &edition, int chapter);

    // ---- Pagination results (ZVRDataDelegate, ZVRChapterDelegate) ----
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int language) override;
    void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                   const QString &location) override;
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                 const QString &location) override;
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) override;
    void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) override;

private:
    void countChapterOf(int language);
    void finishPaginationOf(int language);
    void locateAndLand(int language);
    void startReadingAfterRepage(int language);
    void firstPageChange(int language, int inChapterPage);
    void relayoutFailed();
    std::unique_ptr<ZVRData> &driverOf(int language) {
        return language == 1 ? m_dataChinese : m_dataEnglish;
    }

    const ZVRBookOnScreen &m_shown;
    ZVREditionsHost &m_host;
    Files m_files;
    std::unique_ptr<ZVRData> m_dataChinese;
    std::unique_ptr<ZVRData> m_dataEnglish;
    int m_iParsed = 0;
    int m_jParsed = 0;
    bool m_allParsed = false;
    int m_oldSegmentTag = 1;
    int m_changeEditionTimes = 0;
    int m_changeChapterIndex = -1;
    float m_changeChapterOffset = 0;
    int m_jumpToPageID = 0;
    std::shared_ptr<ZVRParagraph> m_topParagraphAfterChange;
    std::shared_ptr<ZVRBook> m_readingChangeBook;
    std::shared_ptr<ZVRChapter> m_relayoutChapter;
    int m_relayoutLanguage = 0;
    int m_relayoutFallbackPage = 0;
};
