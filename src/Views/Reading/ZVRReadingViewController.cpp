#include "Views/Reading/ZVRReadingViewController.h"

#include "Platform/ui/ReferenceLibraryViewController.h"

#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Reading/ZVRBookmarkLogic.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingMath.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <cmath>

using namespace platform::ui;
namespace RM = ZVRReadingMath;

namespace {

constexpr int kBuyAlertTag = 100;
const QColor kDay(246, 242, 230);
const QColor kNight(38, 38, 38);

std::function<void(ZVRReadingViewController *, const QString &)> &dictionaryPresenter() {
    static std::function<void(ZVRReadingViewController *, const QString &)> f;
    return f;
}

bool nightMode() {
    return platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode"));
}

QString nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

double pageHeight() {
    return double(platform::Screen::pageHeight());
}

std::shared_ptr<ZVRParagraph> paragraphWithId(const std::shared_ptr<ZVRChapter> &chapter,
                                              qint64 id) {
    if (!chapter)
        return nullptr;
    for (const auto &p : chapter->paragraphArray())
        if (p && p->paragraphId == id)
            return p;
    return nullptr;
}

} // namespace

ZVRReadingViewController::ZVRReadingViewController(QObject *parent) : ViewController(parent) {}

ZVRReadingViewController::~ZVRReadingViewController() {
    qApp->removeEventFilter(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    ZVREventManager::Unregister(this);
    detachDrivers();
}

void ZVRReadingViewController::setDictionaryPresenter(
    std::function<void(ZVRReadingViewController *, const QString &)> f) {
    dictionaryPresenter() = std::move(f);
}

// ---------------------------------------------------------------------------------------------
// Loading the screen

void ZVRReadingViewController::viewDidLoad() {
    StartTime();
    m_isDeleteNote = false;
    startNoteSync();
    experiences.clear();
    registerObservers();
    changeEditionTimes = 0;
    m_changeChapterOffset = 0;
    m_changeChapterIndex = -1;
    m_jumpToPageID = 0;
    pushedToRight = false;
    swipeGestureType =
        int(platform::UserDefaults::standard().integerForKey(QStringLiteral("gestureType")));
    m_iParsed = m_jParsed = 0;
    m_allParsed = false;
    isBack = false;

    QWidget *v = view();
    setFrame(v, QRectF(0, 0, platform::Screen::width(), platform::Screen::height()));
    v->setFocusPolicy(Qt::StrongFocus);
    applyBackground();

    m_content = ZVRReadingPageArea::create(this);
    std::shared_ptr<ZVRPage> page =
        currentBookEdition ? currentBookEdition->pageArray.value(currentIndex) : nullptr;
    if (page)
        m_oldChapterID = page->chapterId;
    if (m_content) {
        m_content->setDelegate(this);
        m_content->setReadingBook(readingBook);
        m_content->setLangType(currentLang);
        m_content->setChangeChapterIndex(-1);
        m_content->setChangeChapterOffset(0);
        m_content->setCanChange(canChange);
        m_content->setPage(page);
        m_content->setPageNum(currentIndex);
        // Taking the view loads the first page.
        addSubview(v, m_content->view());
        if (m_content->pageView())
            m_settedWebViewFrame = frame(m_content->pageView());
    }

    // Taps and swipes come from the mouse anywhere inside the screen's view (the page view
    // included); the arrow keys turn pages too.
    qApp->installEventFilter(this);
    m_recognizersActive = true;

    m_nightModeView =
        new View(QRectF(0, 0, platform::Screen::width(), platform::Screen::height()), v);
    m_nightModeView->setObjectName(QStringLiteral("nightModeView"));
    m_nightModeView->setBackgroundColor(Qt::black);
    setAlpha(m_nightModeView, 0.0);
    setUserInteractionEnabled(m_nightModeView, false);
    m_nightModeView->setAttribute(Qt::WA_TransparentForMouseEvents);

    buildTopBar();
    buildBottomBar();
    // The veil follows the brightness slider, which starts at the stored brightness.
    if (m_bottomViewController && m_bottomViewController->nightModeSlider)
        setAlpha(m_nightModeView,
                 qBound(0.0, 1.0 - double(m_bottomViewController->nightModeSlider->value()), 1.0));
    buildFirstReadGuide();
    buildTrialBar();
    m_menuHidden = true;
    setBookMarkStatus(readingBook ? readingBook->bookId : 0);
}

void ZVRReadingViewController::applyBackground() {
    if (auto *v = qobject_cast<View *>(view()))
        v->setBackgroundColor(nightMode() ? kNight : kDay);
    else {
        QPalette pal = view()->palette();
        pal.setColor(QPalette::Window, nightMode() ? kNight : kDay);
        view()->setPalette(pal);
        view()->setAutoFillBackground(true);
    }
}

void ZVRReadingViewController::registerObservers() {
    auto &nc = platform::NotificationCenter::defaultCenter();
    for (const char *name :
         {"changeLanguage", "findExplanation", "pushWebViewToRight", "jumpToContent",
          "gotoBookMark", "gotoSearchView", "gotoShareView", "hangUp", "gotoNoteView", "turnToNote",
          "Enterbackground", "EnterForeground"})
        nc.addObserver(this, QString::fromLatin1(name),
                       [this](const platform::Notification &n) { onNotification(n); });
}

void ZVRReadingViewController::onNotification(const platform::Notification &n) {
    const QString &name = n.name;
    if (name == QLatin1String("changeLanguage")) {
        changeLanguageEdition(n.object.toInt());
    } else if (name == QLatin1String("findExplanation")) {
        findExplanation(n.object.toString());
    } else if (name == QLatin1String("pushWebViewToRight")) {
        bool ok = false;
        const int value = n.object.isValid() ? n.object.toString().toInt(&ok) : -1;
        const bool open = ok && value == 0;
        QWidget *pv = m_content ? m_content->pageView() : nullptr;
        if (open) {
            if (pv)
                setFrame(pv, m_settedWebViewFrame.translated(284, 0));
            if (m_trialView)
                setFrame(m_trialView, QRectF(0, -28, 320, 28));
            pushedToRight = true;
        } else {
            if (pv)
                setFrame(pv, m_settedWebViewFrame);
            if (m_trialView)
                setFrame(m_trialView, QRectF(0, 64, 320, 28));
            pushedToRight = false;
        }
    } else if (name == QLatin1String("jumpToContent")) {
        jumpToContent(n.object.toInt());
    } else if (name == QLatin1String("gotoBookMark")) {
        const QVariantMap m = n.object.toMap();
        gotoBookMark(m.value(QStringLiteral("bookmark")).value<std::shared_ptr<ZVRBookMark>>());
    } else if (name == QLatin1String("gotoSearchView")) {
        searchView(n.object.toString());
    } else if (name == QLatin1String("gotoShareView")) {
        ShareView(n.object.toString());
    } else if (name == QLatin1String("hangUp")) {
        refreshViews();
    } else if (name == QLatin1String("gotoNoteView")) {
        turnToNoteView(n.userInfo.value(QStringLiteral("Note")).value<std::shared_ptr<ZVRNote>>(),
                       n.userInfo.value(QStringLiteral("IsCreate")).toBool());
    } else if (name == QLatin1String("turnToNote")) {
        turnToNote(n.userInfo.value(QStringLiteral("note")).value<std::shared_ptr<ZVRNote>>());
    } else if (name == QLatin1String("Enterbackground")) {
        StopTime();
    } else if (name == QLatin1String("EnterForeground")) {
        StartTime();
    }
}

void ZVRReadingViewController::buildTopBar() {
    m_topView = new View(QRectF(0, -44, 320, 44), view());
    m_topView->setObjectName(QStringLiteral("topView"));
    m_topView->setBackgroundColor(QColor(40, 30, 20, 235));
    auto *back = new Button(QRectF(5, 7, 50, 30), m_topView);
    back->setObjectName(QStringLiteral("backButton"));
    back->setTitle(QStringLiteral("返回"));
    back->setTitleColor(Qt::white);
    connect(back, &Button::clicked, this, [this] { backAction(); });
    m_segmentBgView = new QLabel(m_topView);
    setFrame(m_segmentBgView, QRectF(100, 7, 120, 30));
    m_segmentBgView->setScaledContents(true);
    for (int tag : {1, 2}) {
        auto *b = new Button(QRectF(100 + (tag - 1) * 60, 7, 60, 30), m_topView);
        b->setObjectName(tag == 1 ? QStringLiteral("chineseButton")
                                  : QStringLiteral("englishButton"));
        b->setTitle(tag == 1 ? QStringLiteral("中文") : QStringLiteral("English"));
        b->setTitleColor(Qt::white);
        setTag(b, tag);
        connect(b, &Button::clicked, this, [this, tag] { segmentAction(tag); });
    }
    auto *search = new Button(QRectF(265, 7, 50, 30), m_topView);
    search->setObjectName(QStringLiteral("searchButton"));
    search->setTitle(QStringLiteral("搜索"));
    search->setTitleColor(Qt::white);
    connect(search, &Button::clicked, this, [this] { searchView(QString()); });
    m_oldSegmentTag = currentLang == 1 ? 1 : 2;
    setSegmentImage(currentLang);
}

void ZVRReadingViewController::setSegmentImage(int lang) {
    m_segmentImage =
        lang == 1 ? QStringLiteral("chinese-selected.png") : QStringLiteral("english-selected.png");
    if (m_segmentBgView) {
        const Image img = Image::named(m_segmentImage);
        m_segmentBgView->setPixmap(QPixmap::fromImage(img.image()));
    }
}

ZVRBottomViewController *ZVRReadingViewController::bottomViewController() const {
    return m_bottomViewController;
}

QString ZVRReadingViewController::bookAccountId() const {
    if (readingBook && readingBook->bookAccount && !readingBook->bookAccount->accountID.isEmpty())
        return readingBook->bookAccount->accountID;
    return QStringLiteral("0");
}

void ZVRReadingViewController::buildBottomBar() {
    // The bottom bar (contents, brightness, page slider, font sizes, night mode, bookmark button)
    // waits just below the screen until the bars are shown.
    const int h = platform::Screen::height();
    const auto page = m_content ? m_content->page() : nullptr;
    auto *bar = new ZVRBottomViewController(this);
    bar->readingVC = this;
    bar->delegate = this;
    bar->readingBook = readingBook;
    bar->currentLanguage = currentLang;
    bar->edition = currentLang;
    bar->currentChapterId = page ? page->chapterId : 0;
    bar->bookId = readingBook ? readingBook->bookId : 0;
    bar->accountId = bookAccountId();
    bar->canClicked = false;
    m_bottomViewController = bar;
    QWidget *barView = bar->view();
    barView->setParent(view());
    setFrame(barView, QRectF(0, h, 320, h - 44));
    barView->show();
    m_bottomView = barView;

    bar->setPages(currentIndex, currentBookEdition ? int(currentBookEdition->pageArray.size()) : 0);
    if (m_content)
        m_content->setPageLabelText(QString());

    connect(bar, &ZVRBottomViewController::pageChosen, this, [this](int index, bool final) {
        if (final)
            sliderValueChangeEnd(index);
        else
            sliderValueChanged(index);
    });
    connect(bar, &ZVRBottomViewController::barsShouldHide, this,
            [this] { triggerMenu(std::nullopt); });
    if (bar->nightModeSlider)
        connect(bar->nightModeSlider, &ZVRSlider::valueChanged, this,
                &ZVRReadingViewController::nightModeSliderValueChanged);
    if (bar->nightModeSwitch)
        connect(bar->nightModeSwitch, &ZVRSwitchView::valueChanged, this,
                &ZVRReadingViewController::nightModeSwitchValueChanged);
}

std::shared_ptr<ZVRPage> ZVRReadingViewController::takeSliderPage(int index) {
    if (!m_content || !currentBookEdition || currentBookEdition->pageArray.isEmpty())
        return nullptr;
    index = qBound(0, index, int(currentBookEdition->pageArray.size()) - 1);
    const auto page = currentBookEdition->pageArray.at(index);
    currentIndex = index;
    m_content->setPage(page);
    m_content->setPageNum(index);
    m_content->setPageLabelText(QString::number(index + 1));
    if (m_bottomViewController)
        m_bottomViewController->edition = currentLang;
    return page;
}

void ZVRReadingViewController::sliderValueChanged(int index) {
    takeSliderPage(index);
}

void ZVRReadingViewController::sliderValueChangeEnd(int index) {
    const auto page = takeSliderPage(index);
    if (!page)
        return;
    settingOthers(currentBookEdition);
    m_content->setAllParsed(m_allParsed);
    m_content->webViewRefresh(page);
}

void ZVRReadingViewController::nightModeSliderValueChanged(float value) {
    if (m_nightModeView) {
        setAlpha(m_nightModeView, qBound(0.0, 1.0 - double(value), 1.0));
        m_nightModeView->raise();
    }
    platform::UserDefaults::standard().setObject(QStringLiteral("brightness"), double(value));
}

void ZVRReadingViewController::nightModeSwitchValueChanged(bool night) {
    // The bar has stored the mode and recoloured its drawer and lists.
    Q_UNUSED(night);
    applyBackground();
    if (m_content)
        m_content->refreshColours();
}

void ZVRReadingViewController::buildTrialBar() {
    m_trialView = new View(QRectF(0, -28, 320, 28), view());
    m_trialView->setObjectName(QStringLiteral("trialView"));
    QColor bg(66, 33, 11);
    bg.setAlphaF(0.5);
    m_trialView->setBackgroundColor(bg);
    auto *label = new Label(QRectF(5, 5, 230, 18), m_trialView);
    QFont bold;
    bold.setBold(true);
    bold.setPointSizeF(14);
    label->setFont(bold);
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(QStringLiteral("当前为试读，购买本书只需"));
    auto *button = new Button(QRectF(230, 4.5, 65, 19), m_trialView);
    button->setObjectName(QStringLiteral("trialButton"));
    button->setBackgroundImage(Image::named(QStringLiteral("freeButton.png")));
    QFont small;
    small.setBold(true);
    small.setPointSizeF(12);
    button->setTitleFont(small);
    button->setTitle(QStringLiteral("点击获取"));
    button->setTitleColor(Qt::black);
    button->setTitleShadowColor(Qt::white);
    connect(button, &Button::clicked, this, [this] { buyOrDownload(); });
    if (readingBook && readingBook->bookType == 1)
        setHidden(m_trialView, true);
}

namespace {
// Whether the first-read guide has been taken away once.
bool firstReadDone() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("firstRead")) ==
           QLatin1String("Yes");
}
} // namespace

