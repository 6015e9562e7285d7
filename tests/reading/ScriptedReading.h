/*
 * Lays out chapter pages from heights written into their HTML and records what the reading screen
 * asks of its page area, so reading tests get exact offsets without a web engine. measure() turns
 * a page, plus an optional spacer named by a pre-script, into one continuous column of children.
 * ScriptedEngine answers each layout request with that measurement on the next turn of the event
 * loop, and measureParagraphs() builds a chapter's paragraph list and page-end map from the same
 * numbers. ScriptedPageArea keeps its newest instance in last() so a test can reach the area the
 * screen made, and answers each page load with refreshFinished() one turn later.
 */
#pragma once

// Scripted stand-ins for the reading tests: a layout engine that stacks a chapter's paragraphs
// with heights written into the page ("data-h" attributes), so that every offset is an exact
// number, and a page area that records what the reading screen asks of it.

#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebRefreshDelegate.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace readingtest {

// The measurement of a page whose body children carry id and data-h; a spacer script adds a
// first child of its height. The flow is continuous: a child starts where the previous ends.
inline ZVRLayoutMath::Measurement measure(const QString &html, const QString &preScript,
                                          double width, double height, bool withChildren) {
    ZVRLayoutMath::Measurement m;
    m.ok = true;
    QList<ZVRLayoutMath::Child> children;
    // The spacer pattern reads the id and height that a pre-script gives the div it inserts; when
    // it matches, that div becomes child 0 at offset 0 and every body child starts below it.
    static const QRegularExpression spacer(QStringLiteral("setAttribute\\(\"id\", \"([^\"]*)\"\\);"
                                                          "div\\.style\\.height = \"([0-9.]+)"));
    const auto sm = spacer.match(preScript);
    double top = 0;
    if (sm.hasMatch()) {
        ZVRLayoutMath::Child c;
        c.id = sm.captured(1);
        c.offsetTop = 0;
        c.offsetHeight = sm.captured(2).toDouble();
        top = c.offsetHeight;
        children << c;
    }
    // Only a p or div whose id is directly followed by data-h is counted; other elements add no
    // height. The lazy text group ends at the first closing tag of the same name, and
    // DotMatchesEverythingOption lets that text run over line breaks.
    static const QRegularExpression el(
        QStringLiteral("<(p|div)\\s+id=\"([^\"]*)\"\\s+data-h=\"([0-9.]+)\"[^>]*>(.*?)</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto it = el.globalMatch(html);
    while (it.hasNext()) {
        const auto x = it.next();
        ZVRLayoutMath::Child c;
        c.id = x.captured(2);
        // Each child starts where the previous one ended: a spacer of 100 and children with data-h
        // 200 and 300 give tops 100 and 300, and the column ends at 600.
        c.offsetTop = top;
        c.offsetHeight = x.captured(3).toDouble();
        c.innerText = x.captured(4);
        top += c.offsetHeight;
        children << c;
    }
    // childCount includes the spacer and is set even when the children themselves are not
    // returned.
    m.childCount = int(children.size());
    if (withChildren)
        m.children = children;
    // The width counts whole pages, with at least one: a column ending at 600 on pages 480 high
    // gives ceil(1.25) = 2 pages, so 640 for a width of 320. An empty page still measures one
    // page.
    m.scrollWidth = std::max(1.0, std::ceil(top / height)) * width;
    return m;
}

class ScriptedEngine : public ZVRLayoutEngine {
public:
    explicit ScriptedEngine(const QSizeF &size) : m_size(size) {}
    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &r, Done done) override {
        // Inline html wins; the page file is read only when html is empty and htmlIsFile is set.
        // An unreadable file leaves html empty, which measures as no children and one page.
        QByteArray html = r.html;
        if (html.isEmpty() && r.htmlIsFile) {
            QFile f(r.pagePath);
            if (f.open(QIODevice::ReadOnly))
                html = f.readAll();
        }
        const auto m = measure(QString::fromUtf8(html), r.preScript, m_size.width(),
                               m_size.height(), r.withChildren);
        // The static counter lets a test check how many layouts were answered across all engines.
        ++layouts;
        // The lambda holds only done and a copy of the measurement, so the answer comes on the
        // next turn of the event loop whether or not the engine still exists.
        QTimer::singleShot(0, [done, m] { done(m); });
    }
    static inline int layouts = 0;

private:
    QSizeF m_size;
};

// Fills a chapter's paragraph list and page-end map as the content page does before it shows a
// page of the other edition.
inline void measureParagraphs(const std::shared_ptr<ZVRChapter> &chapter, double height) {
    // The width is fixed at 320, there is no spacer, and children are always requested, because
    // the paragraph offsets are needed.
    const auto m = measure(QString::fromUtf8(chapter->readPage()), QString(), 320, height, true);
    const auto spans = ZVRLayoutMath::spans(m.children, false);
    QList<float> tops;
    // Collects the offset of each page of the chapter, in page order, for the page-end map.
    for (const auto &p : chapter->pageArray())
        tops << p->pageOffsetH;
    const auto map = ZVRLayoutMath::pageEndMap(tops, float(height), spans);
    QList<std::shared_ptr<ZVRParagraph>> paras;
    for (int i = 0; i < spans.size(); ++i) {
        auto p = std::make_shared<ZVRParagraph>();
        p->paragraphId = spans[i].id;
        p->paragraphStartOffset = spans[i].start;
        p->paragraphEndOffset = spans[i].end;
        // value(i) yields 0 for a span the map has no entry for.
        p->paragraphStartPage = map.startPage.value(i);
        p->paragraphEndPage = map.endPage.value(i);
        // The text is taken from the child at the same index as the span, so spans and children
        // are expected to match one to one.
        p->paragString = m.children[i].innerText;
        p->stringCount = int(p->paragString.size());
        paras << p;
    }
    // Keys are page indexes written as decimal strings ("0", "1", …); each holds the ids the map
    // lists as ending on that page.
    QMap<QString, QList<int>> dict;
    for (int i = 0; i < map.endIds.size(); ++i)
        dict.insert(QString::number(i), map.endIds[i]);
    chapter->setParagraphArray(paras);
    chapter->setParagraphEndDict(dict);
}

// A page area that shows nothing: it records the page and reports the page set up at once.
class ScriptedPageArea : public ZVRReadingPageArea {
public:
    // The area is 320 by 568, with the page 50 points down and 468 high; registering in last()
    // lets a test find the area the screen created.
    explicit ScriptedPageArea(ZVRReadingViewController *screen) : m_screen(screen) {
        m_view = new QWidget();
        m_view->setGeometry(0, 0, 320, 568);
        m_page = new QWidget(m_view);
        m_page->setGeometry(0, 50, 320, 468);
        last() = this;
    }
    // Clears last() only when it still points here, so destroying an older area does not hide a
    // newer one.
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
    // Records the page and counts the load. refreshFinished() reaches the delegate one turn later,
    // and only if the screen still exists and a delegate is set at that moment.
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
    // Hands the point straight back to the delegate as a reverted tap, and does nothing when no
    // delegate is set.
    void holdTapGesture(const QPointF &point) override {
        if (m_delegate)
            m_delegate->revertTapGesture(point);
    }

    // A function-local static, so every instance shares one pointer.
    static ScriptedPageArea *&last() {
        static ScriptedPageArea *p = nullptr;
        return p;
    }

    int pageNum = 0;
    // Stays -1 until the screen sets a chapter to change to.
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
    // The language type starts at 1 until the screen sets one.
    int m_lang = 1;
    QString m_label;
};

} // namespace readingtest
