/*
 * The first-run guide's screen: it builds a paging scroll view of full-screen pictures with an
 * invisible start button, and turns keys, drags and decelerations into page turns or leaving, with
 * ZVRWelcomeModel making each decision. m_keyPage holds the page a keyed animation is heading for
 * until that animation ends or a drag begins. Every way out goes through remove(), which
 * m_removing guards so removed() is emitted and the dismissal started only once.
 */
#include "ZVRWelcomeViewController.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Platform/Screen.h"
#include "Platform/ui/ImageView.h"

#include <QKeyEvent>

using namespace platform::ui;

ZVRWelcomeViewController::ZVRWelcomeViewController(QObject *parent) : ViewController(parent) {}

void ZVRWelcomeViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRWelcomeViewController"));
    const QSizeF size(platform::Screen::width(), platform::Screen::height());
    setFrame(root, QRectF(QPointF(), size));

    m_scrollView = new ScrollView(QRectF(QPointF(), size), root);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setContentSize(ZVRWelcomeModel::contentSize(size));
    m_scrollView->setScrollsToTop(false);
    m_scrollView->setDelegate(this);
    m_scrollView->setBounces(false);
    m_scrollView->setDirectionalLockEnabled(true);
    for (int i = 0; i < ZVRWelcomeModel::kPageCount; ++i) {
        auto *picture = new ImageView(Image::named(ZVRWelcomeModel::pictureName(i, size.height())),
                                      m_scrollView->contentView());
        picture->setFrame(ZVRWelcomeModel::pictureFrame(i, size));
        picture->setTag(i);
    }
    // Keeps the scroll view behind any other subview of the root.
    sendSubviewToBack(m_scrollView);
    // The guide takes the keys itself; Tab goes on to its button (the guide pages to it).
    root->setFocusPolicy(Qt::StrongFocus);
    // The filter passes the root's key presses to keyPressed().
    root->installEventFilter(this);

    m_startButton =
        new Button(ZVRWelcomeModel::startButtonFrame(size.height()), m_scrollView->contentView());
    m_startButton->setObjectName(QStringLiteral("startButton"));
    // The button's touch leaves through remove(), the same path the keys and drags use.
    connect(m_startButton, &Button::touchUpInside, this, [this]() { remove(); });
}

void ZVRWelcomeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Focus on appearing lets keys reach the filter without a click first.
    view()->setFocus(Qt::OtherFocusReason);
}

bool ZVRWelcomeViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Presses with Control, Alt or Meta go to the base filter, so shortcuts are not swallowed;
        // Shift alone still counts as the guide's.
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return keyPressed(k->key());
    }
    return ViewController::eventFilter(watched, event);
}

bool ZVRWelcomeViewController::keyPressed(int key) {
    // Once removal has begun, keys are no longer taken.
    if (!m_scrollView || m_removing)
        return false;
    const qreal width = m_scrollView->width();
    // A second key pressed during the animation steps from the target page, not from the offset
    // still in motion.
    const int page = m_keyPage >= 0
                         ? m_keyPage
                         : ZVRWelcomeModel::pageAt(m_scrollView->contentOffset().x(), width);
    const ZVRWelcomeModel::KeyStep step = ZVRWelcomeModel::keyStep(key, page);
    switch (step.kind) {
    case ZVRWelcomeModel::KeyStep::Stay:
        return false;
    case ZVRWelcomeModel::KeyStep::Page:
        m_keyPage = step.page;
        // Animated; m_keyPage is cleared when the animation ends or a drag begins.
        m_scrollView->setContentOffset(QPointF(step.page * width, 0), true);
        return true;
    case ZVRWelcomeModel::KeyStep::Leave:
        remove();
        return true;
    }
    return false;
}

void ZVRWelcomeViewController::scrollViewDidEndScrollingAnimation(ScrollView *) {
    // The target page now shows, so the offset gives the page again.
    m_keyPage = -1;
}

void ZVRWelcomeViewController::scrollViewDidEndDecelerating(ScrollView *sv) {
    if (ZVRWelcomeModel::leavesAfterPaging(sv->contentOffset().x(), sv->width()))
        remove();
}

void ZVRWelcomeViewController::scrollViewWillBeginDragging(ScrollView *sv) {
    // The drag's start is kept for leavesAfterDrag.
    m_keyPage = -1;
    m_dragStartX = sv->contentOffset().x();
}

void ZVRWelcomeViewController::scrollViewDidEndDragging(ScrollView *sv, bool willDecelerate) {
    if (ZVRWelcomeModel::leavesAfterDrag(m_dragStartX, sv->contentOffset().x(), sv->width()))
        remove();
    else if (!willDecelerate)
        scrollViewDidEndDecelerating(sv);
}

void ZVRWelcomeViewController::remove() {
    if (m_removing)
        return;
    m_removing = true;
    // removed() goes out before the dismissal starts.
    emit removed();
    dismissViewController(true);
}