void ZVRReadingViewController::buildFirstReadGuide() {
    if (firstReadDone())
        return;
    const int h = platform::Screen::height();
    m_btnRead = new Button(QRectF(0, 0, 320, h), view());
    m_btnRead->setObjectName(QStringLiteral("btnRead"));
    m_btnRead->setImage(Image::named(h > 481 ? QStringLiteral("firstRead-568.png")
                                             : QStringLiteral("firstRead.png")));
    connect(m_btnRead, &Button::clicked, this, [this] { removeRead(); });
}

void ZVRReadingViewController::removeRead() {
    platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                 QStringLiteral("Yes"));
    if (m_btnRead)
        removeFromSuperview(m_btnRead);
    m_btnRead = nullptr;
}

void ZVRReadingViewController::viewWillDisappear(bool animated) {
    Q_UNUSED(animated);
    auto &nc = platform::NotificationCenter::defaultCenter();
    nc.removeObserver(this, QStringLiteral("Enterbackground"));
    nc.removeObserver(this, QStringLiteral("EnterForeground"));
}

// ---------------------------------------------------------------------------------------------
// Input: taps, drags and arrow keys

bool ZVRReadingViewController::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isViewLoaded() || !(w == view() || view()->isAncestorOf(w)) || !view()->isVisible())
        return false;
    if (t == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        static quint64 lastStamp = 0;
        if (k->timestamp() != 0 && k->timestamp() == lastStamp)
            return false;
        lastStamp = k->timestamp();
        if (!m_recognizersActive)
            return false;
        if (k->key() == Qt::Key_Right) {
            gotoNextPage();
            return true;
        }
        if (k->key() == Qt::Key_Left) {
            gotoPrevPage();
            return true;
        }
        return false;
    }
    auto *m = static_cast<QMouseEvent *>(event);
    if (m->button() != Qt::LeftButton)
        return false;
    if (qobject_cast<QAbstractButton *>(w))
        return false; // a control's own touch
    if (t == QEvent::MouseButtonPress) {
        m_pressed = true;
        m_pressPos = m->globalPosition();
        return false;
    }
    if (!m_pressed)
        return false;
    m_pressed = false;
    if (!m_recognizersActive)
        return false;
    const QPointF d = m->globalPosition() - m_pressPos;
    if (std::fabs(d.x()) >= 50 && std::fabs(d.y()) <= std::fabs(d.x()) * 0.577) {
        if (d.x() < 0)
            gotoNextPage();
        else
            gotoPrevPage();
        return false;
    }
    if (std::hypot(d.x(), d.y()) < 10)
        triggerMenu(view()->mapFromGlobal(m->globalPosition()));
    return false;
}

