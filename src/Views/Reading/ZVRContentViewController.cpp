/*
 * Keeps one reading page on screen by loading its chapter file into a web page view and scrolling
 * that view to the page's column. The setters store each value and forward it to the page view,
 * which exists from construction so it can be configured before the view loads. webViewRefresh()
 * either loads the chapter at once or first measures the other edition's chapter in an off-screen
 * view. measureOtherEdition(), loadAfterMeasuring() and cancelMeasuring() share m_measuringView:
 * only the view it points to may finish the load, so a measurement for an earlier page is ignored.
 * A swipe down flips the edition and bounces the view 10 points down and back.
 */
#include "Views/Reading/ZVRContentViewController.h"

#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRWebView.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QUrl>

namespace {
// The number is set as a pixel size, so the label text keeps the same size on any screen density.
QFont systemFont(int points) {
    QFont f;
    f.setPixelSize(points);
    return f;
}

// A page file may not be larger than this (a chapter far beyond any real book).
constexpr qint64 kMaxPageFileBytes = 64 * 1024 * 1024;
} // namespace

// The page view is made here rather than in viewDidLoad() so the setters below can forward to it
// before the view exists; a page engine process that ends reloads the page through
// showPageAgain().
ZVRContentViewController::ZVRContentViewController(QObject *parent)
    : platform::ui::ViewController(parent) {
    m_webView = new ZVRWebView();
    m_webView->setObjectName(QStringLiteral("theWebView"));
    m_webView->resize(platform::Screen::width(), platform::Screen::pageHeight());
    connect(m_webView, &platform::WebView::pageProcessEnded, this,
            &ZVRContentViewController::showPageAgain);
}

// The measuring view never gets a parent widget, so it is deleted here whether or not the view
// loaded.
ZVRContentViewController::~ZVRContentViewController() {
    // Before the view loads, the page view has no parent widget to own it.
    if (m_webView && !m_webView->parentWidget())
        delete m_webView.data();
    delete m_measuringView.data();
}

// m_page is also read by showPageAgain() and jumpToPageInChapter() to find the file and the scroll
// offset.
void ZVRContentViewController::setPage(const std::shared_ptr<ZVRPage> &page) {
    m_page = page;
    if (m_webView)
        m_webView->setPage(page);
}

void ZVRContentViewController::setReadingBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
    if (m_webView)
        m_webView->setReadingBook(book);
}

void ZVRContentViewController::setLangType(int langType) {
    m_langType = langType;
    if (m_webView)
        m_webView->setLangType(langType);
}

void ZVRContentViewController::setChangeChapterIndex(int index) {
    m_changeChapterIndex = index;
    if (m_webView)
        m_webView->setChangeChapterIndex(index);
}

void ZVRContentViewController::setChangeChapterOffset(float offset) {
    m_changeChapterOffset = offset;
    if (m_webView)
        m_webView->setChangeChapterOffset(offset);
}

void ZVRContentViewController::setPageNum(int pageNum) {
    m_pageNum = pageNum;
    if (m_webView)
        m_webView->setPageNum(pageNum);
}

void ZVRContentViewController::setBookMarkState(bool marked) {
    if (m_bookMarkView)
        m_bookMarkView->setHidden(!marked);
}

bool ZVRContentViewController::bookMarkShown() const {
    return m_bookMarkView && !m_bookMarkView->isHidden();
}

QWidget *ZVRContentViewController::pageView() {
    return m_webView;
}

void ZVRContentViewController::setDelegate(ZVRWebRefreshDelegate *delegate) {
    if (m_webView)
        m_webView->setMyDelegate(delegate);
}

// Calling view() first makes viewDidLoad() run, so the label exists when the text is set before
// the page is shown.
void ZVRContentViewController::setPageLabelText(const QString &text) {
    view();
    if (m_pageLabel)
        m_pageLabel->setText(text);
}

QString ZVRContentViewController::pageLabelText() const {
    return m_pageLabel ? m_pageLabel->text() : QString();
}

void ZVRContentViewController::holdTapGesture(const QPointF &point) {
    if (m_webView)
        m_webView->holdTapGesture(point);
}

void ZVRContentViewController::tapWithZonesOff() {
    if (m_webView)
        m_webView->tapReleased();
}

