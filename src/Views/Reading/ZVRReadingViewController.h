#pragma once

#include "Models/Layout/ZVRChapterDelegate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"
#include "Utils/ZVRDataDelegate.h"
#include "Views/Reading/ZVRBottomViewDelegate.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRWebRefreshDelegate.h"

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QLabel;
class ZVRBook;
class ZVRBookEdition;
class ZVRBottomViewController;
class ZVRBookMark;
class ZVRChapter;
class ZVRCurrentBookState;
class ZVRData;
class ZVRNote;
class ZVRPage;
class ZVRParagraph;

// The reading screen: one page of one edition of the open book at a time. Pages turn by taps
// at the sides, horizontal drags (swipes) and the arrow keys, with the page-turn transition of
// the user default "gestureType"; a tap in the middle shows or hides the top and bottom bars.
// It keeps the reading position (top paragraph, line, progress) and saves it when it is left,
// lays the other edition out behind the first and switches between the editions at the same
// paragraph. The opener (the navigation hub) sets the book, the edition, the paths and the page
// index, calls refreshViews() and pushes it. Main thread only.
class ZVRReadingViewController : public platform::ui::ViewController,
                                 public ZVRDataDelegate,
                                 public ZVRChapterDelegate,
                                 public ZVRWebRefreshDelegate,
                                 public ZVRBottomViewDelegate,
                                 public platform::ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit ZVRReadingViewController(QObject *parent = nullptr);
    ~ZVRReadingViewController() override;

    // ---- Set by the opener ----
    std::shared_ptr<ZVRBook> readingBook;
    std::shared_ptr<ZVRBook> readingChangeBook;
    std::shared_ptr<ZVRBookEdition> currentBookEdition;
    int currentLang = 1;
    int currentIndex = 0;
    bool canChange = false;
    QString chineseEpubPath;
    QString englishEpubPath;

    // ---- State others read ----
    int swipeGestureType = 0;
    bool pushedToRight = false;
    bool isBack = false;
    int changeEditionTimes = 0;
    QString bookMarkString;
    QString startTime, endTime;
    QVariantList experiences;

    // ---- Operations called from outside ----
    void refreshViews();
    void saveReadingProgress();
    void refreshByFont();
    void analyzeAnotherEdition(int languageType);

    // ---- Page turning and bars ----
    void gotoNextPage();
    void gotoPrevPage();
    // A tap at `point` in the screen's view (no point: hide the bars).
    void triggerMenu(const std::optional<QPointF> &point);
    void hideTopAndBottomMenu();
    void showTopAndBottomMenu();
    bool menuHidden() const { return m_menuHidden; }
    bool recognizersActive() const { return m_recognizersActive; }

    // ---- Jumps ----
    void jumpToContent(int row);
    void gotoBookMark(const std::shared_ptr<ZVRBookMark> &mark);
    void turnToNote(const std::shared_ptr<ZVRNote> &note);

    // ---- Edition switching ----
    void segmentAction(int tag);
    void changeLanguageEdition(int language);

    // ---- Position ----
    void makeSureTopParagraph();
    qint64 calculateParaProgress();
    // The position record as it would be saved now.
    std::shared_ptr<ZVRCurrentBookState> currentState() const;
    void saveReadingProgressByOne();
    std::shared_ptr<ZVRParagraph> topParagraph() const { return m_topParagraph; }
    int lineInParagraph() const { return m_lineInParagraph; }

    // ---- Leaving ----
    void backAction();
    void buyOrDownload();

    // ---- Messages ----
    void showAlertPage(const QString &message);
    // Every message shown so far (tests).
    QStringList messages() const { return m_messages; }

    // ---- Duties filled by other parts of the reader (hooks that do nothing yet) ----
    void StartTime();
    void StopTime();
    void startNoteSync();
    void searchView(const QString &text);
    void ShareView(const QString &text);
    void turnToNoteView(const std::shared_ptr<ZVRNote> &note, bool isCreate);
    void showLastView();
    void findExplanation(const QString &word);
    // The passage the sharing screen gets (set by ShareView).
    QString sharedExcerpt() const { return m_sharedExcerpt; }

    // ---- Bookmarks ----
    // Decides the bookmark mark of the content page and of the bottom bar for the page on screen
    // (bookmarks of the book with local id `bookId`, the book's account and the edition shown).
    void setBookMarkStatus(qint64 bookId);
    // Adds (true) or removes (false) the bookmark of the page on screen.
    void doFavorite(bool favorite);

    // ---- Bottom bar controls ----
    // The page slider moved to the page at `index` (shown, not loaded yet).
    void sliderValueChanged(int index);
    // The slider was released on, or "back" chose, the page at `index`: its chapter is loaded.
    void sliderValueChangeEnd(int index);
    void nightModeSliderValueChanged(float value);
    void nightModeSwitchValueChanged(bool night);

    // ---- Protocols ----
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) override;
    void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                   const QString &location) override;
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                 const QString &location) override;
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) override;
    void refreshFinished() override;
    void tapSpan(int noteId, int offsetToLeft, int offsetToTop) override;
    void revertTapGesture(const QPointF &point) override;
    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;
    void note(const std::shared_ptr<ZVRNote> &note, const QString &text);
    // The bottom bar's bookmark button: marks the content page, then adds or removes.
    void updateBookMarkState(bool state) override;

    // ---- Parts for the bottom bar, bookmarks and tests ----
    ZVRReadingPageArea *contentViewController() const { return m_content.get(); }
    QWidget *topView() const { return m_topView; }
    QWidget *bottomView() const { return m_bottomView; }
    ZVRBottomViewController *bottomViewController() const;
    QWidget *trialView() const { return m_trialView; }
    QWidget *nightModeView() const { return m_nightModeView; }
    QWidget *btnRead() const { return m_btnRead; }
    QString segmentImageName() const { return m_segmentImage; }
    bool allParsed() const { return m_allParsed; }
    int oldSegmentTag() const { return m_oldSegmentTag; }
    int changeChapterIndex() const { return m_changeChapterIndex; }
    float changeChapterOffset() const { return m_changeChapterOffset; }
    int jumpToPageID() const { return m_jumpToPageID; }
    QRectF settedWebViewFrame() const { return m_settedWebViewFrame; }
    ZVRData *dataChinese() const { return m_dataChinese.get(); }
    ZVRData *dataEnglish() const { return m_dataEnglish.get(); }
    // The page label the bottom bar shows for the page on screen ("Page %d/%d").
    QString pageLabel() const;
    // Number of page-turn transitions run (tests).
    int transitionCount() const { return m_transitions; }
    void removeRead();

    // Where the dictionary screen is opened for a word (the dictionary part installs it).
    static void
    setDictionaryPresenter(std::function<void(ZVRReadingViewController *, const QString &)> f);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows `to` after a page turn from `from`: within a chapter only the column moves.
    // Whether a page may turn now (the first-read guide gone, a book on screen); sets
    // currentIndex to the page on screen.
    bool readyToTurn();
    void showTurnedPage(const std::shared_ptr<ZVRBookEdition> &edition,
                        const std::shared_ptr<ZVRPage> &from, const std::shared_ptr<ZVRPage> &to);
    void buildTopBar();
    void buildBottomBar();
    void buildTrialBar();
    void buildFirstReadGuide();
    void applyBackground();
    void registerObservers();
    void exchangeAnimate(int direction, const std::function<void()> &change);
    void settingOthers(const std::shared_ptr<ZVRBookEdition> &edition);
    void showPage(const std::shared_ptr<ZVRPage> &page, int index);
    // Puts the page at `index` of the edition on screen into the content page, without loading.
    std::shared_ptr<ZVRPage> takeSliderPage(int index);
    QString bookAccountId() const;
    void switchToPageInChapter();
    int indexOfPage(const std::shared_ptr<ZVRPage> &page) const;
    std::shared_ptr<ZVRChapter> chapterOfPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                              const std::shared_ptr<ZVRPage> &page) const;
    int pagesBeforeChapter(const std::shared_ptr<ZVRBookEdition> &edition, int chapter) const;
    std::shared_ptr<ZVRBookEdition> editionOf(const std::shared_ptr<ZVRBook> &book, int lang) const;
    void applyTapZone(const std::optional<QPointF> &point);
    void setSegmentImage(int lang);
    void finishPaginationOf(int language);
    void locateAndLand(int language);
    void firstPageChange(int language, int inChapterPage);
    void startReadingAfterRepage(int language);
    void leave(bool animated);
    void detachDrivers();
    void onNotification(const platform::Notification &n);

    std::unique_ptr<ZVRReadingPageArea> m_content;
    QPointer<platform::ui::View> m_topView;
    QPointer<QWidget> m_bottomView;
    QPointer<ZVRBottomViewController> m_bottomViewController;
    QPointer<platform::ui::View> m_trialView;
    QPointer<platform::ui::View> m_nightModeView;
    QPointer<platform::ui::Button> m_btnRead;
    QPointer<QLabel> m_segmentBgView;
    QString m_segmentImage;

    std::unique_ptr<ZVRData> m_dataChinese;
    std::unique_ptr<ZVRData> m_dataEnglish;
    int m_iParsed = 0;
    int m_jParsed = 0;
    bool m_allParsed = false;
    int m_changeChapterIndex = -1;
    float m_changeChapterOffset = 0;
    int m_jumpToPageID = 0;
    std::shared_ptr<ZVRParagraph> m_topParagraphAfterChange;
    std::shared_ptr<ZVRChapter> m_relayoutChapter;
    int m_relayoutLanguage = 0;

    int m_oldChapterID = 0;
    std::shared_ptr<ZVRParagraph> m_topParagraph;
    int m_lineInParagraph = 1;
    bool m_menuHidden = true;
    bool m_recognizersActive = false;
    QRectF m_settedWebViewFrame;
    int m_oldSegmentTag = 1;
    std::shared_ptr<ZVRNote> m_noteToSwitch;
    std::shared_ptr<ZVRBookMark> m_bookMarkToSwitch;
    bool m_isDeleteNote = false;
    int m_readingLong = 0;
    QString m_sharedExcerpt;
    QStringList m_messages;
    int m_transitions = 0;

    // Touch tracking for taps and swipes from the mouse.
    bool m_pressed = false;
    QPointF m_pressPos;
};
