#pragma once

// A page area for the reading screen's tests: it shows nothing, records what the screen asks of
// it and reports each page set up at once.

#include "ScriptedLayout.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebRefreshDelegate.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace readingtest {

// A page area that shows nothing: it records the page and reports the page set up at once.
class ScriptedPageArea : public ZVRReadingPageArea {
public:
    explicit ScriptedPageArea(ZVRReadingViewController *screen) : m_screen(screen) {
        m_view = new QWidget();
        m_view->setGeometry(0, 0, 320, 568);
        m_page = new QWidget(m_view);
        m_page->setGeometry(0, 50, 320, 468);
        last() = this;
    }
    ~ScriptedPageArea() override {
        if (last() == this)
            last() = nullptr;
    }
    QWidget *view() override { return m_view; }
    QWidget *pageView() override { return m_page; }
    void setDelegate(ZVRWebRefreshDelegate *d) override { m_delegate = d; }
    void setReadingBook(const std::shared_ptr<ZVRBook> &) override {}
    void setCanChange(bool) override {}
    std::shared_ptr<ZVRPage> page() const override { return m_pageRecord; }
    void setPage(const std::shared_ptr<ZVRPage> &p) override { m_pageRecord = p; }
    void setPageNum(int n) override { pageNum = n; }
    int langType() const override { return m_lang; }
    void setLangType(int l) override { m_lang = l; }
    void setChangeChapterIndex(int i) override { changeChapterIndex = i; }
    void setChangeChapterOffset(float o) override { changeChapterOffset = o; }
    void setAllParsed(bool a) override { allParsed = a; }
    void webViewRefresh(const std::shared_ptr<ZVRPage> &p) override {
        m_pageRecord = p;
        ++loads;
        QPointer<ZVRReadingViewController> screen(m_screen);
        QTimer::singleShot(0, [screen, this] {
            if (screen && m_delegate)
                m_delegate->refreshFinished();
        });
    }
    void jumpToPageInChapter() override { ++scrolls; }
    void setPageLabelText(const QString &t) override { m_label = t; }
    QString pageLabelText() const override { return m_label; }
    void setBookMarkState(bool) override {}
    void holdTapGesture(const QPointF &point) override {
        if (m_delegate)
            m_delegate->revertTapGesture(point);
    }

    static ScriptedPageArea *&last() {
        static ScriptedPageArea *p = nullptr;
        return p;
    }

    int pageNum = 0;
    int changeChapterIndex = -1;
    float changeChapterOffset = 0;
    bool allParsed = false;
    int loads = 0;
    int scrolls = 0;

private:
    ZVRReadingViewController *m_screen;
    QPointer<QWidget> m_view;
    QWidget *m_page = nullptr;
    ZVRWebRefreshDelegate *m_delegate = nullptr;
    std::shared_ptr<ZVRPage> m_pageRecord;
    int m_lang = 1;
    QString m_label;
};

} // namespace readingtest
