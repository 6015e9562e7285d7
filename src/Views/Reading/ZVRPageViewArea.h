#pragma once

#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRWebView.h"

#include <QPointer>

// The page area on the page view alone: the page view (0, 50, 320, H - 100) and the page
// number under it. It loads a page's chapter file and scrolls to the page; the page view sets
// the page up and reports refreshFinished(). The reading screen uses it while the content page
// with its title, rule and bookmark mark is not plugged in.
class ZVRPageViewArea : public ZVRReadingPageArea {
public:
    ZVRPageViewArea();
    ~ZVRPageViewArea() override;

    QWidget *view() override;
    QWidget *pageView() override;
    void setDelegate(ZVRWebRefreshDelegate *delegate) override;
    void setReadingBook(const std::shared_ptr<ZVRBook> &book) override;
    void setCanChange(bool canChange) override { m_canChange = canChange; }
    std::shared_ptr<ZVRPage> page() const override { return m_page; }
    void setPage(const std::shared_ptr<ZVRPage> &page) override;
    void setPageNum(int pageNum) override;
    int langType() const override { return m_langType; }
    void setLangType(int langType) override;
    void setChangeChapterIndex(int index) override;
    void setChangeChapterOffset(float offset) override;
    void setAllParsed(bool allParsed) override { m_allParsed = allParsed; }
    void webViewRefresh(const std::shared_ptr<ZVRPage> &page) override;
    void jumpToPageInChapter() override;
    void setPageLabelText(const QString &text) override;
    QString pageLabelText() const override;
    void setBookMarkState(bool marked) override { m_marked = marked; }
    void holdTapGesture(const QPointF &point) override;

    ZVRWebView *webView() const { return m_webView; }

private:
    QPointer<platform::ui::View> m_view;
    QPointer<ZVRWebView> m_webView;
    QPointer<platform::ui::Label> m_pageLabel;
    std::shared_ptr<ZVRBook> m_book;
    std::shared_ptr<ZVRPage> m_page;
    int m_langType = 1;
    bool m_canChange = false;
    bool m_allParsed = false;
    bool m_marked = false;
};
