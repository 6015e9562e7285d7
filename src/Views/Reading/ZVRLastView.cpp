#include "Views/Reading/ZVRLastView.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Views/Reading/ZVRReadingColors.h"

#include <QMouseEvent>
#include <QPointer>

using namespace platform::ui;

ZVRLastView::ZVRLastView(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    setObjectName(QStringLiteral("lastView"));
    // By night the card is as dark as the page under it.
    const ZVRReadingColors colors = ZVRReadingColors::current();
    setBackgroundColor(colors.pick(rgb(172, 169, 161, 0.5), colors.veil));
    m_card = new ImageView(colors.picture(QStringLiteral("lastPageContents.png")), this);
    m_card->setObjectName(QStringLiteral("lastPageCard"));
    // Its own orange, deepened by night so that its white words read.
    m_reaction =
        new ImageView(colors.deepened(Image::named(QStringLiteral("reaction.png"))), m_card);
    m_reaction->setObjectName(QStringLiteral("reactionButton"));
    m_reaction->setBackgroundColor(Qt::transparent);
    m_back = new ImageView(colors.picture(QStringLiteral("backtobookshelf.png")), m_card);
    m_back->setObjectName(QStringLiteral("backToShelfButton"));
    m_back->setBackgroundColor(Qt::transparent);
    // The shared back picture carries no words: the button says where it goes.
    auto *caption = new Label(QRectF(8, 0, 67, 23), m_back);
    caption->setFont(Font::systemFont(11));
    caption->setTextColor(colors.pick(rgb(83, 71, 65), colors.text));
    caption->setTextAlignment(Qt::AlignHCenter);
    caption->setText(QStringLiteral("返回书架"));
    // The overlay decides every touch itself: its pictures take the touches (a touch on the card
    // is no touch beside it) and hand them on to the overlay, the caption only shows.
    for (ImageView *w : {m_card.data(), m_reaction.data(), m_back.data()})
        w->setUserInteractionEnabled(true);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The keys press a button as a touch on it does.
    KeyboardFocus::makeTarget(m_reaction, [this] {
        if (auto *d = m_delegate.get())
            d->reactionAfterReading();
    });
    KeyboardFocus::makeTarget(m_back, [this] {
        if (auto *d = m_delegate.get())
            d->backToShelf();
    });
    restoreButtons();
    layoutSubviews();
}

QRectF ZVRLastView::cardFrame(const QSizeF &screen) {
    return QRectF((screen.width() - 290) * 0.5, (screen.height() - 195) * 0.42, 290, 195);
}

QRectF ZVRLastView::reactionFrame(bool pressed) {
    return QRectF(32, pressed ? 160 : 158, 114, 23);
}

QRectF ZVRLastView::backFrame(bool pressed) {
    return QRectF(178, pressed ? 160 : 158, 75, 23);
}

void ZVRLastView::layoutSubviews() {
    if (m_card)
        m_card->setFrame(cardFrame(bounds().size()));
}

void ZVRLastView::restoreButtons() {
    m_reaction->setFrame(reactionFrame(false));
    m_back->setFrame(backFrame(false));
}

bool ZVRLastView::onImageView(const QPointF &pos) const {
    return m_card && m_card->frame().contains(pos);
}

void ZVRLastView::touchBegan(const QPointF &pos) {
    m_tracking = true;
    const QPointF inCard = pos - m_card->frame().topLeft();
    if (m_card->frame().contains(pos) && reactionFrame(false).contains(inCard)) {
        m_reaction->setFrame(reactionFrame(true));
        if (auto *d = m_delegate.get())
            d->reactionAfterReading();
    } else if (m_card->frame().contains(pos) && backFrame(false).contains(inCard)) {
        m_back->setFrame(backFrame(true));
        if (auto *d = m_delegate.get())
            d->backToShelf();
    }
}

void ZVRLastView::touchEnded(const QPointF &pos) {
    if (!m_tracking)
        return;
    m_tracking = false;
    restoreButtons();
    if (onImageView(pos))
        return;
    dismiss();
}

void ZVRLastView::dismiss() {
    if (!parentWidget())
        return; // gone already
    ZVRLastViewDelegate *d = m_delegate.get();
    removeFromSuperview(); // hides the overlay and lets it go
    if (d)
        d->lastViewDidDisappear();
}

void ZVRLastView::touchCancelled() {
    m_tracking = false;
    restoreButtons();
}

void ZVRLastView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    touchBegan(event->position());
}

void ZVRLastView::mouseMoveEvent(QMouseEvent *event) {
    event->accept(); // a moving touch changes nothing
}

void ZVRLastView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    touchEnded(event->position());
}
