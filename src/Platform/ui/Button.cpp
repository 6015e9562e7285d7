/*
 * Draws a button from per-state maps of titles, colours, shadows, images and background images,
 * looking each up by the state flags of the moment. Setters only store a value and schedule a
 * repaint; paintEvent() reads everything again through lookup() for state(). Press and click from
 * QAbstractButton are re-emitted as touchDown and touchUpInside, and keyPressEvent() adds Return
 * and Enter to the keys that click.
 */
#include "Platform/ui/Button.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/View.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace platform::ui {

Button::Button(QWidget *parent, Type type)
    : ViewBase<QAbstractButton>(parent), m_type(type), m_font(Font::boldSystemFont(15)) {
    // Reached by Tab, never focused by a click (see KeyboardFocus).
    KeyboardFocus::makeTarget(this);
    // System buttons get blue titles, faded when highlighted and grey when disabled; custom
    // buttons only get a white normal title colour, which the other states fall back to.
    if (type == Type::System) {
        m_titleColors[StateNormal] = rgb(0, 122, 255);
        m_titleColors[StateHighlighted] = rgb(0, 122, 255, 0.3);
        m_titleColors[StateDisabled] = grey(0.6);
    } else {
        m_titleColors[StateNormal] = Qt::white;
    }
    connect(this, &QAbstractButton::pressed, this, [this]() { emit touchDown(this); });
    connect(this, &QAbstractButton::clicked, this, [this]() { emit touchUpInside(this); });
    showWithParent(this);
}

Button::Button(const QRectF &frame, QWidget *parent, Type type) : Button(parent, type) {
    setFrame(frame);
}

// Exact state first, then the first single flag of the state (Disabled, Highlighted, Selected, in
// that order) that has a value, then Normal, else a default T. Example: Highlighted|Selected (5)
// with values only for Selected and Normal gives the Selected value.
template <typename T> T Button::lookup(const QMap<int, T> &map, int st) const {
    auto it = map.find(st);
    if (it != map.end())
        return it.value();
    for (int single : {StateDisabled, StateHighlighted, StateSelected}) {
        if ((st & single) && map.contains(single))
            return map.value(single);
    }
    return map.value(StateNormal);
}

// Bits add up: a disabled, selected button is 2|4 = 6.
int Button::state() const {
    int s = StateNormal;
    if (!isEnabled())
        s |= StateDisabled;
    if (isDown())
        s |= StateHighlighted;
    if (m_selected)
        s |= StateSelected;
    return s;
}

void Button::setTitle(const QString &title, int st) {
    m_titles[st] = title;
    // Only the normal title goes into QAbstractButton's text, so text() reports it whatever the
    // state.
    if (st == StateNormal)
        QAbstractButton::setText(title);
    update();
}

QString Button::titleForState(int st) const {
    return lookup(m_titles, st);
}
QString Button::currentTitle() const {
    return titleForState(state());
}

void Button::setTitleColor(const QColor &color, int st) {
    m_titleColors[st] = color;
    update();
}

QColor Button::titleColorForState(int st) const {
    return lookup(m_titleColors, st);
}

void Button::setTitleShadowColor(const QColor &color, int st) {
    m_shadowColors[st] = color;
    update();
}

void Button::setTitleShadowOffset(const QPointF &offset) {
    m_shadowOffset = offset;
    update();
}

void Button::setImage(const Image &image, int st) {
    m_images[st] = image;
    update();
}

Image Button::imageForState(int st) const {
    return lookup(m_images, st);
}

void Button::setBackgroundImage(const Image &image, int st) {
    m_backgrounds[st] = image;
    update();
}

Image Button::backgroundImageForState(int st) const {
    return lookup(m_backgrounds, st);
}
Image Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

void Button::setTitleFont(const QFont &font) {
    m_font = font;
    update();
}

void Button::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

