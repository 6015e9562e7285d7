/*
 * Splits a page view into two pictures and slides them apart to show the notes of one place in the
 * gap, then slides them back. The constructor builds only a hidden popup over the page's frame.
 * playWithNote() snapshots the page, builds the halves and a scroll of note views, hides the page
 * and animates the opening. close() goes through the discard question, then restore() animates
 * back, shows the page, returns keyboard focus and removes the popup. ZVRNotePopupModel holds the
 * state, the move distances and the notes shown; while open, the popup keeps the keys and lifts
 * itself above the keyboard.
 */
#include "Views/Reading/ZVRNoteInfo.h"

#include "Logic/Reading/ZVRNoteEditorModel.h"
#include "Models/ZVRNote.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/ViewHelpers.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using namespace platform::ui;

namespace {

// Width and depth, in points, of the triangle cutNotch clears from the lower half's top edge.
constexpr double kNotchWidth = 16;
constexpr double kNotchDepth = 6;

// A part of `view` as a picture, with a transparent margin of one point below (`marginBelow`)
// or above it.
QImage snapshot(QWidget *view, const QRect &part, bool marginBelow) {
    // The image is sized in device pixels but painted in points, so the snapshot stays sharp on
    // dense screens; the extra row stays transparent and matches the one-point overlap of the
    // halves' frames.
    const qreal ratio = view->devicePixelRatioF();
    QImage image(QSize(part.width(), part.height() + 1) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // An empty part yields only the transparent row; QWidget::grab treats an invalid rect as the
    // whole widget.
    if (part.height() > 0) {
        QPainter p(&image);
        // With the margin above, the grab is drawn one point down, leaving row 0 clear.
        p.drawPixmap(QPointF(0, marginBelow ? 0 : 1), view->grab(part));
    }
    return image;
}

// Cuts the notch out of the lower half's top edge: from x to x + 16, its point 6 down at x + 8.
void cutNotch(QImage &image, double x) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Clear mode erases what the path covers, so the gap behind shows through the notch.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath notch;
    notch.moveTo(x, 0);
    notch.lineTo(x + kNotchWidth, 0);
    // The tip is at 1 + depth because row 0 is the margin: x = 100 clears (100,0), (116,0),
    // (108,7).
    notch.lineTo(x + kNotchWidth / 2, 1 + kNotchDepth);
    notch.closeSubpath();
    p.fillPath(notch, Qt::black);
}

} // namespace

// With no animation view the frame is empty, there is no parent, and playWithNote() does nothing.
ZVRNoteInfo::ZVRNoteInfo(QWidget *animationView, double offset, double gapWidth, double position)
    : View(animationView ? platform::ui::frame(animationView) : QRectF(),
           animationView ? animationView->parentWidget() : nullptr),
      m_animationView(animationView),
      m_model(offset, animationView ? animationView->height() : 0, gapWidth, position),
      m_discard(this, ZVRNoteEditorModel::DiscardQuestion) {
    setObjectName(QStringLiteral("ZVRNoteInfo"));
    platform::ui::setHidden(this, true);
    const double w = bounds().width();
    // Starts 10 points above the top and is 75 points taller than the gap; playWithNote() moves it
    // under the gap.
    m_gapBackground = new View(QRectF(0, -10, w, gapWidth + 75), this);
    m_gapBackground->setObjectName(QStringLiteral("gapBackground"));
    m_gapBackground->setBackgroundColor(QColor(24, 24, 24, 204));
    // An absent frame key gives an empty rect, which keyboardWillShow() ignores.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("UIKeyboardWillShowNotification"), [this](const auto &n) {
            keyboardWillShow(
                n.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF());
        });
}

ZVRNoteInfo::~ZVRNoteInfo() {
    // Unregistered here, so the callback that captures `this` cannot run on a destroyed popup.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QList<ZVRNoteContentView *> ZVRNoteInfo::contentViews() const {
    // Before the first playWithNote() there is no scroll view and so no notes.
    if (!m_scroll)
        return {};
    QList<ZVRNoteContentView *> views;
    // Only direct children of the scroll content that are note views count, in child order.
    for (QWidget *w : platform::ui::subviews(m_scroll->contentView()))
        if (auto *c = qobject_cast<ZVRNoteContentView *>(w))
            views.append(c);
    return views;
}

