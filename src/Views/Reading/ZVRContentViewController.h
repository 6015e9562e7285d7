#pragma once

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRWebView.h"

#include <QPointer>
#include <QString>

#include <memory>

class ZVRBook;
class ZVRChapter;
class ZVRPage;
class ZVRWebView;

namespace platform {
class WebView;
}
namespace platform::ui {
class ImageView;
class Label;
class SwipeGestureRecognizer;
} // namespace platform::ui

// One displayed page inside the reading screen: the book title, a rule, the bookmark mark, the
// page view with the page itself and the page number. It loads a page's chapter file into the
// page view, moves within a chapter by scrolling, turns a swipe down into the request to switch
// editions and, when both editions are laid out, measures the paragraphs of the other edition's
// chapter before it shows a page of a chapter, so that the switch finds the same paragraph.
// It is the page area the reading screen builds; its view loads the page set before it.
class ZVRContentViewController : public platform::ui::ViewController, public ZVRReadingPageArea {
    Q_OBJECT
public:
    explicit ZVRContentViewController(QObject *parent = nullptr);
    ~ZVRContentViewController() override;

    ZVRWebView *theWebView() const { return m_webView; }
    // The content page's view (made and laid out on first use) and the page view inside it.
    QWidget *view() override { return platform::ui::ViewController::view(); }
    QWidget *pageView() override;
    void setDelegate(ZVRWebRefreshDelegate *delegate) override;

    // Setters that also set the page view's field of the same name.
    std::shared_ptr<ZVRPage> page() const override { return m_page; }
    void setPage(const std::shared_ptr<ZVRPage> &page) override;
    std::shared_ptr<ZVRBook> readingBook() const { return m_book; }
    void setReadingBook(const std::shared_ptr<ZVRBook> &book) override;
    int langType() const override { return m_langType; }
    void setLangType(int langType) override;
    int changeChapterIndex() const { return m_changeChapterIndex; }
    void setChangeChapterIndex(int index) override;
    float changeChapterOffset() const { return m_changeChapterOffset; }
    void setChangeChapterOffset(float offset) override;
    int pageNum() const { return m_pageNum; }
    void setPageNum(int pageNum) override;

    bool canChange() const { return m_canChange; }
    void setCanChange(bool canChange) override { m_canChange = canChange; }
    bool allParsed() const { return m_allParsed; }
    void setAllParsed(bool allParsed) override { m_allParsed = allParsed; }
    std::shared_ptr<ZVRChapter> chapter2() const { return m_chapter2; }
    QString refreshUrl() const { return m_refreshUrl; }

    platform::ui::Label *titlelabel() const { return m_titleLabel; }
    platform::ui::Label *pagelabel() const { return m_pageLabel; }
    platform::ui::ImageView *line() const { return m_line; }
    platform::ui::ImageView *bookMarkView() const { return m_bookMarkView; }
    // The off-screen view measuring the other edition's chapter, while it does.
    platform::WebView *measuringView() const { return m_measuringView; }

    // Shows another page, in any chapter: always loads its chapter file.
    void webViewRefresh(const std::shared_ptr<ZVRPage> &page) override;
    // Scrolls the page view to the current page's column without a reload.
    void jumpToPageInChapter() override;
    // The swipe-down handler: asks to switch editions, or says there is no other edition.
    void changeLanguage();
    void bounceBack();
    void setBookMarkState(bool marked) override;
    bool bookMarkShown() const;
    void setPageLabelText(const QString &text) override;
    QString pageLabelText() const override;
    void holdTapGesture(const QPointF &point) override;
    void tapWithZonesOff() override;
    bool pageTellsPress() const override;
    // Day or night colours of the view, the labels, the rule and the page's body.
    void refreshColours() override;
    void clearSelection() override;
    void selectShownText() override;
    bool hasSelection() const override;

protected:
    void viewDidLoad() override;

private:
    void loadPageFile(const QString &path, const QString &baseFolder);
    void measureOtherEdition();
    // The measurement ended (or was given up): the page on screen loads.
    void loadAfterMeasuring(platform::WebView *measuring);
    void showPageAgain();
    void cancelMeasuring();
    std::shared_ptr<ZVRChapter> chapterAt(int language, int index) const;
    void setTitleForLanguage();

    QPointer<ZVRWebView> m_webView;
    std::shared_ptr<ZVRPage> m_page;
    std::shared_ptr<ZVRBook> m_book;
    int m_langType = 1;
    int m_changeChapterIndex = -1;
    float m_changeChapterOffset = 0;
    int m_pageNum = 0;
    bool m_canChange = false;
    bool m_allParsed = false;
    std::shared_ptr<ZVRChapter> m_chapter2;
    QString m_refreshUrl;
    QPointer<platform::ui::Label> m_titleLabel;
    QPointer<platform::ui::Label> m_pageLabel;
    QPointer<platform::ui::ImageView> m_line;
    QPointer<platform::ui::ImageView> m_bookMarkView;
    QPointer<platform::WebView> m_measuringView;
    bool m_bouncing = false;
};