void Button::setContentHorizontalAlignment(Qt::Alignment alignment) {
    // Vertical bits are dropped; paintEvent() always centres vertically.
    m_hAlign = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Button::setTitleEdgeInsets(const QMarginsF &insets) {
    m_titleInsets = insets;
    update();
}

void Button::setImageEdgeInsets(const QMarginsF &insets) {
    m_imageInsets = insets;
    update();
}

void Button::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void Button::keyPressEvent(QKeyEvent *event) {
    // Space presses and lets go as a click does (the base class); Return and Enter too.
    if (event->key() == Qt::Key_Space && !KeyboardFocus::isPressKey(event)) {
        event->ignore(); // Control+Space and the like are not a press
        return;
    }
    // Return and Enter click on the press, once per press since auto-repeats are accepted and
    // ignored; Space falls through to the base class.
    if (KeyboardFocus::isPressKey(event) && event->key() != Qt::Key_Space) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    ViewBase<QAbstractButton>::keyPressEvent(event);
}

QSize Button::sizeHint() const {
    const QFontMetricsF fm(m_font);
    const Image img = imageForState(StateNormal);
    // Image and title side by side plus 8 pixels of padding: a 40-wide title with a 20-wide image
    // gives width 68.
    return QSize(int(fm.horizontalAdvance(titleForState(StateNormal)) + img.size().width()) + 8,
                 int(qMax(fm.height(), img.size().height())) + 8);
}

void Button::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int st = state();
    const QRectF r(rect());
    // Layers bottom up: plain colour, the background image stretched over the whole button, then
    // image and title.
    if (m_background.alpha() > 0)
        p.fillRect(r, m_background);
    const Image bg = backgroundImageForState(st);
    bg.draw(&p, r);
    const Image img = imageForState(st);
    const QString title = titleForState(st);
    const QFontMetricsF fm(m_font);
    const qreal titleW = title.isEmpty() ? 0 : fm.horizontalAdvance(title);
    const QSizeF imgSize = img.isNull() ? QSizeF() : img.size();
    const qreal total = imgSize.width() + titleW;
    // Image and title are placed as one row of width total: in a 100-wide button a 60-wide row
    // starts at 20 when centred, at 40 when right-aligned.
    qreal x = 0;
    if (m_hAlign & Qt::AlignLeft)
        x = 0;
    else if (m_hAlign & Qt::AlignRight)
        x = r.width() - total;
    else
        x = (r.width() - total) / 2;
    if (!img.isNull()) {
        QRectF ir(x, (r.height() - imgSize.height()) / 2, imgSize.width(), imgSize.height());
        ir = ir.marginsRemoved(m_imageInsets);
        // An image larger than the button shrinks to fit, keeping its proportions.
        if (ir.width() > r.width() || ir.height() > r.height()) {
            // Scaled to fit and centred in the whole button, which drops the alignment and insets
            // computed above.
            const QSizeF s = imgSize.scaled(r.size(), Qt::KeepAspectRatio);
            ir = QRectF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2, s.width(),
                        s.height());
        }
        img.draw(&p, ir);
    }
    if (!title.isEmpty()) {
        // The title sits right after the image; with no image, a title wider than the button gets
        // the whole width to be elided in.
        QRectF tr(x + imgSize.width(), 0, titleW, r.height());
        if (img.isNull() && titleW > r.width())
            tr = QRectF(0, 0, r.width(), r.height());
        // The insets move the title inside the button (centred in what they leave); they never
        // cut it narrower than it is, which would clip its first and last characters.
        tr.translate((m_titleInsets.left() - m_titleInsets.right()) / 2,
                     (m_titleInsets.top() - m_titleInsets.bottom()) / 2);
        // The shift is half the inset difference: left 10 and right 0 move the title 5 to the
        // right. The text is shortened in the middle to the button's width, not to tr's.
        const QString shown = fm.elidedText(title, Qt::ElideMiddle, qMax<qreal>(0, r.width()));
        p.setFont(m_font);
        // TextDontClip lets centred text spill past a narrow tr instead of being cut.
        const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
        const QColor shadow = lookup(m_shadowColors, st);
        // The shadow is drawn first, only with a visible colour and a non-zero offset, so the
        // title covers it.
        if (shadow.isValid() && shadow.alpha() > 0 && !m_shadowOffset.isNull()) {
            p.setPen(shadow);
            p.drawText(tr.translated(m_shadowOffset), flags, shown);
        }
        p.setPen(titleColorForState(st));
        p.drawText(tr, flags, shown);
    }
}

} // namespace platform::ui