// With no page view the answer is true, as if the page handles presses itself.
bool ZVRContentViewController::pageTellsPress() const {
    return !m_webView || m_webView->pageTellsPress();
}

void ZVRContentViewController::clearSelection() {
    if (m_webView)
        m_webView->clearSelection();
}

void ZVRContentViewController::selectShownText() {
    if (m_webView)
        m_webView->selectShownText();
}

bool ZVRContentViewController::hasSelection() const {
    return m_webView && !m_webView->selectedText().isEmpty();
}

// Language 1 picks the Chinese edition and any other value the English one; an index outside the
// chapter list gives null, so with 5 chapters index 5 or -1 returns nullptr.
std::shared_ptr<ZVRChapter> ZVRContentViewController::chapterAt(int language, int index) const {
    if (!m_book)
        return nullptr;
    const std::shared_ptr<ZVRBookEdition> edition =
        language == 1 ? m_book->chineseBookEdition : m_book->englishBookEdition;
    if (!edition || index < 0 || index >= edition->chapters.size())
        return nullptr;
    return edition->chapters.at(index);
}

void ZVRContentViewController::setTitleForLanguage() {
    if (m_titleLabel && m_book)
        m_titleLabel->setText(m_langType == 1 ? m_book->bookChineseTitle
                                              : m_book->bookEnglishTitle);
}

// Before the view loads there is nothing to recolour; viewDidLoad() calls this again once the
// labels exist.
void ZVRContentViewController::refreshColours() {
    if (!isViewLoaded())
        return;
    const ZVRReadingColors colors = ZVRReadingColors::current();
    if (auto *v = qobject_cast<platform::ui::View *>(view()))
        v->setBackgroundColor(colors.background);
    for (platform::ui::Label *label : {m_titleLabel.data(), m_pageLabel.data()})
        if (label)
            label->setTextColor(colors.pageLabel);
    if (m_line)
        m_line->setImageNamed(colors.night ? QStringLiteral("reading-steped.png")
                                           : QStringLiteral("reading-step.png"));
    if (m_webView && !m_webView->isLoading())
        m_webView->setBodyColours(); // a page still loading takes them when it is set up
}

// The page label starts at m_pageNum + 1, so page index 0 shows "1" until setPageLabelText()
// replaces it.
void ZVRContentViewController::viewDidLoad() {
    QWidget *root = view();
    const int h = platform::Screen::height();
    platform::ui::setFrame(root, QRectF(0, 0, platform::Screen::width(), h));

    m_titleLabel = new platform::ui::Label(QRectF(15, 10, 240, 30), root);
    m_titleLabel->setObjectName(QStringLiteral("titlelabel"));
    m_titleLabel->setFont(systemFont(15));
    m_bookMarkView = new platform::ui::ImageView(root);
    m_bookMarkView->setObjectName(QStringLiteral("bookMarkView"));
    platform::ui::setFrame(m_bookMarkView, QRectF(295, 0, 11, 13));
    m_bookMarkView->setImageNamed(QStringLiteral("marked.png"));
    m_bookMarkView->setHidden(true);
    m_line = new platform::ui::ImageView(root);
    m_line->setObjectName(QStringLiteral("line"));
    platform::ui::setFrame(m_line, QRectF(15, 40, 290, 2));

    // Giving the page view a parent here makes the root view own it, which is why the destructor
    // then leaves it alone.
    m_webView->setParent(root);
    platform::ui::setFrame(
        m_webView, QRectF(0, 50, platform::Screen::width(), platform::Screen::pageHeight()));
    m_webView->show();

    m_pageLabel = new platform::ui::Label(QRectF(0, h - 35, platform::Screen::width(), 30), root);
    m_pageLabel->setObjectName(QStringLiteral("pagelabel"));
    m_pageLabel->setFont(systemFont(15));
    m_pageLabel->setTextAlignment(Qt::AlignHCenter);
    m_pageLabel->setText(QString::number(m_pageNum + 1));

    setTitleForLanguage();
    refreshColours();

    // The first page: the page view's own loading rules scroll it to the page's column.
    if (m_page) {
        if (const std::shared_ptr<ZVRChapter> chapter = chapterAt(m_langType, m_page->chapterId))
            m_webView->setNChapter(chapter);
        loadPageFile(m_page->pageUrl, m_page->baseURL);
    }

    new platform::ui::SwipeGestureRecognizer(
        root, [this](platform::ui::GestureRecognizer *) { changeLanguage(); },
        platform::ui::SwipeGestureRecognizer::Down);
}

