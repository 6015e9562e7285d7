#include "Views/Reading/ZVRReadingViewController.h"

#include "Logic/Reading/ZVRReadingKeys.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRTrialBar.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRPage.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/ReferenceLibraryViewController.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRNoteInfo.h"
#include "Views/Reading/ZVRNoteViewController.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRReadingKeyboard.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"
#include "Views/Setting/ZVRWeiboViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

using namespace platform::ui;
namespace RM = ZVRReadingMath;

namespace {

std::function<void(ZVRReadingViewController *, const QString &)> &dictionaryPresenter() {
    static std::function<void(ZVRReadingViewController *, const QString &)> f;
    return f;
}

Transition::Kind transitionKind(int kind) {
    switch (RM::TurnKind(kind)) {
    case RM::TurnKind::PageCurl:
        return Transition::Kind::PageCurl;
    case RM::TurnKind::Push:
        return Transition::Kind::Push;
    case RM::TurnKind::Reveal:
        return Transition::Kind::Reveal;
    case RM::TurnKind::MoveIn:
        return Transition::Kind::MoveIn;
    case RM::TurnKind::Fade:
        break;
    }
    return Transition::Kind::Fade;
}

} // namespace

ZVRReadingViewController::ZVRReadingViewController(std::shared_ptr<ZVRReadingSession> session,
                                                   QObject *parent)
    : ViewController(parent), m_session(std::move(session)),
      m_keyboard(std::make_unique<ZVRReadingKeyboard>(*this)) {
    m_session->setView(this, this);
    m_overlays = new ZVRReadingOverlays(
        this,
        {[this](int chapter, int page) { m_session->loadSpine(chapter, page); },
         [this] { m_session->backAction(); },
         [this](bool active) { m_session->setRecognizersActive(active); },
         [this] { takeKeyboard(); },
         // The pages as the session numbers them (the search screen may outlive the session).
         [weak = std::weak_ptr<ZVRReadingSession>(m_session)](int index) {
             const auto session = weak.lock();
             return session ? session->editions()->pageNumberAt(index) : index + 1;
         }},
        this);
    connect(m_session.get(), &ZVRReadingSession::firstReadRemoved, this, [this] {
        if (m_btnRead)
            removeFromSuperview(m_btnRead);
        m_btnRead = nullptr;
        takeKeyboard();
    });
}

ZVRReadingViewController::~ZVRReadingViewController() {
    platform::ui::AlertCenter::shared().setPalette(QPalette());
    qApp->removeEventFilter(this);
    m_session->setView(nullptr, nullptr);
}

void ZVRReadingViewController::setDictionaryPresenter(
    std::function<void(ZVRReadingViewController *, const QString &)> f) {
    dictionaryPresenter() = std::move(f);
}

QWidget *ZVRReadingViewController::topView() const {
    return m_topView;
}
QWidget *ZVRReadingViewController::trialView() const {
    return m_trialView;
}
QWidget *ZVRReadingViewController::nightModeView() const {
    return m_nightModeView;
}
QWidget *ZVRReadingViewController::btnRead() const {
    return m_btnRead;
}
ZVRBottomViewController *ZVRReadingViewController::bottomViewController() const {
    return m_bottomViewController;
}

QWidget *ZVRReadingViewController::overlayHost() {
    return navigationController() ? navigationController()->view() : view();
}

// ---------------------------------------------------------------------------------------------
// Building the screen

