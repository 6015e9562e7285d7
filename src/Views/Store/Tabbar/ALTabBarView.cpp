/*
 * The store's bottom bar of picture buttons, each carrying a store tab's tag. On touch-down it
 * asks the delegate through tabWillSelect. A completed touch then moves the highlight and reports
 * tabWasSelected, unless the delegate's reply set a go-selected action above 0. Disabled buttons
 * show a faded picture, and the event filter reports their completed touches as tabUnavailable.
 */
#include "Views/Store/Tabbar/ALTabBarView.h"

#include "Platform/Log.h"
#include "Platform/ui/Font.h"

#include <QMouseEvent>
#include <QPainter>

using namespace platform::ui;

ALTabBarView::ALTabBarView(const QRectF &frame, QWidget *parent) : View(parent) {
    ZVRLOG(QStringLiteral("init   .."));
    setObjectName(QStringLiteral("ALTabBarView"));
    setFrame(frame);
    setBackgroundPattern(Image::named(QStringLiteral("tabbarBg.png")));
    setBackgroundColor(rgb(60, 40, 20));
    // The bar's layout: equal buttons; the tags are the store's tabs (home, categories, the
    // account's purchased books, special offers, search). Tag 4 stands for the bookshelf: its
    // button is added by the tab controller and goes last.
    const struct {
        const char *name;
        const char *image;
        int tag;
    } tabs[5] = {{"firstButton", "tabbar_home.png", 0},
                 {"secondButton", "tabbar_catalog.png", 1},
                 {"thirdButton", "tabbar_bought.png", 2},
                 {"SpecialButton", "tabbar_special.png", 3},
                 {"searchButton", "tabbar_search.png", 5}};
    // The bar starts with five equal slots, 64 points each on a 320-wide bar; layoutButtons
    // divides the width again when addButton adds more.
    const qreal w = frame.width() / 5;
    // The members' addresses let the loop store each button in its own field.
    Button **targets[5] = {&m_first, &m_second, &m_third, &m_special, &m_search};
    for (int i = 0; i < 5; ++i) {
        auto *b = new Button(QRectF(i * w, 0, w, frame.height()), this);
        b->setObjectName(QString::fromLatin1(tabs[i].name));
        setPicture(b, QString::fromLatin1(tabs[i].image));
        b->setTag(tabs[i].tag);
        connect(b, &Button::touchDown, this, [this, b]() { shouldTouchButton(b); });
        connect(b, &Button::touchUpInside, this, [this, b]() { touchButton(b); });
        b->installEventFilter(this);
        *targets[i] = b;
    }
}

QList<Button *> ALTabBarView::buttons() const {
    // Returns the fixed five in bar order, then added buttons in the order they were added; layout
    // and tag lookup follow this order.
    return QList<Button *>{m_first, m_second, m_third, m_special, m_search} + m_extra;
}

Button *ALTabBarView::addButton(const QString &name, const QString &image, int tag) {
    auto *b = new Button(QRectF(), this);
    b->setObjectName(name);
    setPicture(b, image);
    b->setTag(tag);
    connect(b, &Button::touchDown, this, [this, b]() { shouldTouchButton(b); });
    connect(b, &Button::touchUpInside, this, [this, b]() { touchButton(b); });
    b->installEventFilter(this);
    m_extra.append(b);
    // With the bookshelf's button added to a 320-wide bar, there are six slots of about 53.3
    // points. show() is needed because Qt keeps a child added to an already visible parent hidden
    // until it is shown.
    layoutButtons();
    b->show();
    return b;
}

void ALTabBarView::setPicture(Button *button, const QString &image) {
    const Image picture = Image::named(image);
    button->setImage(picture);
    // A missing picture gets no faded copy.
    if (picture.isNull())
        return;
    // Closed: the picture faded, as the platform draws a disabled button's picture.
    QImage faded(picture.image().size(), QImage::Format_ARGB32_Premultiplied);
    // The faded copy keeps the original's pixel ratio, so it draws at the same size.
    faded.setDevicePixelRatio(picture.image().devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    p.setOpacity(0.35);
    p.drawImage(0, 0, picture.image());
    p.end();
    button->setImage(Image(faded), StateDisabled);
}

bool ALTabBarView::eventFilter(QObject *watched, QEvent *event) {
    // A disabled button keeps its touches to itself (they reach neither its handlers nor the
    // bar), but they come through here.
    auto *button = qobject_cast<Button *>(watched);
    if (!button || button->isEnabled())
        return false;
    // A press is remembered. A release counts only if it ends inside the same disabled button it
    // began on. The filter always returns false, so events go on as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedClosed = button;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const bool inside =
            button->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        const bool same = m_pressedClosed == button;
        m_pressedClosed = nullptr;
        if (same && inside)
            if (auto *d = m_delegate.get())
                d->tabUnavailable(button->tag());
    }
    return false;
}

Button *ALTabBarView::buttonWithTag(int tag) const {
    for (Button *b : buttons())
        if (b->tag() == tag)
            return b;
    return nullptr;
}

void ALTabBarView::layoutButtons() {
    const auto all = buttons();
    // buttons() always holds at least the fixed five, so the divisor is never zero.
    const qreal w = width() / qreal(all.size());
    for (int i = 0; i < all.size(); ++i)
        platform::ui::setFrame(all[i], QRectF(i * w, 0, w, height()));
}

void ALTabBarView::shouldTouchButton(Button *button) {
    if (auto *d = m_delegate.get())
        d->tabWillSelect(button->tag());
}

void ALTabBarView::touchButton(Button *button) {
    // While the delegate's refusal stands (action above 0), the release changes nothing, not even
    // the highlight.
    if (m_goSelectedAction > 0)
        return;
    ALTabBarDelegate *d = m_delegate.get();
    if (!d)
        return;
    if (m_selected)
        m_selected->setBackgroundImage(Image());
    m_selected = button;
    button->setBackgroundImage(Image::named(QStringLiteral("tabbarSelect.png")));
    d->tabWasSelected(button->tag());
}

void ALTabBarView::selectButtonIndex(int index) {
    // Every highlight is cleared first, so an index that matches no tag leaves none. Matching is
    // by tag, so index 5 finds the search button in the fifth slot.
    for (Button *b : buttons())
        b->setBackgroundImage(Image());
    m_selected = nullptr;
    for (Button *b : buttons()) {
        if (b->tag() == index) {
            b->setBackgroundImage(Image::named(QStringLiteral("tabbarSelect.png")));
            m_selected = b;
            break;
        }
    }
}

void ALTabBarView::setTabBarEnable(int enable) {
    // The home button and any added buttons, such as the bookshelf's, stay enabled. Any non-zero
    // value enables the other four.
    for (Button *b : {m_second, m_third, m_special, m_search})
        b->setEnabled(enable != 0);
}
