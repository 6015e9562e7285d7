#pragma once

#include <QObject>

#include <memory>
#include <optional>

class ZVRBookMark;
class ZVRBookOnScreen;
class ZVRReadingPlace;

// The bookmarks of the open book, for its reading session: whether the page on screen carries
// one, the bottom bar's toggle that adds or removes it, and a bookmark chosen in the panel,
// waiting until its chapter is loaded to name its page. A bookmark belongs to its book (local
// id), account, edition and chapter; its paragraph and the part of the paragraph above the page
// top place it in the chapter (the rules and the store work are ZVRBookmarkLogic's). It reads the
// page, edition, book and language on screen (`shown`) and the top paragraph from the place. Main
// thread only.
class ZVRReadingBookmarks : public QObject {
    Q_OBJECT
public:
    ZVRReadingBookmarks(const ZVRBookOnScreen &shown, ZVRReadingPlace &place,
                        QObject *parent = nullptr);
    ~ZVRReadingBookmarks() override;

    // Whether the page on screen carries a bookmark of the book `bookId` (local id); nothing when
    // there is no page or the account's bookmarks cannot be looked up (the mark keeps its state).
    // A press kept for the page on screen is done first, once its chapter is measured; until
    // then the mark is the press's.
    std::optional<bool> pageMarked(qint64 bookId);
    // Adds (true) or removes (false) the bookmark of the page on screen; false when the store
    // holds nothing new: no page, a chapter whose paragraphs are not measured yet (a bookmark
    // stored then could never be found again), or the store refused.
    bool markPage(bool marked);
    // The bottom bar's bookmark button: marks the page on screen as markPage() does, or, while
    // its chapter is not measured yet (its page still loading), keeps the press for that page
    // until pageMarked() finds the chapter measured (a turn to another page first drops it).
    // False when the store holds nothing new and no press is kept.
    bool press(bool marked);
    // Whether a press waits for the measure of its page's chapter.
    bool hasKeptPress() const { return m_kept.has_value(); }

    // Where a chosen bookmark leads: a chapter (index) and the offset in it.
    struct Target {
        int chapterIndex = 0;
        double offset = 0;
    };
    // A bookmark chosen in the panel; its page is named once its chapter is loaded.
    void choose(const std::shared_ptr<ZVRBookMark> &mark);
    bool hasChosen() const { return bool(m_chosen); }
    // The chosen bookmark's place in the edition on screen, once (a paragraph the chapter does
    // not hold gives offset 0: the chapter's first page).
    std::optional<Target> takeChosen();
    void forgetChosen() { m_chosen.reset(); }

private:
    // The press kept and the page it was made on (edition, chapter, page offset).
    struct KeptPress {
        bool marked = false;
        int language = 0;
        int chapterId = 0;
        float pageOffset = 0;
    };
    // Whether the chapter of the page on screen is measured (has its paragraphs).
    bool shownChapterMeasured() const;
    bool isShownPage(const KeptPress &kept) const;

    const ZVRBookOnScreen &m_shown;
    ZVRReadingPlace &m_place;
    std::shared_ptr<ZVRBookMark> m_chosen;
    std::optional<KeptPress> m_kept;
};