void ZVRReadingViewController::viewDidLoad() {
    QWidget *v = view();
    setFrame(v, QRectF(0, 0, platform::Screen::width(), platform::Screen::height()));
    v->setFocusPolicy(Qt::StrongFocus);
    applyBackground();

    const auto &state = m_session->pageState();
    m_content = ZVRReadingPageArea::create(this);
    if (m_content) {
        m_content->setDelegate(this);
        m_content->setReadingBook(m_session->readingBook());
        m_content->setCanChange(m_session->canChange());
        applyPageState();
        // Taking the view loads the first page.
        addSubview(v, m_content->view());
        m_content->setPageLabelText(state.pageLabel);
        if (QWidget *page = m_content->pageView()) {
            m_settedWebViewFrame = frame(page);
            // The keyboard given to the screen (back from a screen over it) goes to the page.
            v->setFocusProxy(page);
        }
    }

    // Taps and swipes come from the mouse anywhere inside the screen's view (the page view
    // included); the arrow keys turn pages too.
    qApp->installEventFilter(this);
    // Where the keyboard was last on a screen presented over the page: it goes back there when
    // the page takes it.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { m_keyboard->focusChanged(now); });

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
    m_session->start();
}

void ZVRReadingViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Shown (pushed from the shelf, or back from a screen it presented), the page takes the
    // keyboard: the arrow keys turn pages at once, with no click on the page first.
    takeKeyboard();
}

void ZVRReadingViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    applyBackground();
}

void ZVRReadingViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Left for another screen: the alerts there keep their own look.
    if (!presentedViewController())
        platform::ui::AlertCenter::shared().setPalette(QPalette());
}

void ZVRReadingViewController::takeKeyboard() {
    if (!isViewLoaded() || presentedViewController())
        return;
    QWidget *page = m_content ? m_content->pageView() : nullptr;
    (page ? page : view())->setFocus(Qt::OtherFocusReason);
}

void ZVRReadingViewController::applyBackground() {
    const ZVRReadingColors colors = ZVRReadingColors::current();
    if (auto *v = qobject_cast<View *>(view()))
        v->setBackgroundColor(colors.background);
    // The alerts over the reader (and over the screens it presents) in its colours.
    platform::ui::AlertCenter::shared().setPalette(colors.alertPalette());
}

void ZVRReadingViewController::buildTopBar() {
    m_topView = new View(QRectF(0, -44, 320, 44), view());
    m_topView->setObjectName(QStringLiteral("topView"));
    // Opaque: the book's title under it must not show through.
    m_topView->setBackgroundColor(QColor(40, 30, 20));
    auto *back = new Button(QRectF(5, 7, 50, 30), m_topView);
    back->setObjectName(QStringLiteral("backButton"));
    back->setTitle(QStringLiteral("返回"));
    back->setTitleColor(Qt::white);
    connect(back, &Button::clicked, this, [this] { m_session->backAction(); });
    m_segmentBgView = new ImageView(m_topView);
    m_segmentBgView->setObjectName(QStringLiteral("segmentBgView"));
    setFrame(m_segmentBgView, QRectF(100, 7, 120, 30));
    // The switch's picture carries both words; a clear button lies over each half.
    for (int tag : {1, 2}) {
        auto *b = new Button(QRectF(100 + (tag - 1) * 60, 7, 60, 30), m_topView);
        b->setObjectName(tag == 1 ? QStringLiteral("chineseButton")
                                  : QStringLiteral("englishButton"));
        setTag(b, tag);
        connect(b, &Button::clicked, this,
                [this, tag] { m_session->editions()->segmentAction(tag); });
    }
    auto *search = new Button(QRectF(265, 7, 50, 30), m_topView);
    search->setObjectName(QStringLiteral("searchButton"));
    search->setTitle(QStringLiteral("搜索"));
    search->setTitleColor(Qt::white);
    connect(search, &Button::clicked, this, [this] { m_session->searchAction(); });
    setSegmentImage();
}

void ZVRReadingViewController::setSegmentImage() {
    if (m_segmentBgView)
        m_segmentBgView->setImageNamed(m_session->segmentImageName());
}