void ZVRReadingViewController::triggerMenu(const std::optional<QPointF> &point) {
    if (!point) {
        applyTapZone(std::nullopt);
        return;
    }
    QWidget *pv = m_content ? m_content->pageView() : nullptr;
    if (pv) {
        const QRectF pageRect = convertRect(bounds(pv), pv, view());
        if (pageRect.contains(*point)) {
            m_content->holdTapGesture(*point);
            return; // the page answers with tapSpan() or revertTapGesture()
        }
    }
    applyTapZone(point);
}

void ZVRReadingViewController::revertTapGesture(const QPointF &point) {
    applyTapZone(point);
}

void ZVRReadingViewController::applyTapZone(const std::optional<QPointF> &point) {
    // The bottom bar becomes clickable once the edition on screen is laid out, and closes its
    // open panel on any tap.
    if (m_bottomViewController) {
        if (currentBookEdition && currentBookEdition->allFilesParsed)
            m_bottomViewController->canClicked = true;
        m_bottomViewController->sendHidden();
    }
    if (!point) {
        hideTopAndBottomMenu();
        return;
    }
    switch (RM::tapZone(point->x())) {
    case RM::TapZone::Middle:
        setSegmentImage(currentLang);
        if (!m_menuHidden)
            hideTopAndBottomMenu();
        else
            showTopAndBottomMenu();
        break;
    case RM::TapZone::Previous:
        gotoPrevPage();
        break;
    case RM::TapZone::Next:
        gotoNextPage();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Bars

QString ZVRReadingViewController::pageLabel() const {
    const int count = currentBookEdition ? int(currentBookEdition->pageArray.size()) : 0;
    return QStringLiteral("Page %1/%2").arg(currentIndex + 1).arg(count);
}

void ZVRReadingViewController::showTopAndBottomMenu() {
    Animation::animate(0.5, [this] {
        if (m_topView)
            setFrame(m_topView, QRectF(0, 0, 320, 44));
        if (m_bottomView)
            setFrame(m_bottomView, QRectF(0, 44, 320, frame(m_bottomView).height()));
        if (m_content)
            currentIndex = qMax(0, indexOfPage(m_content->page()));
        if (m_bottomViewController) {
            m_bottomViewController->showPage(
                currentIndex, currentBookEdition ? int(currentBookEdition->pageArray.size()) : 0);
            m_bottomViewController->edition = currentLang;
        }
        if (m_trialView)
            setFrame(m_trialView, QRectF(0, 64, 320, 28));
    });
    if (m_topView)
        m_topView->raise();
    if (m_bottomView)
        m_bottomView->raise();
    if (m_trialView)
        m_trialView->raise();
    m_menuHidden = false;
    m_recognizersActive = false;
}

void ZVRReadingViewController::hideTopAndBottomMenu() {
    Animation::animate(0.5, [this] {
        const int h = platform::Screen::height();
        if (m_topView)
            setFrame(m_topView, QRectF(0, -44, 320, 44));
        if (m_bottomView)
            setFrame(m_bottomView, QRectF(0, h, 320, frame(m_bottomView).height()));
        if (m_content && m_content->pageView())
            setFrame(m_content->pageView(), m_settedWebViewFrame);
        if (m_trialView)
            setFrame(m_trialView, QRectF(0, -28, 320, 28));
    });
    if (m_bottomViewController)
        m_bottomViewController->edition = currentLang;
    pushedToRight = false;
    m_menuHidden = true;
    m_recognizersActive = true;
    refreshViews();
}

void ZVRReadingViewController::refreshViews() {
    QWidget *v = view(); // loads the screen the first time
    const int h = platform::Screen::height();
    setFrame(v, QRectF(0, 0, 320, h));
    applyBackground();
    if (m_topView)
        setFrame(m_topView, QRectF(0, -44, 320, 44));
    if (m_bottomView)
        setFrame(m_bottomView, QRectF(0, h, 320, h - 44));
    if (m_trialView)
        setFrame(m_trialView, QRectF(0, -28, 320, 28));
    m_recognizersActive = true;
    swipeGestureType =
        int(platform::UserDefaults::standard().integerForKey(QStringLiteral("gestureType")));
    if (pushedToRight) {
        if (m_content && m_content->pageView())
            setFrame(m_content->pageView(), m_settedWebViewFrame);
        pushedToRight = false;
    }
    m_menuHidden = true;
}

// ---------------------------------------------------------------------------------------------
// Pages

int ZVRReadingViewController::indexOfPage(const std::shared_ptr<ZVRPage> &page) const {
    if (!page || !currentBookEdition)
        return -1;
    const auto &pages = currentBookEdition->pageArray;
    const int i = int(pages.indexOf(page));
    if (i >= 0)
        return i;
    for (int k = 0; k < pages.size(); ++k)
        if (pages[k]->chapterId == page->chapterId && pages[k]->pageId == page->pageId)
            return k;
    return -1;
}

std::shared_ptr<ZVRBookEdition>
ZVRReadingViewController::editionOf(const std::shared_ptr<ZVRBook> &book, int lang) const {
    if (!book)
        return nullptr;
    return lang == 1 ? book->chineseBookEdition : book->englishBookEdition;
}

std::shared_ptr<ZVRChapter>
ZVRReadingViewController::chapterOfPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                        const std::shared_ptr<ZVRPage> &page) const {
    if (!edition || !page)
        return nullptr;
    return edition->chapters.value(page->chapterId);
}

int ZVRReadingViewController::pagesBeforeChapter(const std::shared_ptr<ZVRBookEdition> &edition,
                                                 int chapter) const {
    if (!edition)
        return 0;
    QList<int> counts;
    for (const auto &c : edition->chapters)
        counts << (c ? int(c->pageArray().size()) : 0);
    return RM::pagesBefore(counts, chapter);
}

void ZVRReadingViewController::exchangeAnimate(int direction, const std::function<void()> &change) {
    ++m_transitions;
    Transition::Kind kind = Transition::Kind::Fade;
    switch (RM::turnKind(swipeGestureType)) {
    case RM::TurnKind::PageCurl:
        kind = Transition::Kind::PageCurl;
        break;
    case RM::TurnKind::Push:
        kind = Transition::Kind::Push;
        break;
    case RM::TurnKind::Reveal:
        kind = Transition::Kind::Reveal;
        break;
    case RM::TurnKind::MoveIn:
        kind = Transition::Kind::MoveIn;
        break;
    case RM::TurnKind::Fade:
        break;
    }
    const auto dir =
        direction == 1 ? Transition::Direction::FromRight : Transition::Direction::FromLeft;
    // The transition photographs the page before the change and after it.
    Transition::perform(
        view(), kind, dir, 0.2, change ? change : [] {});
}

void ZVRReadingViewController::settingOthers(const std::shared_ptr<ZVRBookEdition> &edition) {
    const auto page = m_content ? m_content->page() : nullptr;
    if (page && page->chapterId != m_oldChapterID) {
        m_oldChapterID = page->chapterId;
        if (m_bottomViewController) {
            m_bottomViewController->currentChapterId = page->chapterId;
            m_bottomViewController->edition = currentLang;
            if (m_bottomViewController->tableView)
                m_bottomViewController->tableView->reloadData();
        }
    }
    if (!m_content || !edition)
        return;
    m_content->setPageNum(currentIndex);
    if (edition->allFilesParsed)
        m_content->setPageLabelText(QString::number(currentIndex + 1));
    m_content->setLangType(edition->languageType);
}

bool ZVRReadingViewController::readyToTurn() {
    if (!firstReadDone() || !m_content || !currentBookEdition)
        return false;
    currentIndex = qMax(0, indexOfPage(m_content->page()));
    return true;
}

void ZVRReadingViewController::gotoNextPage() {
    if (!readyToTurn())
        return;
    const auto edition = currentBookEdition;
    const auto page = m_content->page();
    if (currentIndex >= edition->pageArray.size() - 1) {
        if (page && page->chapterId >= edition->chapters.size() - 1) {
            showLastView();
            return;
        }
        showAlertPage(QStringLiteral("加载中..."));
        exchangeAnimate(1, {});
        return;
    }
    currentIndex += 1;
    const auto next = edition->pageArray.at(currentIndex);
    exchangeAnimate(1, [this, edition, page, next] { showTurnedPage(edition, page, next); });
}

void ZVRReadingViewController::showTurnedPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                              const std::shared_ptr<ZVRPage> &from,
                                              const std::shared_ptr<ZVRPage> &to) {
    m_content->setPage(to);
    settingOthers(edition);
    if (from && to->chapterId == from->chapterId) {
        m_content->jumpToPageInChapter();
        setBookMarkStatus(readingBook ? readingBook->bookId : 0);
    } else {
        m_content->setAllParsed(m_allParsed);
        m_content->webViewRefresh(to);
    }
}