// A file that cannot be opened or is over the size limit gives empty data, so the view shows a
// blank page instead of failing.
void ZVRContentViewController::loadPageFile(const QString &path, const QString &baseFolder) {
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPageFileBytes) {
        data = file.readAll();
        if (m_book && m_book->bookId == 0)
            data = QByteArray::fromBase64(data); // the sample book's pages are Base64 text
    } else {
        ZVRLOG(QStringLiteral("page file unreadable, showing an empty page: %1").arg(path));
    }
    QString folder = baseFolder;
    // A trailing slash makes the base URL a folder, so "book/ch1" becomes "book/ch1/" and relative
    // images resolve inside it rather than beside it.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    m_webView->loadHTMLString(QString::fromUtf8(data), QUrl::fromLocalFile(folder));
}

// The other edition's chapter is only looked up when a switch is allowed and both editions are
// parsed; if its paragraphs are not measured yet, the load of this page waits for the measurement.
void ZVRContentViewController::webViewRefresh(const std::shared_ptr<ZVRPage> &page) {
    if (!page)
        return;
    // A measurement still running for an earlier page would load that page over this one when
    // it ends: it is dropped.
    cancelMeasuring();
    setPage(page);
    m_refreshUrl = page->pageUrl;
    m_chapter2.reset();
    setTitleForLanguage();
    const std::shared_ptr<ZVRChapter> chapter = chapterAt(m_langType, page->chapterId);
    if (m_canChange && m_allParsed)
        m_chapter2 = chapterAt(m_langType == 1 ? 2 : 1, page->chapterId);
    m_webView->setNChapter(chapter);
    if (m_chapter2 && m_chapter2->paragraphArray().isEmpty()) {
        measureOtherEdition();
        return;
    }
    loadPageFile(m_refreshUrl, page->baseURL);
}

// The pointer is cleared before disconnecting so any callback already queued fails its
// m_measuringView check; deleteLater() is used because this may run inside one of the view's own
// signals.
void ZVRContentViewController::cancelMeasuring() {
    if (platform::WebView *measuring = m_measuringView) {
        m_measuringView = nullptr;
        QObject::disconnect(measuring, nullptr, this, nullptr);
        measuring->deleteLater();
    }
}

// m_chapter2 is copied first because the lambdas need the chapter even if a later refresh resets
// the member.
void ZVRContentViewController::measureOtherEdition() {
    const std::shared_ptr<ZVRChapter> other = m_chapter2;
    cancelMeasuring();
    auto *measuring = new platform::WebView();
    m_measuringView = measuring;
    measuring->resize(m_webView->size());
    const int otherLanguage = m_langType == 1 ? 2 : 1;

    // The shown page view's body colours are set again when the measuring view starts and finishes
    // loading.
    QObject::connect(measuring, &platform::WebView::pageLoadStarted, this, [this] {
        if (m_webView)
            m_webView->setBodyColours();
    });
    QObject::connect(measuring, &platform::WebView::pageLoadFinished, this,
                     [this, measuring, other, otherLanguage](quint64, bool ok) {
                         if (m_measuringView != measuring)
                             return; // dropped for a later page
                         if (m_webView)
                             m_webView->setBodyColours();
                         // A failed load cannot be measured, so the shown page loads anyway.
                         if (!ok) {
                             loadAfterMeasuring(measuring);
                             return;
                         }
                         ZVRWebView::measureParagraphs(
                             *measuring, other, otherLanguage, this,
                             [this, measuring](bool) { loadAfterMeasuring(measuring); });
                     });
    // A measurement whose engine process ended never answers: the page shown goes on without it.
    QObject::connect(measuring, &platform::WebView::pageProcessEnded, this,
                     [this, measuring] { loadAfterMeasuring(measuring); });

    // The other chapter's HTML is loaded with its own folder as base so its layout, and hence the
    // paragraph positions, match what a switch would show.
    const QByteArray data = other->readPage();
    QString base = other->basePath();
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    measuring->loadHtml(QString::fromUtf8(data), QUrl::fromLocalFile(base));
}