void ZVRNoteInfo::playWithNote(const std::shared_ptr<ZVRNote> &note) {
    // Any state other than Closed ignores a new note, so one opening runs at a time.
    if (!m_animationView || m_model.state() != ZVRNotePopupModel::State::Closed)
        return;
    // The model picks the notes and computes the moves here; everything read below depends on it.
    m_model.play(note);
    const double w = bounds().width();
    const double h = bounds().height();
    const double o = m_model.offset();
    const double g = m_model.gap();
    const auto moves = m_model.moves();

    // 1. The two halves of the page.
    m_upper =
        new ImageView(Image(snapshot(m_animationView, QRect(0, 0, int(w), int(o)), true)), this);
    m_upper->setObjectName(QStringLiteral("upperHalf"));
    platform::ui::setFrame(m_upper.data(), QRectF(0, 0, w, o + 1));
    platform::ui::setShadow(m_upper.data(), Qt::black, QPointF(4, 3), 2, 0.5);
    // Lower half: rows offset to bottom, one clear row above. With h = 500 and o = 200, 300 rows
    // go into a 301-row image framed at y = 199.
    QImage lower = snapshot(m_animationView, QRect(0, int(o), int(w), int(h - o)), false);
    cutNotch(lower, m_model.position());
    m_lower = new ImageView(Image(lower), this);
    m_lower->setObjectName(QStringLiteral("lowerHalf"));
    platform::ui::setFrame(m_lower.data(), QRectF(0, o - 1, w, h - o + 1));
    platform::ui::setShadow(m_lower.data(), Qt::black, QPointF(0, -1.5), 2, 0.5);

    // 3. The gap background follows the upper half.
    platform::ui::setFrame(m_gapBackground.data(), QRectF(0, -10 + o - moves.up, w, g + 75));

    // 4. The notes of that place.
    m_scroll = new ScrollView(QRectF(30, o + 3 - moves.up, w - 60, g + 22), this);
    m_scroll->setObjectName(QStringLiteral("notesScroll"));
    int i = 0;
    for (const auto &shown : m_model.shownNotes()) {
        // Note views are 80 high on an 85-point pitch (the third sits at y = 170); the scroll
        // height comes from the model, and this popup is each view's delegate.
        auto *content = new ZVRNoteContentView(QRectF(0, 85 * i, w - 60, 80), shown, this,
                                               m_scroll->contentView());
        content->show();
        ++i;
    }
    m_scroll->setContentSize(QSizeF(w - 60, m_model.contentHeight()));
    // From back to front: gap background, scroll, halves, so the notes stay covered until the
    // halves part.
    m_gapBackground->lower();
    m_scroll->raise();
    m_upper->raise();
    m_lower->raise();

    // 5. A tap on a half closes the popup, which takes the page's place.
    for (ImageView *half : {m_upper.data(), m_lower.data()}) {
        platform::ui::setUserInteractionEnabled(half, true);
        // close() ignores these taps until the model is in the Played state.
        new TapGestureRecognizer(half, [this](GestureRecognizer *) { close(); });
    }
    if (QWidget *super = parentWidget())
        platform::ui::insertSubviewAtIndex(super, this, 0);
    platform::ui::setHidden(this, false);
    // The keys come here from the page, which goes back to it when the popup closes.
    m_keyboardBefore = KeyboardFocus::focusWidgetOf(m_animationView.data());
    setFocus(Qt::OtherFocusReason);
    // The page is hidden only after both snapshots have been taken.
    platform::ui::setHidden(m_animationView.data(), true);

    // 6. The halves move apart.
    QPointer<ZVRNoteInfo> self(this);
    Animation::animate(
        0.3,
        [&] {
            platform::ui::setFrame(m_upper.data(),
                                   platform::ui::frame(m_upper.data()).translated(0, -moves.up));
            platform::ui::setFrame(m_lower.data(),
                                   platform::ui::frame(m_lower.data()).translated(0, moves.down));
        },
        [self](bool) {
            if (self)
                self->m_model.opened();
        });
}

void ZVRNoteInfo::restore() {
    // A false answer from the model leaves everything as it is.
    if (!m_model.restore())
        return;
    const auto moves = m_model.moves();
    // The popup also returns to the page's frame, undoing any lift for the keyboard.
    const QRectF home =
        m_animationView ? platform::ui::frame(m_animationView.data()) : platform::ui::frame(this);
    QPointer<ZVRNoteInfo> self(this);
    Animation::animate(
        0.3,
        [&] {
            platform::ui::setFrame(m_upper.data(),
                                   platform::ui::frame(m_upper.data()).translated(0, moves.up));
            platform::ui::setFrame(m_lower.data(),
                                   platform::ui::frame(m_lower.data()).translated(0, -moves.down));
            platform::ui::setFrame(this, home);
        },
        [self](bool) {
            if (!self)
                return;
            // Order: the model closes, the page shows, focus goes back (only to a visible widget),
            // the delegate hears, and the popup removes itself last.
            self->m_model.closed();
            if (self->m_animationView)
                platform::ui::setHidden(self->m_animationView, false);
            // The page (or what had the keys before) takes them back.
            QWidget *back = self->m_keyboardBefore ? self->m_keyboardBefore.data()
                                                   : self->m_animationView.data();
            if (back && back->isVisible())
                back->setFocus(Qt::OtherFocusReason);
            if (auto *d = self->m_delegate.get())
                d->animationDidFinish();
            platform::ui::removeFromSuperview(self.data());
        });
}