void ZVRReadingViewController::gotoPrevPage() {
    if (!readyToTurn())
        return;
    const auto edition = currentBookEdition;
    const auto page = m_content->page();
    if (currentIndex == 0) {
        if (!page || page->chapterId == 0) {
            showAlertPage(QStringLiteral("您已翻到第一页"));
            return;
        }
        showAlertPage(QStringLiteral("加载中..."));
        exchangeAnimate(0, {});
        return;
    }
    currentIndex -= 1;
    const auto prev = edition->pageArray.at(currentIndex);
    exchangeAnimate(0, [this, edition, page, prev] { showTurnedPage(edition, page, prev); });
}

void ZVRReadingViewController::showPage(const std::shared_ptr<ZVRPage> &page, int index) {
    if (!m_content || !page)
        return;
    currentIndex = index;
    m_content->setPage(page);
    m_content->setPageNum(index);
    m_content->setPageLabelText(QString::number(index + 1));
    settingOthers(currentBookEdition);
    m_content->setAllParsed(m_allParsed);
    m_content->webViewRefresh(page);
}

// ---------------------------------------------------------------------------------------------
// Jumps

namespace {
int firstIndexOfChapter(const std::shared_ptr<ZVRBookEdition> &edition, int chapter) {
    if (!edition)
        return -1;
    for (int i = 0; i < edition->pageArray.size(); ++i)
        if (edition->pageArray[i]->chapterId == chapter)
            return i;
    return -1;
}
} // namespace

void ZVRReadingViewController::jumpToContent(int row) {
    hideTopAndBottomMenu();
    currentBookEdition = editionOf(readingBook, currentLang);
    // The book's own edition carries no spacer, and the next switch starts from it.
    changeEditionTimes = 0;
    if (m_content) {
        m_content->setChangeChapterIndex(-1);
        m_content->setChangeChapterOffset(0);
    }
    const int index = firstIndexOfChapter(currentBookEdition, row);
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    showPage(currentBookEdition->pageArray.at(index), index);
}