// Both the finished measurement and an ended engine process can call this; the first call clears
// m_measuringView, so any later call returns at the check.
void ZVRContentViewController::loadAfterMeasuring(platform::WebView *measuring) {
    if (m_measuringView != measuring)
        return; // dropped for a later page while measuring
    m_measuringView = nullptr;
    QObject::disconnect(measuring, nullptr, this, nullptr);
    measuring->deleteLater();
    const std::shared_ptr<ZVRChapter> shown = m_webView ? m_webView->nChapter() : nullptr;
    // The base folder comes from the chapter the page view holds, falling back to the page's own
    // base URL when it has none.
    loadPageFile(m_refreshUrl, shown ? shown->basePath() : (m_page ? m_page->baseURL : QString()));
}

// Returning during a measurement is safe because loadAfterMeasuring() loads the page when the
// measurement ends.
void ZVRContentViewController::showPageAgain() {
    // The page view shows nothing of its chapter (its engine process ended and took the page
    // with it, or its load failed): the chapter is loaded again, and its load scrolls to the page
    // on screen. A load under way, or one that follows a measurement, brings the page back by
    // itself.
    if (!m_page || !m_webView || m_webView->isLoading() || m_measuringView)
        return;
    const std::shared_ptr<ZVRChapter> shown = m_webView->nChapter();
    loadPageFile(m_page->pageUrl, shown ? shown->basePath() : m_page->baseURL);
}

// A load in progress is left alone since the page view scrolls to m_page when it finishes.
void ZVRContentViewController::jumpToPageInChapter() {
    if (!m_webView || m_webView->isLoading())
        return; // the load scrolls by itself
    if (m_webView->lastLoadFailed()) {
        // Nothing of the chapter shows to scroll: it is loaded again, at the page on screen.
        showPageAgain();
        return;
    }
    // The helper is defined again on each call because a reloaded document would have lost it.
    m_webView->evaluateScript(
        QStringLiteral(" function pageScroll(xOffset){window.scroll(xOffset,0); } "));
    // The offset is written with six decimals, so an offset of 640 becomes
    // "pageScroll(640.000000)"; with no page the view scrolls to 0.
    m_webView->evaluateScript(
        QStringLiteral("pageScroll(%1)")
            .arg(QString::number(m_page ? double(m_page->pageOffset) : 0.0, 'f', 6)));
}

void ZVRContentViewController::changeLanguage() {
    QWidget *root = view();
    // The message goes on the parent view when there is one, so it is centred over the reading
    // screen and not only this page.
    if (!m_canChange) {
        QWidget *host = root->parentWidget() ? root->parentWidget() : root;
        platform::ui::ProgressHUD *hud = platform::ui::ProgressHUD::showHUDAddedTo(host, true);
        hud->setMode(platform::ui::ProgressHUD::Mode::Text);
        hud->setLabelText(QStringLiteral("抱歉,本书没有对应译文版本"));
        hud->hide(true, 1.0);
        return;
    }
    // The bounce runs only when none is running, so quick repeated swipes do not push the view
    // more than 10 points down; the language still flips on every swipe.
    if (!m_bouncing) {
        m_bouncing = true;
        const QRectF frame = platform::ui::frame(root);
        QPointer<ZVRContentViewController> self(this);
        platform::ui::Animation::animate(
            0.5, [root, frame] { platform::ui::setFrame(root, frame.translated(0, 10)); },
            [self](bool) {
                if (self)
                    self->bounceBack();
            });
    }
    // The notification carries the new language value (1 or 2) after the flip.
    setLangType(m_langType == 1 ? 2 : 1);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeLanguage"),
                                                       m_langType);
}

// The view moves up by the same 10 points the swipe moved it down; m_bouncing is cleared only when
// this second animation ends, and the QPointer skips that if the controller is gone.
void ZVRContentViewController::bounceBack() {
    QWidget *root = view();
    const QRectF frame = platform::ui::frame(root);
    QPointer<ZVRContentViewController> self(this);
    platform::ui::Animation::animate(
        0.5, [root, frame] { platform::ui::setFrame(root, frame.translated(0, -10)); },
        [self](bool) {
            if (self)
                self->m_bouncing = false;
        });
}