void ZVRReadingViewController::buildBottomBar() {
    // The bottom bar (contents, brightness, page slider, font sizes, night mode, bookmark button)
    // waits just below the screen until the bars are shown.
    const int h = platform::Screen::height();
    auto *bar = new ZVRBottomViewController(this);
    bar->readingVC = this;
    bar->delegate = this;
    bar->readingBook = m_session->readingBook();
    bar->currentLanguage = m_session->barLanguage();
    bar->edition = m_session->barEdition();
    bar->currentChapterId = m_session->barChapterId();
    bar->bookId = m_session->readingBook() ? m_session->readingBook()->bookId : 0;
    bar->accountId = m_session->bookAccountId();
    bar->canClicked = m_session->canClicked();
    m_bottomViewController = bar;
    QWidget *barView = bar->view();
    barView->setParent(view());
    setFrame(barView, QRectF(0, h, 320, h - 44));
    barView->show();
    m_bottomView = barView;
    // The numbers of the pages, as the session numbers them.
    bar->pageLabelAt = [weak = std::weak_ptr<ZVRReadingSession>(m_session)](int index) {
        const auto session = weak.lock();
        return session ? session->editions()->pageOfPagesAt(index) : QString();
    };
    bar->setPages(m_session->currentIndex(), m_session->pageCount());

    connect(bar, &ZVRBottomViewController::pageChosen, this, [this](int index, bool final) {
        if (final)
            m_session->sliderValueChangeEnd(index);
        else
            m_session->sliderValueChanged(index);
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
    bold.setPixelSize(14);
    label->setFont(bold);
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setObjectName(QStringLiteral("trialLabel"));
    m_trialLabel = label;
    auto *button = new Button(QRectF(230, 4.5, 65, 19), m_trialView);
    button->setObjectName(QStringLiteral("trialButton"));
    button->setBackgroundImage(Image::named(QStringLiteral("freeButton.png")));
    QFont small;
    small.setBold(true);
    small.setPixelSize(12);
    button->setTitleFont(small);
    button->setTitleColor(Qt::black);
    button->setTitleColor(QColor(0, 0, 0, 110), StateDisabled);
    button->setTitleShadowColor(Qt::white);
    connect(button, &Button::clicked, this, [this] { m_session->trial()->pressed(); });
    m_trialButton = button;
    updateTrialBar();
    setHidden(m_trialView, !m_session->trial()->barVisible());
}

void ZVRReadingViewController::updateTrialBar() {
    if (!m_trialLabel || !m_trialButton)
        return;
    // What the bar offers follows the full copy on the device (paid, downloading, downloaded).
    const ZVRTrialBar bar = m_session->readingBook() && m_session->trial()->barVisible()
                                ? ZVRTrialBar::forTrial(*m_session->readingBook())
                                : ZVRTrialBar::offer();
    m_trialLabel->setText(bar.text);
    m_trialButton->setTitle(bar.button);
    m_trialButton->setEnabled(bar.enabled());
}

void ZVRReadingViewController::buildFirstReadGuide() {
    if (ZVRReadingSession::firstReadDone())
        return;
    const int h = platform::Screen::height();
    m_btnRead = new Button(QRectF(0, 0, 320, h), view());
    m_btnRead->setObjectName(QStringLiteral("btnRead"));
    m_btnRead->setImage(Image::named(h > 481 ? QStringLiteral("firstRead-568.png")
                                             : QStringLiteral("firstRead.png")));
    connect(m_btnRead, &Button::clicked, this, [this] { m_session->removeRead(); });
}

// ---------------------------------------------------------------------------------------------
// Input: taps, drags and arrow keys

bool ZVRReadingViewController::isOnPage(const QWidget *w) const {
    QWidget *pv = m_content ? m_content->pageView() : nullptr;
    return pv && (w == pv || pv->isAncestorOf(w));
}

bool ZVRReadingViewController::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::FocusIn) {
        m_keyboard->keepKeysOffThePage(watched);
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::KeyPress &&
        t != QEvent::Wheel && t != QEvent::ContextMenu)
        return false;
    if (t == QEvent::KeyPress) {
        // The web view hands a key on to the scene-graph items inside it, which may be going
        // (a page process ended): nothing is asked of the object.
        QWidget *w = KeyboardFocus::widgetReached(watched);
        if (!w || !isViewLoaded() || !(w == view() || view()->isAncestorOf(w)) ||
            !view()->isVisible())
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->timestamp() != 0 && k->timestamp() == m_lastEventStamp)
            return false; // the same key passed on to a parent
        m_lastEventStamp = k->timestamp();
        if (presentedViewController())
            return false; // a screen over the page (dictionary, search, sharing) has the keys
        return m_keyboard->keyPressed(w, k);
    }
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isViewLoaded() || !(w == view() || view()->isAncestorOf(w)) || !view()->isVisible())
        return false;
    if (t == QEvent::ContextMenu) {
        // The Menu key: with nothing selected its key press shows or hides the bars, so the
        // page opens no menu for it.
        return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard &&
               !presentedViewController() && !(m_content && m_content->hasSelection());
    }
    if (t == QEvent::Wheel) {
        // The wheel turns pages (a notch down the next page); the page itself never scrolls.
        if (!m_session->recognizersActive())
            return false;
        auto *e = static_cast<QWheelEvent *>(event);
        if (e->timestamp() == 0 || e->timestamp() != m_lastEventStamp) {
            m_lastEventStamp = e->timestamp();
            const QPoint d = e->angleDelta();
            m_wheel += d.y() != 0 ? d.y() : d.x();
            if (m_wheel <= -120 || m_wheel >= 120) {
                const bool next = m_wheel < 0;
                m_wheel = 0;
                if (next)
                    m_session->gotoNextPage();
                else
                    m_session->gotoPrevPage();
            }
        }
        return true;
    }
    auto *m = static_cast<QMouseEvent *>(event);
    if (m->button() != Qt::LeftButton)
        return false;
    if (qobject_cast<QAbstractButton *>(w))
        return false; // a control's own touch
    if (t == QEvent::MouseButtonPress) {
        m_pressed = true;
        m_pressOnPage = isOnPage(w);
        m_pressPos = m->globalPosition();
        return false;
    }
    if (!m_pressed)
        return false;
    m_pressed = false;
    const QPointF d = m->globalPosition() - m_pressPos;
    const QPointF at = view()->mapFromGlobal(m->globalPosition());
    const bool tap = std::hypot(d.x(), d.y()) < 10;
    if (m_pressOnPage) {
        // The page tells its own taps and drags: a drag across text selects it and turns no
        // page, one that selected nothing comes back as swipeOnPage(). Of a press it cannot
        // tell about (its page still loading) the page view tells a tap, the screen a drag.
        if (tap && m_session->recognizersActive())
            m_content->holdTapGesture(at);
        else if (tap)
            m_content->tapWithZonesOff();
        else if (!m_content->pageTellsPress())
            m_session->swipe(d.x(), d.y());
        return false;
    }
    if (!m_session->recognizersActive())
        return false;
    if (m_session->swipe(d.x(), d.y()))
        return false;
    if (tap)
        triggerMenu(at);
    return false;
}

