#pragma once

#include "Logic/Reading/ZVRPageTexts.h"
#include "Platform/WeakDelegate.h"
#include "Platform/web/WebView.h"
#include "Views/Reading/ZVRWebRefreshDelegate.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ZVRBook;
class ZVRChapter;
class ZVRNote;
class ZVRPage;

// The visible page of the reader: shows one page of a chapter by loading the chapter's page file
// and scrolling to that page's column. It carries the touch bridge between the page and the
// reader, draws the note underlines, offers the selection menu (look-up, share, search, note,
// delete) and tells the pagination drivers when a page load starts ("HoldPage") and when the page
// is set up ("ContinueToPage"), after every load it starts, whether the load worked or not.
//
// Everything runs on the main thread; scripts are asynchronous, so the operations that need a
// value from the page take a callback.
class ZVRWebView : public platform::WebView {
    Q_OBJECT
public:
    enum class MenuAction { Dictionary, Share, Search, CreateNote, DeleteNote, EditNote };
    struct MenuItem {
        QString title;
        MenuAction action;
    };
    using Segment = ZVRPageTexts::Segment;
    using NoteList = ZVRPageTexts::NoteList;

    explicit ZVRWebView(QWidget *parent = nullptr);
    ~ZVRWebView() override;

    // Fields set by the content page.
    std::shared_ptr<ZVRPage> page() const { return m_page; }
    void setPage(const std::shared_ptr<ZVRPage> &page) { m_page = page; }
    std::shared_ptr<ZVRChapter> nChapter() const { return m_chapter.lock(); }
    void setNChapter(const std::shared_ptr<ZVRChapter> &chapter) { m_chapter = chapter; }
    std::shared_ptr<ZVRBook> readingBook() const { return m_book; }
    void setReadingBook(const std::shared_ptr<ZVRBook> &book) { m_book = book; }
    int langType() const { return m_langType; }
    void setLangType(int langType) { m_langType = langType; }
    int changeChapterIndex() const { return m_changeChapterIndex; }
    void setChangeChapterIndex(int index) { m_changeChapterIndex = index; }
    float changeChapterOffset() const { return m_changeChapterOffset; }
    void setChangeChapterOffset(float offset) { m_changeChapterOffset = offset; }
    int pageNum() const { return m_pageNum; }
    void setPageNum(int pageNum) { m_pageNum = pageNum; }
    ZVRWebRefreshDelegate *myDelegate() const { return m_delegate.get(); }
    void setMyDelegate(ZVRWebRefreshDelegate *delegate) { m_delegate.set(delegate); }
    bool isSelectNote() const { return m_isSelectNote; }
    int selectedNoteId() const { return m_selectedNoteId; }
    QPointF holdTapPoint() const { return m_holdTapPoint; }
    // The cover shown over the page while it loads (a sibling of the view).
    QWidget *fakeView() const { return m_fakeView; }

    // Starts loading a page (HTML text, base folder URL) and posts "HoldPage".
    void loadHTMLString(const QString &html, const QUrl &baseURL);
    // A tap of the reading screen on the page ended at `point` (kept): the page tells whether
    // it landed on a note underline (tapSpan) or beside the notes (revertTapGesture with the
    // point). A tap the page cannot tell about (made while the page loads or is set up, or cut
    // off by the next page's load) is told at once as one beside the notes.
    void holdTapGesture(const QPointF &point) {
        m_holdTapPoint = point;
        tapReleased();
    }
    // The same for a tap while the reading screen's tap zones are off: the last point stands.
    void tapReleased();
    // Whether the page tells the press being made or last made (false: the page could not hear
    // it, or went before it told its end; a drag of it is the reading screen's to tell).
    bool pageTellsPress() const;
    // The page shown is loaded and set up (pageReady): it hears presses.
    bool isSetUp() const { return m_setUp; }
    // The last load ended without its page (the engine refused or gave it up): nothing shows.
    bool lastLoadFailed() const { return m_loadFailed; }

    // The bridge's inbound side: decides a navigation or handles a bridge message. True only for
    // loads that may go on.
    bool shouldStartLoadWithRequest(const QUrl &url, NavigationType type);