void ZVRReadingViewController::gotoBookMark(const std::shared_ptr<ZVRBookMark> &mark) {
    if (!mark)
        return;
    hideTopAndBottomMenu();
    const int index = firstIndexOfChapter(currentBookEdition, mark->chapterId);
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    m_bookMarkToSwitch = mark;
    showPage(currentBookEdition->pageArray.at(index), index);
}

void ZVRReadingViewController::turnToNote(const std::shared_ptr<ZVRNote> &note) {
    if (!note)
        return;
    hideTopAndBottomMenu();
    const qint64 first = ZVRSharedValues::shared().noteFirstIndex;
    const int chapter = first < note->chapterID ? int(note->chapterID - first) : 0;
    const int index = firstIndexOfChapter(currentBookEdition, chapter);
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    m_noteToSwitch = note;
    showPage(currentBookEdition->pageArray.at(index), index);
}

void ZVRReadingViewController::switchToPageInChapter() {
    if (!m_noteToSwitch && !m_bookMarkToSwitch)
        return;
    int chapterIndex = 0;
    double offset = 0;
    if (m_noteToSwitch) {
        const qint64 first = ZVRSharedValues::shared().noteFirstIndex;
        chapterIndex =
            first < m_noteToSwitch->chapterID ? int(m_noteToSwitch->chapterID - first) : 0;
        const auto chapter =
            currentBookEdition ? currentBookEdition->chapters.value(chapterIndex) : nullptr;
        if (const auto p = paragraphWithId(chapter, m_noteToSwitch->startParagraphId))
            offset = RM::noteOffset(p->paragraphStartOffset, p->paragraphEndOffset,
                                    m_noteToSwitch->startOffset, int(p->paragString.size()));
    } else {
        chapterIndex = m_bookMarkToSwitch->chapterId;
        const auto chapter =
            currentBookEdition ? currentBookEdition->chapters.value(chapterIndex) : nullptr;
        if (const auto p = paragraphWithId(chapter, m_bookMarkToSwitch->paragraphId))
            offset = RM::bookmarkOffset(p->paragraphStartOffset, p->paragraphEndOffset,
                                        m_bookMarkToSwitch->paragraphOffset);
    }
    m_noteToSwitch.reset();
    m_bookMarkToSwitch.reset();
    const int first = firstIndexOfChapter(currentBookEdition, chapterIndex);
    if (first < 0)
        return;
    const auto chapter = currentBookEdition->chapters.value(chapterIndex);
    const int lastInChapter = first + qMax(0, int(chapter ? chapter->pageArray().size() : 1) - 1);
    // An offset that is no page (a damaged bookmark or note) lands on the chapter's first page.
    int index = RM::pageForOffset(first, offset, pageHeight()).value_or(first);
    index =
        qBound(first, index, qMin(lastInChapter, int(currentBookEdition->pageArray.size()) - 1));
    currentIndex = index;
    m_content->setPage(currentBookEdition->pageArray.at(index));
    settingOthers(currentBookEdition);
    m_content->jumpToPageInChapter();
    setBookMarkStatus(readingBook ? readingBook->bookId : 0);
}

void ZVRReadingViewController::refreshFinished() {
    switchToPageInChapter();
    setBookMarkStatus(readingBook ? readingBook->bookId : 0);
}

void ZVRReadingViewController::setBookMarkStatus(qint64 bookId) {
    const auto page = m_content ? m_content->page() : nullptr;
    if (!page || !currentBookEdition)
        return;
    const QString account = bookAccountId();
    if (!ZVRBookmarkLogic::accountCanHoldMarks(account))
        return; // the marks keep their state
    makeSureTopParagraph();
    const auto chapter = chapterOfPage(currentBookEdition, page);
    const bool marked = chapter && m_topParagraph &&
                        ZVRBookmarkLogic::pageHasBookmark(
                            chapter->paragraphArray(), int(m_topParagraph->paragraphId),
                            page->pageOffsetH, pageHeight(), bookId, account, currentLang);
    m_content->setBookMarkState(marked);
    if (m_bottomViewController)
        m_bottomViewController->setBookMarkState(marked);
}

void ZVRReadingViewController::updateBookMarkState(bool state) {
    if (m_content)
        m_content->setBookMarkState(state);
    doFavorite(state);
}

void ZVRReadingViewController::doFavorite(bool favorite) {
    const auto page = m_content ? m_content->page() : nullptr;
    const auto chapter = chapterOfPage(currentBookEdition, page);
    if (!page || !chapter || !readingBook)
        return;
    const qint64 bookId = readingBook->bookId;
    const QString account = bookAccountId();
    if (favorite) {
        // Also determines the top paragraph, its line and the excerpt.
        const qint64 progress = calculateParaProgress();
        if (!m_topParagraph || !paragraphWithId(chapter, m_topParagraph->paragraphId)) {
            // The chapter's paragraphs are not measured yet: a bookmark stored now could never
            // be found again. Nothing is stored and the marks show that.
            ZVRLOG(QStringLiteral("no paragraph map for chapter %1: bookmark not added")
                       .arg(page->chapterId));
            setBookMarkStatus(bookId);
            return;
        }
        const auto mark = ZVRBookmarkLogic::makeBookmark(
            bookId, account, currentLang, page->chapterId, *m_topParagraph, page->pageOffsetH,
            m_lineInParagraph, float(progress), bookMarkString);
        if (!ZVRBookmarkLogic::addBookmark(mark))
            ZVRLOG(QStringLiteral("the bookmark was not stored"));
        return;
    }
    makeSureTopParagraph();
    // Exactly the bookmarks that make this page marked go, whichever paragraph of the page they
    // are on; a bookmark on another page of a long paragraph stays. Only when none lies on the
    // page (a mark shown from another layout) do the top paragraph's bookmarks go.
    const auto marks = ZVRBookmarkLogic::marksOnPage(
        chapter->paragraphArray(), m_topParagraph ? int(m_topParagraph->paragraphId) : 0,
        page->pageOffsetH, pageHeight(), bookId, account, currentLang);
    bool removed = true;
    for (const auto &m : marks)
        removed =
            ZVRDBAction::sharedDBAction().deleteBookmarkById(m->markId, bookId, account) && removed;
    if (marks.isEmpty() && m_topParagraph)
        removed = ZVRBookmarkLogic::removeBookmark(bookId, account, currentLang,
                                                   int(m_topParagraph->paragraphId));
    if (!removed)
        ZVRLOG(QStringLiteral("the bookmark was not removed"));
}

// ---------------------------------------------------------------------------------------------
// Position

