#include "ZVRWelcomeViewController.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Platform/Screen.h"
#include "Platform/ui/ImageView.h"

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
    sendSubviewToBack(m_scrollView);

    m_startButton =
        new Button(ZVRWelcomeModel::startButtonFrame(size.height()), m_scrollView->contentView());
    m_startButton->setObjectName(QStringLiteral("startButton"));
    connect(m_startButton, &Button::touchUpInside, this, [this]() { remove(); });
}

void ZVRWelcomeViewController::scrollViewDidEndDecelerating(ScrollView *sv) {
    if (ZVRWelcomeModel::leavesAfterPaging(sv->contentOffset().x(), sv->width()))
        remove();
}

void ZVRWelcomeViewController::scrollViewWillBeginDragging(ScrollView *sv) {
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
    emit removed();
    dismissViewController(true);
}