    // Selection menu.
    void showSelectMenuController();
    QList<MenuItem> menuItems() const { return m_menuItems; }
    bool canPerformAction(MenuAction action) const;
    // The items the menu shows now (the built items that may be performed).
    QList<MenuItem> visibleMenuItems() const;
    // Refreshes whether a note can be made from the selection, then calls `done`.
    void menuWillShow(std::function<void()> done = {});
    void menuWillDismiss();
    // Runs a menu item's action; once the action has read what it needs, the selection goes.
    void performMenuAction(MenuAction action);
    // Drops the page's text selection (a finished menu action, Escape).
    void clearSelection();
    // Selects the text of the page shown, from its first character to its last: never the
    // chapter's text on the pages before or after it (Control+A). Nothing while the page is not
    // set up.
    void selectShownText();
    // The selection menu beside the page's selection (at `fallback` when the page has no
    // selection rectangle).
    void showMenuForSelection(std::optional<QRectF> fallback = std::nullopt);
    // Selects the word at `at` (view coordinates) and opens the menu beside it.
    void selectWordAndShowMenu(const QPointF &at);
    // The note menu of a long press on a note span ("id", "x", "y" of the bridge message).
    void showMenuBarForSpan(const QMap<QString, QString> &parameters);
    // Where the note menu points, in view coordinates (valid after showMenuBarForSpan).
    QRectF menuTargetRect() const { return m_menuRect; }

    // Whether a note can be made from the current selection (asynchronous).
    void showAddNoteBtn(std::function<void(bool)> done);
    // The text to share: the selected note's passage and text, or the sentence(s) around the
    // selection; none when nothing fits (a too short selection shows an alert).
    void getSelectText(std::function<void(std::optional<QString>)> done);

    void dictionarySelectedText();
    void shareSelectedText();
    void searchSelectedText();
    void createNote();
    void deleteSelectNote();
    void editSelectNote();

    // Note underlines.
    void showWebNotes();
    void showNotes();
    void removeNotes();
    void refreshView();
    // Underlines these notes in the page (grouped by paragraph, touching notes joined).
    void drawNotes(const NoteList &notes);

    // Sets the page body's day or night colours (user default "nightMode").
    void setBodyColours();
    // Measures every body child of the page shown in `view` into the chapter's paragraph list
    // and page-end map (pages of view.height() points); `done` (may be empty) runs after, with
    // whether it worked. Nothing happens when the chapter is gone by then.
    static void measureParagraphs(platform::WebView &view,
                                  const std::shared_ptr<ZVRChapter> &chapter, int language,
                                  QObject *context, std::function<void(bool)> done);

Q_SIGNALS:
    // The selection menu should be shown now at `rect` (view coordinates) with these items.
    void menuRequested(const QRectF &rect, const QList<ZVRWebView::MenuItem> &items);
    void menuHideRequested();
    // The page was set up (after "ContinueToPage"); for tests and the content page.
    void pageReady(quint64 loadId);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool pageHearsPresses() const override { return m_setUp && !isLoading(); }

private:
    void onBridgeMessage(const QString &text);
    // A tap beside the notes, at the point held.
    void tapBesideNotes();
    void onLoadStarted(quint64 id);
    void onLoadFinished(quint64 id, bool ok);
    void setUpPage(quint64 id);
    void applyColours();
    void showCover();
    void hideCover();
    void defineHelpers();
    void showSelectionMenuAt(const QRectF &rect);
    void showAlert(const QString &message);
    // getSelectText(), also handing on the page's selection text as read (empty for a note).
    void readSelectText(std::function<void(std::optional<QString>, const QString &selection)> done);
    std::shared_ptr<ZVRNote> storedNote(int noteId) const;
    qint64 accountId() const;
    int pageHeightPoints() const;

    std::shared_ptr<ZVRPage> m_page;
    std::weak_ptr<ZVRChapter> m_chapter;
    std::shared_ptr<ZVRBook> m_book;
    int m_langType = 1;
    int m_changeChapterIndex = -1;
    float m_changeChapterOffset = 0;
    int m_pageNum = 0;
    platform::WeakDelegate<ZVRWebRefreshDelegate> m_delegate;
    bool m_isSelectNote = false;
    int m_selectedNoteId = -1;
    QPointF m_holdTapPoint;
    bool m_setUp = false;
    bool m_loadFailed = false;
    QPointer<QWidget> m_fakeView;
    QList<MenuItem> m_menuItems;
    bool m_canAddNote = false;
    QRectF m_menuRect;
};

Q_DECLARE_METATYPE(ZVRWebView::MenuItem)