void ZVRReadingViewController::makeSureTopParagraph() {
    const auto page = m_content ? m_content->page() : nullptr;
    const auto chapter = chapterOfPage(currentBookEdition, page);
    if (chapter && page) {
        if (const auto id = RM::firstParagraphOnPage(chapter->paragraphEndDict(), page->pageId)) {
            if (const auto p = paragraphWithId(chapter, *id)) {
                m_topParagraph = p;
                return;
            }
        }
    }
    if (!m_topParagraph) {
        // Nothing measured for this page: the page top itself, paragraph 0.
        auto p = std::make_shared<ZVRParagraph>();
        p->paragraphId = 0;
        p->paragraphStartOffset = page ? page->pageOffsetH : 0;
        p->paragraphEndOffset = float(p->paragraphStartOffset);
        m_topParagraph = p;
    }
}

qint64 ZVRReadingViewController::calculateParaProgress() {
    const auto page = m_content ? m_content->page() : nullptr;
    qint64 sum = 0;
    if (!currentBookEdition || !page)
        return 0;
    for (int i = 0; i < page->chapterId && i < currentBookEdition->chapters.size(); ++i)
        if (const auto &c = currentBookEdition->chapters[i])
            sum += c->totalWordsInChapter();
    makeSureTopParagraph();
    const auto chapter = chapterOfPage(currentBookEdition, page);
    if (chapter)
        for (const auto &p : chapter->paragraphArray()) {
            if (p->paragraphId >= m_topParagraph->paragraphId)
                break;
            sum += p->stringCount;
        }
    // Offsets that are no place in the paragraph count as its start.
    const RM::LineInfo info = RM::lineInfo(page->pageOffsetH, m_topParagraph->paragraphStartOffset,
                                           m_topParagraph->paragraphEndOffset)
                                  .value_or(RM::LineInfo{});
    m_lineInParagraph = info.lineInParagraph;
    const int t = RM::characterAtRatio(info.ratio, int(m_topParagraph->paragString.size()));
    bookMarkString = RM::textFrom(m_topParagraph->paragString, t);
    return sum + t;
}

std::shared_ptr<ZVRCurrentBookState> ZVRReadingViewController::currentState() const {
    auto *self = const_cast<ZVRReadingViewController *>(this);
    const auto page = m_content ? m_content->page() : nullptr;
    auto state = std::make_shared<ZVRCurrentBookState>();
    if (!readingBook || !currentBookEdition || !page)
        return state;
    const qint64 progress = self->calculateParaProgress();
    state->bookId = readingBook->bookId;
    state->serverBookId = readingBook->bookServerId;
    state->accountId =
        readingBook->bookAccount ? readingBook->bookAccount->accountID : QStringLiteral("0");
    state->lastReadTime = nowText();
    state->languageType = currentBookEdition->languageType;
    state->readSchedule = RM::readSchedule(progress, currentBookEdition->getTotalWordsInBook(),
                                           currentIndex, int(currentBookEdition->pageArray.size()));
    const auto chapter = chapterOfPage(currentBookEdition, page);
    state->chapterNo = chapter ? chapter->serverChapterId() : 0;
    state->paragraphNo = m_topParagraph ? m_topParagraph->paragraphId : 0;
    state->lineNo = m_lineInParagraph;
    state->pageNumber = page->pageId;
    state->changeTimes = changeEditionTimes;
    state->lastOprationTime = state->lastReadTime;
    state->paragraphSchedule =
        m_topParagraph
            ? RM::paragraphSchedule(page->pageOffsetH, m_topParagraph->paragraphStartOffset,
                                    m_topParagraph->paragraphEndOffset)
            : 0.0f;
    return state;
}

void ZVRReadingViewController::saveReadingProgress() {
    const auto state = currentState();
    if (!state || !readingBook)
        return;
    if (!ZVRDBAction::sharedDBAction().saveCurrentState(*state))
        ZVRLOG(QStringLiteral("the reading position was not saved"));
    // Only for a signed-in account.
    ZVRReadingStateUpload::shared().updateUserInfoFromServer();
}

void ZVRReadingViewController::saveReadingProgressByOne() {
    const auto state = currentState();
    if (!state || !readingBook)
        return;
    if (!ZVRDBAction::sharedDBAction().saveCurrentState(*state))
        ZVRLOG(QStringLiteral("the reading position was not saved"));
    auto one = ZVRUpdateBook::init();
    one->bookId = readingBook->bookServerId;
    one->paragraphNo = state->paragraphNo;
    one->chapterNo = state->chapterNo;
    one->timestamp = nowText();
    one->readShedule = state->readSchedule;
    one->languageType = state->languageType;
    // Only for a signed-in account.
    ZVRReadingStateUpload::shared().updateUserInfoFromServerByOne(one);
}

// ---------------------------------------------------------------------------------------------
// Leaving

void ZVRReadingViewController::detachDrivers() {
    if (m_dataChinese)
        m_dataChinese->setDelegate(nullptr);
    if (m_dataEnglish)
        m_dataEnglish->setDelegate(nullptr);
}

void ZVRReadingViewController::backAction() {
    leave(true);
}

void ZVRReadingViewController::leave(bool animated) {
    if (isBack)
        return;
    isBack = true;
    StopTime();
    // The position first: its progress counts the characters of chapter files that may not
    // have been read yet, and they go with the unpacked folder.
    saveReadingProgress();
    if (readingBook) {
        const QString unpacked = ZVRFileManager::getBookSavePath(readingBook->bookId) + u'/' +
                                 QString::number(readingBook->bookId);
        QDir(unpacked).removeRecursively();
    }
    detachDrivers();
    auto &nc = platform::NotificationCenter::defaultCenter();
    nc.removeObserver(this, QStringLiteral("hangUp"));
    nc.post(QStringLiteral("RefreshBook"));
    nc.post(QStringLiteral("ExitReadingEvent"));
    nc.post(QStringLiteral("STOPPAGING"), QVariant::fromValue<QObject *>(this));
    if (auto *nav = navigationController())
        nav->popViewController(animated);
}

void ZVRReadingViewController::refreshByFont() {
    detachDrivers();
    platform::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("hangUp"));
    isBack = true;
    if (auto *nav = navigationController())
        nav->popViewController(false);
}

void ZVRReadingViewController::buyOrDownload() {
    auto *alert = new AlertView(QString(), QStringLiteral("确认下载全书吗？"), this,
                                QStringLiteral("取消"), {QStringLiteral("确认")});
    alert->setTag(kBuyAlertTag);
    alert->show();
}

void ZVRReadingViewController::alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
    if (alert && alert->tag() == kBuyAlertTag && buttonIndex == 1 && readingBook) {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("buyOrDownloadOfficialBook"), QVariant::fromValue(readingBook->bookId));
        backAction();
    }
}