void ZVRReadingViewController::triggerMenu(const std::optional<QPointF> &point) {
    // A tap beside the page view, or on something lying over it (a bar sliding away), never
    // reached the page, which could not tell about it: the tap zones take it at once.
    m_session->applyTapZone(point ? std::optional<double>(point->x()) : std::nullopt);
}

void ZVRReadingViewController::revertTapGesture(const QPointF &point) {
    m_session->applyTapZone(point.x());
}

void ZVRReadingViewController::swipeOnPage(double dx, double dy) {
    m_session->swipe(dx, dy);
}

void ZVRReadingViewController::tapSpan(int noteId, int offsetToLeft, int offsetToTop) {
    QWidget *pv = m_content ? m_content->pageView() : nullptr;
    m_session->tapSpan(noteId, offsetToLeft, offsetToTop, pv ? frame(pv).y() : 0.0);
}

void ZVRReadingViewController::refreshFinished() {
    m_session->refreshFinished();
}

void ZVRReadingViewController::updateBookMarkState(bool state) {
    m_session->updateBookMarkState(state);
}

// ---------------------------------------------------------------------------------------------
// Redrawing from the session

void ZVRReadingViewController::applyPageState() {
    if (!m_content)
        return;
    const auto &s = m_session->pageState();
    m_content->setLangType(s.langType);
    m_content->setChangeChapterIndex(s.changeChapterIndex);
    m_content->setChangeChapterOffset(s.changeChapterOffset);
    m_content->setAllParsed(s.allParsed);
    if (s.page && m_content->page() != s.page)
        m_content->setPage(s.page);
    m_content->setPageNum(s.pageNum);
    if (isViewLoaded()) {
        m_content->setPageLabelText(s.pageLabel);
        m_content->setBookMarkState(s.bookmarked);
    }
}

