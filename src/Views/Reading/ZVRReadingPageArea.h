#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ZVRBook;
class ZVRPage;
class ZVRReadingViewController;
class ZVRWebRefreshDelegate;

// What the reading screen asks of the area that shows one page (title, page view, page number,
// bookmark mark): the content page ZVRContentViewController. The reading screen sets its fields
// and the first page, takes its view (which loads that page), hands it further pages and listens
// to its page view through ZVRWebRefreshDelegate.
class ZVRReadingPageArea {
public:
    virtual ~ZVRReadingPageArea() = default;

    // The area's view (added to the reading screen's view; made on first use, when it loads the
    // page set before) and the page view inside it, whose frame the reading screen moves for the
    // contents drawer.
    virtual QWidget *view() = 0;
    virtual QWidget *pageView() = 0;

    virtual void setDelegate(ZVRWebRefreshDelegate *delegate) = 0;
    virtual void setReadingBook(const std::shared_ptr<ZVRBook> &book) = 0;
    virtual void setCanChange(bool canChange) = 0;
    virtual std::shared_ptr<ZVRPage> page() const = 0;
    virtual void setPage(const std::shared_ptr<ZVRPage> &page) = 0;
    virtual void setPageNum(int pageNum) = 0;
    virtual int langType() const = 0;
    virtual void setLangType(int langType) = 0;
    virtual void setChangeChapterIndex(int index) = 0;
    virtual void setChangeChapterOffset(float offset) = 0;
    virtual void setAllParsed(bool allParsed) = 0;
    // Loads the page's chapter and shows the page; the page view reports refreshFinished().
    virtual void webViewRefresh(const std::shared_ptr<ZVRPage> &page) = 0;
    // Scrolls to the current page within the loaded chapter.
    virtual void jumpToPageInChapter() = 0;
    virtual void setPageLabelText(const QString &text) = 0;
    virtual QString pageLabelText() const = 0;
    virtual void setBookMarkState(bool marked) = 0;
    // A tap inside the page view: the page decides whether it hit a note underline
    // (tapSpan) or plain text (revertTapGesture with this point).
    virtual void holdTapGesture(const QPointF &point) = 0;
    // A tap inside the page view while the tap zones are off (the bars or an overlay shown):
    // the page tells it as before, with the point of the last tap.
    virtual void tapWithZonesOff() {}
    // Whether the page tells about the press being made or last made, drags included (false:
    // it could not hear it, its page loading or being set up, or went before it told its end).
    virtual bool pageTellsPress() const { return true; }
    // Takes the day or night colours after the user default "nightMode" changed.
    virtual void refreshColours() {}
    // Drops the page's text selection (Escape).
    virtual void clearSelection() {}
    // Whether text is selected on the page.
    virtual bool hasSelection() const { return false; }
    // Selects the text the page shows, and nothing of the chapter beyond it (Control+A).
    virtual void selectShownText() {}

    // The area the reading screen builds: the content page, or what a test installed.
    using Factory = std::function<std::unique_ptr<ZVRReadingPageArea>(ZVRReadingViewController *)>;
    static std::unique_ptr<ZVRReadingPageArea> create(ZVRReadingViewController *screen);
    // Installs a factory (tests); an empty one restores the content page.
    static void setFactory(Factory factory);
};