void ZVRNoteInfo::close() {
    // Taps and Escape before the halves have parted do nothing.
    if (m_model.state() != ZVRNotePopupModel::State::Played)
        return;
    QPointer<ZVRNoteInfo> self(this);
    // restore() runs as the continuation of the discard question; the guard covers a popup
    // destroyed while it waits.
    m_discard.leave(holdsUnsavedText(), [self] {
        if (self)
            self->restore();
    });
}

bool ZVRNoteInfo::holdsUnsavedText() const {
    for (ZVRNoteContentView *content : contentViews())
        if (TextView *tv = content->contentTextView();
            tv && m_model.noteToKeepAtQuit(platform::ui::tag(tv), tv->text()))
            return true;
    return false;
}

QList<QWidget *> ZVRNoteInfo::keyStops() const {
    QList<QWidget *> stops;
    for (ZVRNoteContentView *content : contentViews()) {
        // Hidden boxes and a hidden or disabled "保存" are skipped, so Tab never lands on them.
        if (TextView *tv = content->contentTextView(); tv && tv->isVisible())
            stops << tv;
        if (Button *save = content->finishedBtn(); save && save->isVisible() && save->isEnabled())
            stops << save;
    }
    return stops;
}

bool ZVRNoteInfo::focusNextPrevChild(bool next) {
    // Round its own controls only: the page and the screens under it are out of reach.
    const QList<QWidget *> stops = keyStops();
    // Returns true even with no stops, so Qt never moves focus on to the page.
    if (stops.isEmpty())
        return true;
    QWidget *now = KeyboardFocus::focusWidgetOf(this);
    qsizetype at = -1;
    // isAncestorOf lets focus inside a stop's child count as that stop.
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (stops.at(i) == now || stops.at(i)->isAncestorOf(now))
            at = i;
    const qsizetype count = stops.size();
    // Wraps around: with 3 stops, Tab from 2 goes to 0 and Shift+Tab from 0 goes to (0 + 2) % 3 =
    // 2; with no current stop, Tab starts at the first and Shift+Tab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ZVRNoteInfo::keyPressEvent(QKeyEvent *event) {
    // Nothing passes to the page under it.
    event->accept();
    // Only a fresh Escape, plain or with Shift, closes; repeats and Ctrl, Alt or Meta combinations
    // are swallowed.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        close();
}

void ZVRNoteInfo::keyboardWillShow(const QRectF &keyboard) {
    if (!m_animationView || m_model.state() != ZVRNotePopupModel::State::Played ||
        keyboard.isEmpty())
        return;
    // The keyboard's top in the animation view's own terms.
    const double top =
        keyboard.top() - m_animationView->mapTo(m_animationView->window(), QPoint(0, 0)).y();
    const double lift = m_model.keyboardLift(top);
    // Zero or less from the model means no lift is needed.
    if (lift <= 0)
        return;
    // Measured from the page's frame rather than the current one, so repeated notifications don't
    // stack lifts.
    const QRectF raised = platform::ui::frame(m_animationView.data()).translated(0, -lift);
    Animation::animate(0.3, [&] { platform::ui::setFrame(this, raised); });
}

void ZVRNoteInfo::finishedEditContent(TextView *textView) {
    if (!textView)
        return;
    const QString text = textView->text();
    // A rejected text leaves editing open and the popup where it is.
    if (!ZVRNotePopupModel::checkFinishedText(text))
        return;
    // An id the model does not show tells the delegate nothing, but editing still ends.
    const auto note = m_model.shownNote(platform::ui::tag(textView));
    if (note) {
        if (auto *d = m_delegate.get())
            d->note(note, text);
    }
    textView->resignFirstResponder();
    // The popup keeps the keys ("保存" went, the text box let them go).
    if (!isAncestorOf(KeyboardFocus::focusWidgetOf(this)))
        setFocus(Qt::OtherFocusReason);
    const QRectF home =
        m_animationView ? platform::ui::frame(m_animationView.data()) : platform::ui::frame(this);
    // Returns to the page's frame, undoing any keyboard lift.
    Animation::animate(0.2, [&] { platform::ui::setFrame(this, home); });
}

void ZVRNoteInfo::keepAtQuit() {
    auto *d = m_delegate.get();
    // Without a delegate there is no one to store the notes.
    if (!d)
        return;
    for (ZVRNoteContentView *content : contentViews()) {
        TextView *tv = content->contentTextView();
        if (!tv)
            continue;
        // Each note view is reported with its current text, but only when the model says to keep
        // it.
        if (const auto note = m_model.noteToKeepAtQuit(platform::ui::tag(tv), tv->text()))
            d->note(note, tv->text());
    }
}