void ZVRReadingViewController::pageChanged(PageChange change) {
    if (!m_content)
        return;
    applyPageState();
    if (change == PageChange::Scroll)
        m_content->jumpToPageInChapter();
    else if (change == PageChange::Load && m_session->page())
        m_content->webViewRefresh(m_session->page());
}

void ZVRReadingViewController::barsChanged(bool animated) {
    const bool hidden = m_session->menuHidden();
    const bool pushed = m_session->pushedToRight();
    const int h = platform::Screen::height();
    setSegmentImage();
    auto move = [this, hidden, pushed, h] {
        if (m_topView)
            setFrame(m_topView, QRectF(0, hidden ? -44 : 0, 320, 44));
        if (m_bottomView)
            setFrame(m_bottomView, QRectF(0, hidden ? h : 44, 320, frame(m_bottomView).height()));
        if (m_trialView)
            setFrame(m_trialView, QRectF(0, hidden || pushed ? -28 : 64, 320, 28));
        if (m_content && m_content->pageView())
            setFrame(m_content->pageView(),
                     pushed ? m_settedWebViewFrame.translated(284, 0) : m_settedWebViewFrame);
    };
    if (animated)
        Animation::animate(0.5, move);
    else
        move();
    m_keyboard->takeKeyboardFromHiddenControls();
    if (!hidden) {
        updateTrialBar();
        for (QWidget *w : {static_cast<QWidget *>(m_topView), m_bottomView.data(),
                           static_cast<QWidget *>(m_trialView)})
            if (w)
                w->raise();
        if (m_bottomViewController && animated)
            m_bottomViewController->showPage(m_session->currentIndex(), m_session->pageCount());
    }
}

void ZVRReadingViewController::bottomBarChanged(bool reloadContents) {
    auto *bar = m_bottomViewController.data();
    if (!bar)
        return;
    bar->currentChapterId = m_session->barChapterId();
    bar->edition = m_session->barEdition();
    bar->currentLanguage = m_session->barLanguage();
    bar->canClicked = m_session->canClicked();
    bar->setBookMarkState(m_session->pageState().bookmarked);
    if (reloadContents && bar->tableView)
        bar->tableView->reloadData();
}

void ZVRReadingViewController::closeBarPanels() {
    if (m_bottomViewController)
        m_bottomViewController->sendHidden();
}

void ZVRReadingViewController::refreshViews() {
    QWidget *v = view(); // loads the screen the first time
    setFrame(v, QRectF(0, 0, 320, platform::Screen::height()));
    applyBackground();
    if (m_bottomViewController)
        m_bottomViewController->closeDrawer();
    barsChanged(false);
}

void ZVRReadingViewController::runTurnTransition(int kind, int direction,
                                                 const std::function<void()> &change) {
    const auto dir =
        direction == 1 ? Transition::Direction::FromRight : Transition::Direction::FromLeft;
    // The transition photographs the page before the change and after it.
    Transition::perform(
        view(), transitionKind(kind), dir, 0.2, change ? change : [] {});
}

void ZVRReadingViewController::showMessage(const QString &text) {
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(overlayHost(), true);
    // Only words: a tap or a drag given meanwhile goes to the page under it (the message that
    // the whole book is laid out comes on its own, often right after a chapter shows).
    hud->setPassesTouches(true);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->setLabelText(text);
    hud->hide(true, 1.0);
}