void ZVRReadingViewController::showAlertPage(const QString &message) {
    m_messages << message;
    refreshViews();
    QWidget *host = navigationController() ? navigationController()->view() : view();
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(host, true);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->setLabelText(message);
    hud->hide(true, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Duties of other parts of the reader

void ZVRReadingViewController::StartTime() {
    startTime = nowText();
    // The reading-time span starts here (reading time and note sync).
}

void ZVRReadingViewController::StopTime() {
    endTime = nowText();
    // The span ends and goes up with the notes here (reading time and note sync).
}

void ZVRReadingViewController::startNoteSync() {
    // The note sync of the open book starts here.
}

void ZVRReadingViewController::searchView(const QString &text) {
    Q_UNUSED(text);
    // The in-book search screen opens here.
}

void ZVRReadingViewController::ShareView(const QString &text) {
    m_sharedExcerpt = RM::shareExcerpt(text);
    // The sharing screen opens here with m_sharedExcerpt and "已输入0字".
}

void ZVRReadingViewController::turnToNoteView(const std::shared_ptr<ZVRNote> &note, bool isCreate) {
    Q_UNUSED(note);
    Q_UNUSED(isCreate);
    // The note editor opens here.
}

void ZVRReadingViewController::tapSpan(int noteId, int offsetToLeft, int offsetToTop) {
    Q_UNUSED(offsetToLeft);
    Q_UNUSED(offsetToTop);
    auto note = ZVRDBAction::sharedDBAction().selectNoteById(noteId);
    if (!note)
        return;
    // The note popup opens here.
}

void ZVRReadingViewController::showLastView() {
    // The end-of-book panel opens here.
}

void ZVRReadingViewController::findExplanation(const QString &word) {
    if (dictionaryPresenter())
        dictionaryPresenter()(this, word);
    else
        presentViewController(new platform::ui::ReferenceLibraryViewController(word), true);
}

void ZVRReadingViewController::note(const std::shared_ptr<ZVRNote> &note, const QString &text) {
    if (!note || text == note->noteContent)
        return;
    note->noteContent = text;
    note->modifyTime = nowText();
    if (note->noteServerID != 0)
        note->noteStatus = 2;
    ZVRDBAction::sharedDBAction().updateNote(*note);
}

// ---------------------------------------------------------------------------------------------
// Edition switching: the other edition behind the first

void ZVRReadingViewController::analyzeAnotherEdition(int language) {
    if (!readingBook)
        return;
    const auto zh = readingBook->chineseBookEdition;
    const auto en = readingBook->englishBookEdition;
    const auto page =
        m_content
            ? m_content->page()
            : (currentBookEdition ? currentBookEdition->pageArray.value(currentIndex) : nullptr);
    const int chapterIndex = page ? page->chapterId : 0;
    std::shared_ptr<ZVRChapter> reference;
    if (zh && !zh->chapters.isEmpty())
        reference = zh->chapters.value(chapterIndex);
    else if (en)
        reference = en->chapters.value(chapterIndex);
    const auto target = editionOf(readingBook, language);
    if (!target || !target->chapters.isEmpty())
        return;
    auto driver = std::make_unique<ZVRData>();
    driver->setFChapterId(reference ? reference->serverChapterId() : 0);
    driver->setBookId(int(readingBook->bookId));
    const QString path = language == 1 ? chineseEpubPath : englishEpubPath;
    if (!driver->loadEpub(QUrl::fromLocalFile(path), language, 100, -1)) {
        showAlertPage(QStringLiteral("本书文件无效"));
        return;
    }
    driver->setDelegate(this);
    target->chapters = driver->loadedEpub()->spineArray;
    (language == 1 ? m_dataChinese : m_dataEnglish) = std::move(driver);
}

void ZVRReadingViewController::openBook(const QList<std::shared_ptr<ZVRPage>> &pages,
                                        int language) {
    const auto edition = editionOf(readingBook, language);
    if (!edition)
        return;
    edition->pageArray.append(pages);
    if (edition->chapters.size() == 1) {
        edition->allFilesParsed = true;
        if (auto &d = language == 1 ? m_dataChinese : m_dataEnglish)
            d->setDelegate(nullptr);
        showAlertPage(QStringLiteral("本书已加载完毕"));
        m_allParsed = true;
    }
}

void ZVRReadingViewController::chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                                         const QString &location) {
    if (!chapter || !readingBook)
        return;
    const int language = chapter->lType();
    const auto edition = editionOf(readingBook, language);
    if (!edition)
        return;
    if (location == QLatin1String("before")) {
        const auto pages = chapter->pageArray();
        for (int i = int(pages.size()) - 1; i >= 0; --i)
            edition->pageArray.prepend(pages[i]);
    } else {
        edition->pageArray.append(chapter->pageArray());
    }
    int &counter = language == 1 ? m_iParsed : m_jParsed;
    const int taken = counter++;
    if (edition->chapters.size() == taken + 2)
        finishPaginationOf(language);
}

void ZVRReadingViewController::chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                                       const QString &location) {
    // A chapter that could not be laid out keeps no pages and so takes no place in the page
    // list; the edition is complete once every chapter has reported, laid out or not.
    if (!chapter || !readingBook || location == QLatin1String("start"))
        return;
    const int language = chapter->lType();
    const auto edition = editionOf(readingBook, language);
    if (!edition)
        return;
    int &counter = language == 1 ? m_iParsed : m_jParsed;
    const int taken = counter++;
    if (edition->chapters.size() == taken + 2)
        finishPaginationOf(language);
}

