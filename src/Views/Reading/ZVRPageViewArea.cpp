/*
 * Implements the page area that draws a chapter page in a ZVRWebView, with a centred page number
 * below it, all inside one view 320 points wide and the height of the screen. The setters keep the
 * book, page and edition here and forward them to the web view, each guarded in case the web view
 * has been destroyed. webViewRefresh loads the page's HTML against its base folder, and
 * jumpToPageInChapter then scrolls to the page's horizontal offset once loading is done. The day
 * or night colours come from the nightMode default, read only at construction.
 */
#include "Views/Reading/ZVRPageViewArea.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Utils/ZVRChapter.h"
#include "Views/Reading/ZVRWebView.h"

#include <QFile>
#include <QUrl>

using namespace platform::ui;

ZVRPageViewArea::ZVRPageViewArea() {
    const int h = platform::Screen::height();
    const bool night = platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode"));
    m_view = new View(QRectF(0, 0, 320, h));
    m_view->setBackgroundColor(night ? QColor(38, 38, 38) : QColor(246, 242, 230));
    m_webView = new ZVRWebView(m_view);
    // The page view starts 50 points below the top and leaves 100 points in all; the page label
    // sits 35 points above the bottom.
    setFrame(m_webView, QRectF(0, 50, 320, h - 100));
    m_pageLabel = new Label(QRectF(0, h - 35, 320, 30), m_view);
    m_pageLabel->setTextAlignment(Qt::AlignHCenter);
    m_pageLabel->setTextColor(night ? QColor(77, 77, 77) : QColor(165, 151, 140));
}

ZVRPageViewArea::~ZVRPageViewArea() {
    // The view belongs to the reading screen's view once added; otherwise it goes with us.
    if (m_view && !m_view->parent())
        delete m_view;
}

QWidget *ZVRPageViewArea::view() {
    return m_view;
}
QWidget *ZVRPageViewArea::pageView() {
    return m_webView;
}

void ZVRPageViewArea::setDelegate(ZVRWebRefreshDelegate *delegate) {
    if (m_webView)
        m_webView->setMyDelegate(delegate);
}

void ZVRPageViewArea::setReadingBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
    if (m_webView)
        m_webView->setReadingBook(book);
}

void ZVRPageViewArea::setPage(const std::shared_ptr<ZVRPage> &page) {
    m_page = page;
    if (m_webView)
        m_webView->setPage(page);
}

void ZVRPageViewArea::setPageNum(int pageNum) {
    if (m_webView)
        m_webView->setPageNum(pageNum);
}

void ZVRPageViewArea::setLangType(int langType) {
    m_langType = langType;
    if (m_webView)
        m_webView->setLangType(langType);
}

void ZVRPageViewArea::setChangeChapterIndex(int index) {
    if (m_webView)
        m_webView->setChangeChapterIndex(index);
}

void ZVRPageViewArea::setChangeChapterOffset(float offset) {
    if (m_webView)
        m_webView->setChangeChapterOffset(offset);
}

void ZVRPageViewArea::webViewRefresh(const std::shared_ptr<ZVRPage> &page) {
    setPage(page);
    if (!m_webView || !page)
        return;
    std::shared_ptr<ZVRChapter> chapter;
    if (m_book) {
        const auto edition =
            m_langType == 1 ? m_book->chineseBookEdition : m_book->englishBookEdition;
        if (edition)
            chapter = edition->chapters.value(page->chapterId);
    }
    m_webView->setNChapter(chapter);
    QByteArray html;
    // A page that is the chapter's own spine file is read through the chapter; any other page is
    // read from its file directly. A file that fails to open leaves the HTML empty, and an empty
    // page is loaded.
    if (chapter && chapter->spinePath() == page->pageUrl) {
        html = chapter->readPage();
    } else {
        QFile f(page->pageUrl);
        if (f.open(QIODevice::ReadOnly))
            html = f.readAll();
    }
    QString base = page->baseURL;
    // Without the trailing slash, relative URLs in the page would resolve against the parent
    // folder: "/books/12" becomes "/books/12/".
    if (!base.endsWith(u'/'))
        base += u'/';
    m_webView->loadHTMLString(QString::fromUtf8(html), QUrl::fromLocalFile(base));
}

void ZVRPageViewArea::jumpToPageInChapter() {
    // Does nothing while a load is in progress, so it has to be called again once the load is
    // done.
    if (!m_webView || !m_page || m_webView->isLoading())
        return;
    m_webView->evaluateScript(
        QStringLiteral(" function pageScroll(xOffset){window.scroll(xOffset,0); } "));
    // The offset is written in fixed notation with six decimals, never in exponent form: 960
    // becomes "960.000000".
    m_webView->evaluateScript(
        QStringLiteral("pageScroll(%1)").arg(QString::number(double(m_page->pageOffset), 'f', 6)));
}

void ZVRPageViewArea::setPageLabelText(const QString &text) {
    if (m_pageLabel)
        m_pageLabel->setText(text);
}

QString ZVRPageViewArea::pageLabelText() const {
    return m_pageLabel ? m_pageLabel->text() : QString();
}

void ZVRPageViewArea::holdTapGesture(const QPointF &point) {
    if (m_webView)
        m_webView->holdTapGesture(point);
}