void ZVRReadingViewController::showWaiting(const QString &text) {
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(overlayHost(), false);
    hud->setLabelText(text);
}

void ZVRReadingViewController::hideWaiting() {
    ProgressHUD::hideAllHUDsForView(overlayHost(), false);
}

void ZVRReadingViewController::ask(const QString &message, const QString &cancel, const QString &ok,
                                   std::function<void(int)> answer) {
    m_answer = std::move(answer);
    auto *alert = new AlertView(QString(), message, this, cancel, {ok});
    alert->show();
}

void ZVRReadingViewController::alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
    Q_UNUSED(alert);
    if (auto answer = std::exchange(m_answer, {}))
        answer(buttonIndex);
}

void ZVRReadingViewController::close(bool animated) {
    auto *nav = navigationController();
    if (!nav)
        return;
    if (nav->topViewController() == this) {
        nav->popViewController(animated);
        return;
    }
    QList<ViewController *> stack = nav->viewControllers();
    if (stack.removeAll(this) > 0)
        nav->setViewControllers(stack, false);
}

void ZVRReadingViewController::presentSearch(const QString &text) {
    const auto &book = m_session->readingBook();
    m_overlays->presentSearch(m_session->currentBookEdition(), m_session->currentLang(),
                              book ? book->bookChineseTitle : QString(), text);
}

void ZVRReadingViewController::presentShare(const QString &excerpt) {
    if (excerpt.isEmpty())
        return;
    // One sharing screen at a time: a second share replaces the passage of the one shown.
    if (auto *shown = qobject_cast<ZVRWeiboViewController *>(presentedViewController())) {
        shown->setSelectedStr(ZVRWeiboViewController::excerpt(excerpt));
        return;
    }
    ZVRWeiboViewController::presentForPassage(this, excerpt);
}

void ZVRReadingViewController::presentLastView() {
    const auto &book = m_session->readingBook();
    m_overlays->presentLastView(book);
}

void ZVRReadingViewController::presentNoteEditor(const std::shared_ptr<ZVRNote> &note,
                                                 bool isCreate) {
    if (!note)
        return;
    auto *editor = new ZVRNoteViewController(this);
    editor->editingNote(note, isCreate);
    presentViewController(editor, false);
}

void ZVRReadingViewController::keepTypedNote() {
    for (auto *shown = presentedViewController(); shown; shown = shown->presentedViewController())
        if (auto *editor = qobject_cast<ZVRNoteViewController *>(shown))
            editor->keepAtQuit();
    if (m_notePopup)
        m_notePopup->keepAtQuit();
}

void ZVRReadingViewController::presentNotePopup(const std::shared_ptr<ZVRNote> &note, double offset,
                                                int position) {
    if (!note || !view()->parentWidget())
        return;
    auto *popup = new ZVRNoteInfo(view(), offset, 100, position);
    popup->setDelegate(this);
    m_notePopup = popup;
    popup->playWithNote(note);
}

void ZVRReadingViewController::note(const std::shared_ptr<ZVRNote> &note, const QString &text) {
    m_session->note(note, text);
}

void ZVRReadingViewController::presentDictionary(const QString &word) {
    if (dictionaryPresenter()) {
        dictionaryPresenter()(this, word);
        return;
    }
    auto *dictionary = new platform::ui::ReferenceLibraryViewController(word);
    // By night the entry is as dark as the page it was looked up from.
    const ZVRReadingColors colors = ZVRReadingColors::current();
    applyReadingPalette(dictionary->view(), colors);
    if (auto *title = dictionary->view()->findChild<Label *>(QStringLiteral("dictionaryTitle"));
        title && colors.night)
        title->setTextColor(colors.text);
    if (colors.night && dictionary->doneButton())
        dictionary->doneButton()->setTitleColor(colors.heading);
    presentViewController(dictionary, true);
}