void ZVRReadingViewController::finishPaginationOf(int language) {
    const auto edition = editionOf(readingBook, language);
    edition->allFilesParsed = true;
    if (auto &d = language == 1 ? m_dataChinese : m_dataEnglish)
        d->setDelegate(nullptr);
    if (canChange) {
        const int other = language == 1 ? 2 : 1;
        const int otherCounter = other == 1 ? m_iParsed : m_jParsed;
        if (otherCounter == 0 && editionOf(readingBook, other)->chapters.isEmpty())
            analyzeAnotherEdition(other);
        else
            m_allParsed = true;
    } else {
        m_allParsed = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Edition switching: the switch

void ZVRReadingViewController::segmentAction(int tag) {
    if (!canChange) {
        showAlertPage(QStringLiteral("抱歉,本书没有对应译文版本"));
        return;
    }
    if (!m_allParsed)
        return;
    setSegmentImage(tag == 1 ? 1 : 2);
    if (tag == m_oldSegmentTag)
        return;
    const int lang = currentLang == 1 ? 2 : 1;
    currentLang = lang;
    if (m_content)
        m_content->setLangType(lang);
    changeLanguageEdition(lang);
    m_oldSegmentTag = tag;
}

void ZVRReadingViewController::changeLanguageEdition(int language) {
    StopTime();
    StartTime();
    refreshViews();
    if (!m_allParsed || (language != 1 && language != 2)) {
        if (m_content)
            m_content->setLangType(currentLang);
        return;
    }
    QWidget *host = navigationController() ? navigationController()->view() : view();
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(host, false);
    hud->setLabelText(QStringLiteral("请稍等"));
    currentLang = language;
    m_oldSegmentTag = language == 2 ? 2 : 1;
    if (m_bottomViewController) {
        m_bottomViewController->currentLanguage = language;
        if (m_bottomViewController->tableView)
            m_bottomViewController->tableView->reloadData();
    }
    locateAndLand(language);
}

void ZVRReadingViewController::locateAndLand(int language) {
    const auto page = m_content ? m_content->page() : nullptr;
    const int chapterIndex = page ? page->chapterId : 0;
    const int oldLang = language == 1 ? 2 : 1;
    const auto oldEdition = editionOf(
        changeEditionTimes != 0 && readingChangeBook ? readingChangeBook : readingBook, oldLang);
    const auto oldChapter = oldEdition ? oldEdition->chapters.value(chapterIndex) : nullptr;
    std::optional<int> p;
    if (oldChapter && page)
        p = RM::firstParagraphOnPage(oldChapter->paragraphEndDict(), page->pageId);
    const auto newEdition = editionOf(readingBook, language);
    const auto newChapter = newEdition ? newEdition->chapters.value(chapterIndex) : nullptr;
    // Without a paragraph to align, or one the new edition does not know, the same chapter's
    // first page of the other edition is shown.
    if (!p || !newChapter) {
        firstPageChange(language, 0);
        return;
    }
    // The paragraph is its chapter's first: the chapter's first page.
    const auto bookOldChapter = editionOf(readingBook, oldLang)->chapters.value(chapterIndex);
    if (bookOldChapter && !bookOldChapter->paragraphArray().isEmpty() &&
        bookOldChapter->paragraphArray().first()->paragraphId == *p) {
        firstPageChange(language, 0);
        return;
    }
    const auto para = paragraphWithId(newChapter, *p);
    if (!para) {
        firstPageChange(language, 0);
        return;
    }
    m_changeChapterIndex = newChapter->chapterIndex();
    m_topParagraphAfterChange = para;
    const int s = para->paragraphStartPage;
    const auto pageS = newChapter->pageArray().value(s);
    if (!pageS) {
        m_changeChapterOffset = 0;
        firstPageChange(language, qBound(0, s, qMax(0, int(newChapter->pageArray().size()) - 1)));
        return;
    }
    const RM::SwitchLanding landing =
        RM::switchLanding(s, pageS->pageOffsetH, para->paragraphStartOffset, pageHeight());
    m_changeChapterOffset = landing.spacer;
    if (!landing.relayout) {
        firstPageChange(language, landing.inChapterPage);
        return;
    }
    m_jumpToPageID = s + pagesBeforeChapter(newEdition, chapterIndex) + 1;
    startReadingAfterRepage(language);
}

namespace {
QString spacerScript(int chapterIndex, float height) {
    // The spacer's height carries its unit: a bare number is ignored by standards-mode pages.
    return QStringLiteral(
               "var div = document.createElement(\"div\");div.setAttribute(\"id\", \"%1\");"
               "div.style.height = \"%2px\";var firstchild=document.body.firstElementChild; "
               "document.body.insertBefore(div,firstchild);")
        .arg(chapterIndex)
        .arg(QString::number(double(height), 'f', 6));
}
} // namespace

void ZVRReadingViewController::startReadingAfterRepage(int language) {
    readingChangeBook = readingBook->copy();
    // The copy shares chapters' page and paragraph lists (chapters are copied, lists shared).
    auto copyEdition = [](const std::shared_ptr<ZVRBookEdition> &from) {
        auto e = ZVRBookEdition::initWithLanguageType(from->languageType);
        for (const auto &c : from->chapters)
            e->chapters.append(c ? c->copy() : nullptr);
        e->pageArray = from->pageArray;
        e->bookMark = from->bookMark;
        e->totalWordsInBook = from->totalWordsInBook;
        return e;
    };
    readingChangeBook->chineseBookEdition = copyEdition(readingBook->chineseBookEdition);
    readingChangeBook->englishBookEdition = copyEdition(readingBook->englishBookEdition);
    readingChangeBook->bookAccount = readingBook->bookAccount;
    const auto edition = editionOf(readingChangeBook, language);
    edition->allFilesParsed = true;
    const int chapterIndex = m_changeChapterIndex;
    const auto chapter = edition->chapters.value(chapterIndex);
    if (!chapter) {
        firstPageChange(language, 0);
        return;
    }
    m_relayoutChapter = chapter;
    m_relayoutLanguage = language;
    chapter->setIsParseParagraph(true);
    chapter->setDelegate(this);
    chapter->loadChapterWithWindowSize(
        QRectF(0, 0, 320, pageHeight()), 100, language, chapter->chapterIndex(),
        spacerScript(chapter->chapterIndex(), m_changeChapterOffset));
}

void ZVRReadingViewController::firstPageChange(int language, int inChapterPage) {
    const auto page = m_content ? m_content->page() : nullptr;
    const int chapterIndex = page ? page->chapterId : 0;
    const auto edition = editionOf(readingBook, language);
    int index = inChapterPage + (chapterIndex > 0 ? pagesBeforeChapter(edition, chapterIndex) : 0);
    if (edition && !edition->pageArray.isEmpty())
        index = qBound(0, index, int(edition->pageArray.size()) - 1);
    else
        index = 0;
    currentBookEdition = edition;
    currentIndex = index;
    if (m_content && edition && !edition->pageArray.isEmpty()) {
        m_content->setLangType(language);
        m_content->setChangeChapterIndex(-1);
        m_content->setChangeChapterOffset(0);
        m_content->setPageNum(index);
        m_content->setPage(edition->pageArray.at(index));
        m_content->setPageLabelText(QString::number(index + 1));
    }
    QWidget *host = navigationController() ? navigationController()->view() : view();
    ProgressHUD::hideAllHUDsForView(host, false);
    if (m_content && edition && !edition->pageArray.isEmpty()) {
        m_content->setAllParsed(m_allParsed);
        m_content->webViewRefresh(edition->pageArray.at(index));
    }
    changeEditionTimes = 0;
}

void ZVRReadingViewController::chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    if (!chapter || chapter != m_relayoutChapter || !readingChangeBook)
        return;
    m_relayoutChapter.reset();
    const int language = m_relayoutLanguage;
    changeEditionTimes += 1;
    const auto edition = editionOf(readingChangeBook, language);
    if (chapter->chapterIndex() < edition->chapters.size())
        edition->chapters[chapter->chapterIndex()] = chapter;
    edition->pageArray.clear();
    for (const auto &c : edition->chapters)
        if (c)
            edition->pageArray.append(c->pageArray());
    currentBookEdition = edition;
    int index = m_jumpToPageID;
    if (!edition->pageArray.isEmpty())
        index = qBound(0, index, int(edition->pageArray.size()) - 1);
    m_jumpToPageID = index;
    currentIndex = index;
    if (m_content && !edition->pageArray.isEmpty()) {
        m_content->setPage(edition->pageArray.at(index));
        m_content->setLangType(language);
        m_content->setPageNum(index);
        m_content->setPageLabelText(QString::number(index + 1));
        m_content->setChangeChapterIndex(m_changeChapterIndex);
        m_content->setChangeChapterOffset(m_changeChapterOffset);
        m_content->setAllParsed(m_allParsed);
        m_content->webViewRefresh(edition->pageArray.at(index));
    }
    QWidget *host = navigationController() ? navigationController()->view() : view();
    ProgressHUD::hideAllHUDsForView(host, false);
}
